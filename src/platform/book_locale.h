#pragma once
// The language of everything a reader of the book sees: the books are Russian, whatever the
// language of the machine they are read on (dates, month names and number groups follow it).
#include <QLocale>

namespace eb {

inline QLocale BookLocale() { return QLocale(QLocale::Russian, QLocale::Russia); }

}  // namespace eb
