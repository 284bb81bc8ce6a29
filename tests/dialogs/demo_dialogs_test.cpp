// The four dialogs of the demo book as the reader sees them: each shows on its own picture with
// its text, its buttons inside it, and closes by its button.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "describe/catalogue.h"
#include "describe/dialog.h"
#include "dialogs/CoolDialog.h"
#include "platform/qtext.h"
#include "store/bookpath.h"
#include "store/container.h"

namespace eb {
namespace {

namespace fs = std::filesystem;

class DemoDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = SetTickSourceFactory([](QObject*) { return std::make_unique<TManualTickSource>(); });
        Owners() = ROwners{};
        const fs::path book = EB_DEMO_BOOK;
        bookpath::SetVirtualRoot(book);
        OpenContainer((book / "run" / "interface.dat").string());
        SetContainerBase(bookpath::ToBookPath(book, true));
        RCoolDialogSetup s;
        s.exeFolder = bookpath::ToBookPath(book / "run", true);
        s.dialogs = ParseDialogs(ReadDescriptionLines(s.exeFolder + "Dialog.txt"), FoldersFromProgramFolder(s.exeFolder));
        dialog_ = std::make_unique<TCoolDialog>(std::move(s));
    }
    void TearDown() override {
        dialog_.reset();
        Owners() = ROwners{};
        SetTickSourceFactory(old_);
    }
    TTickSourceFactory old_;
    std::unique_ptr<TCoolDialog> dialog_;
};

TEST_F(DemoDialogs, EveryKindShowsAndClosesByItsButton) {
    struct Case {
        int kind;
        QString text;
        QSize size;
        int code;
    } cases[] = {{0, QStringLiteral("Выберите файл для распаковки."), {400, 130}, kDialogYes},
                 {1, QString(), {400, 115}, kDialogNo},  // the search dialog in page mode has no result list
                 {2, QString(), {400, 130}, kDialogYes},
                 {3, QString(), {400, 130}, kDialogYes}};
    TCoolDialog& d = *dialog_;
    ASSERT_EQ(d.Dialogs().dialogs.size(), 4u);
    // Page mode: the list is removed when the dialog shows.
    auto& members = const_cast<RDialogCatalogue&>(d.Dialogs()).dialogs[1].switches;
    ASSERT_EQ(members.size(), 3u);
    members[0].state = false;
    members[1].state = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        d.Show(c.kind, ToCp1251(c.text));
        ASSERT_TRUE(d.isVisible());
        static_cast<TManualTickSource&>(d.Fade().Timer()).Advance(60);
        ASSERT_FALSE(d.Fade().Running());
        EXPECT_EQ(d.size(), c.size);
        const QImage face = d.grab().toImage();
        if (const char* dir = std::getenv("EB_DIALOG_SHOTS"))
            face.save(QStringLiteral("%1/dialog%2.png").arg(dir).arg(c.kind + 1));
        for (const QRect& r : d.ButtonRects()) EXPECT_TRUE(QRect(QPoint(0, 0), d.size()).contains(r)) << c.kind;
        for (const QRect& r : d.SwitchRects()) EXPECT_TRUE(QRect(QPoint(0, 0), d.size()).contains(r)) << c.kind;
        // The closing button is the first; kinds 2 and 4 carry their message in the picture.
        ASSERT_FALSE(d.ButtonRects().empty());
        const QPoint button = d.ButtonRects()[0].center();
        QTest::mouseMove(&d, button);
        QTest::mousePress(&d, Qt::LeftButton, {}, button);
        QTest::mouseRelease(&d, Qt::LeftButton, {}, button);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.CloseCode(), c.code);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace eb
