// The demo book in the main window, walked as a reader walks it: the controls clicked where the
// skin draws them, and what comes back read off the window, the status line and the files written.
#include <QApplication>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>

#include <filesystem>

#include "content/pane/HtmlFrame.h"
#include "html/frameviewer.h"
#include "owners/Owners.h"
#include "platform/qtext.h"
#include "shell_fixture.h"
#include "store/text1251.h"

// Rectangles in failure messages as the reader would measure them.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
}

namespace eb::test {
namespace {

namespace fs = std::filesystem;

// Where the demo's skin puts its controls (the description's vx, vy plus a few pixels inside).
const QPoint kRead(127, 430);           // «Читать», screen 1
const QPoint kStandardWindow(748, 166);  // ☐ «Обычное окно», screen 2

class DemoWalk : public OwnersTest {
protected:
    std::unique_ptr<TMainForm> OpenDemo() {
        RStartup st;
        st.programFolder = fs::path(EB_DEMO_BOOK) / "run";
        auto f = std::make_unique<TMainForm>(st, Services());
        f->OnApplicationEnd = [this] { ++appEnds_; };
        EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        ticks_.RunUntilIdle();
        return f;
    }

    static std::string Shown(TMainForm& f) {
        const std::string file = LowerCase1251(f.HtmlPane()->CurrentFile());
        const auto sep = file.find_last_of("\\/");
        return sep == std::string::npos ? file : file.substr(sep + 1);
    }

    static QTreeWidget* VisibleTree(TMainForm& f) {
        for (QTreeWidget* t : f.findChildren<QTreeWidget*>())
            if (t->isVisible()) return t;
        return nullptr;
    }

    // A click on the tree's row of that caption, its chapter opened first.
    static void ClickTreeItem(QTreeWidget& tree, const QString& caption) {
        const auto found = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
        QTreeWidgetItem* item = found.front();
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
        tree.scrollToItem(item);
        const QPoint at = tree.visualItemRect(item).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    // Whether what the reader sees at that point of the window belongs to the widget.
    static bool OnTop(TMainForm& f, QWidget* w, QPoint at) {
        for (QWidget* c = f.childAt(at); c; c = c->parentWidget())
            if (c == w) return true;
        return false;
    }

    QAction* Collapse(TMainForm& f) { return f.StandardToolBar()->actions().back(); }  // «Свернуть»
};

TEST_F(DemoWalk, LeavingTheStandardWindowKeepsThePageAndTheContentsColumn) {
    auto f = OpenDemo();
    ClickSkin(*f, kRead);
    ticks_.RunUntilIdle();
    ASSERT_EQ(f->CurrentScreen(), 1);
    QTreeWidget* tree = VisibleTree(*f);
    ASSERT_NE(tree, nullptr);
    ClickTreeItem(*tree, QStringLiteral("Юпитер"));
    ASSERT_EQ(Shown(*f), "jupiter.htm");
    const QRect column(tree->mapTo(f.get(), QPoint(0, 0)), tree->size());
    const QRect page(f->HtmlPane()->CurrentViewer()->mapTo(f.get(), QPoint(0, 0)),
                     f->HtmlPane()->CurrentViewer()->size());
    ASSERT_FALSE(column.intersects(page));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ClickSkin(*f, kStandardWindow);
        ASSERT_TRUE(f->InStandardLayout());
        EXPECT_EQ(Shown(*f), "jupiter.htm");
        Collapse(*f)->trigger();
        QApplication::processEvents();
        ticks_.RunUntilIdle();
        ASSERT_FALSE(f->InStandardLayout());
        // The same page, and the contents column beside it where it was, not under the page.
        EXPECT_EQ(Shown(*f), "jupiter.htm");
        EXPECT_EQ(f->CurrentScreen(), 1);
        EXPECT_TRUE(tree->isVisible());
        EXPECT_EQ(QRect(tree->mapTo(f.get(), QPoint(0, 0)), tree->size()), column);
        EXPECT_EQ(QRect(f->HtmlPane()->CurrentViewer()->mapTo(f.get(), QPoint(0, 0)),
                        f->HtmlPane()->CurrentViewer()->size()),
                  page);
        EXPECT_TRUE(OnTop(*f, tree, column.center()));
    }
}

}  // namespace
}  // namespace eb::test
