// The book's language in Qt's own dialogs: a save dialog's folders, dates and buttons in Russian
// on a machine that speaks another language. A process of its own: the default locale and the
// translators are the application's.
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "platform/book_locale.h"

namespace eb {
namespace {

bool HasLatinLetter(const QString& s) { return s.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))); }

TEST(BookLanguage, TheSaveDialogNamesFoldersDatesAndButtonsInRussian) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // the machine's own
    UseBookLanguage(*qApp);
    EXPECT_EQ(QLocale().language(), QLocale::Russian);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Планеты")));
    QFile page(dir.filePath(QStringLiteral("mars.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();

    // Qt's own dialog (where the desktop offers none of its own).
    QFileDialog dialog(nullptr, QString(), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    UseBookDates(dialog);
    auto* files = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    const QAbstractProxyModel* shown = dialog.proxyModel();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(files->index(dir.path())) == 2; }, 5000));
    auto cell = [&](const QString& path, int column) {
        const QModelIndex source = files->index(path, column);
        return shown->mapFromSource(source).data().toString();
    };
    EXPECT_EQ(cell(dir.filePath(QStringLiteral("Планеты")), 2), QStringLiteral("Папка"));
    const QString when = cell(page.fileName(), 3);
    EXPECT_FALSE(when.isEmpty());
    EXPECT_FALSE(HasLatinLetter(when)) << when.toStdString();
    EXPECT_EQ(when, BookLocale().toString(QFileInfo(page.fileName()).lastModified(), QLocale::ShortFormat));
    EXPECT_FALSE(HasLatinLetter(shown->headerData(3, Qt::Horizontal).toString()))
        << shown->headerData(3, Qt::Horizontal).toString().toStdString();

    const auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Сохранить"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Отмена")) || texts.contains(QStringLiteral("Отмена")))
        << texts.join(u'|').toStdString();
}

}  // namespace
}  // namespace eb
