#pragma once
// The language of everything a reader of the book sees: the books are Russian, whatever the
// language of the machine they are read on (dates, month names and number groups follow it).
#include <QLocale>

class QCoreApplication;
class QFileDialog;

namespace eb {

inline QLocale BookLocale() { return QLocale(QLocale::Russian, QLocale::Russia); }

// Makes the application speak the book's language: the default locale (Qt's own dialogs write
// dates and numbers by it) and Qt's Russian translations, with the few texts of Qt's file
// dialogs that its translations lack.
void UseBookLanguage(QCoreApplication& app);

// Qt's own file dialog writes its files' dates by the machine's language: this one writes them
// by the book's. (A desktop's own dialog speaks the desktop's language.)
void UseBookDates(QFileDialog& dialog);

}  // namespace eb
