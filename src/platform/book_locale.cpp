/*
 * Puts Qt's own texts and dates into the book's language. UseBookLanguage sets the default locale
 * and stacks translators on the application, and UseBookDates gives a file dialog a proxy model
 * that rewrites its date column. The proxy formats with the default locale, so its dates follow
 * whatever UseBookLanguage has set by then.
 */
#include "platform/book_locale.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QTranslator>

namespace eb {

namespace {

// Qt's Russian catalogue has the file dialog's type names under the dialog's old context only:
// the folders of a save dialog would read "Folder".
class TFileTypeNames : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No catalogue is loaded into this object, so the base class would call it empty, and Qt
    // announces no language change for an empty translator.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        // A null string makes Qt ask the translators installed earlier, so other contexts keep
        // their catalogue texts.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        if (qstrcmp(source, "Folder") == 0 || qstrcmp(source, "File Folder") == 0) return QStringLiteral("Папка");
        if (qstrcmp(source, "Drive") == 0) return QStringLiteral("Диск");
        if (qstrcmp(source, "File") == 0) return QStringLiteral("Файл");
        return {};
    }
};

// The file model's date column, written by the default locale.
class TBookDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    static constexpr int kDateColumn = 3;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                // The index belongs to the proxy; the file model accepts only its own, hence the
                // mapping.
                const QDateTime when = files->lastModified(mapToSource(index));
                return when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : QString();
            }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

void UseBookDates(QFileDialog& dialog) { dialog.setProxyModel(new TBookDates(&dialog)); }

void UseBookLanguage(QCoreApplication& app) {
    QLocale::setDefault(BookLocale());
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_ru", "qtmultimedia_ru"}) {
        auto* t = new QTranslator(&app);
        // A catalogue that fails to load is dropped, and the other is still tried.
        if (t->load(QString::fromLatin1(name), dir)) app.installTranslator(t);
        else delete t;
    }
    // Installed last, asked first.
    app.installTranslator(new TFileTypeNames(&app));
}

}  // namespace eb
