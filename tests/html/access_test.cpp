// The viewer for a screen reader and a keyboard: its page's text, caret and selection, headings
// and links through QAccessible; Tab through the links and Enter following one.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "html/htmlviewer.h"

namespace eb::html {
namespace {

// Each test shows one small page in a viewer placed between two line edits and reads it back as a
// screen reader or a keyboard user meets it. The fixture's SetUp shows the window, loads the page
// and hooks the link handler, which notes every followed link in followed_ instead of letting the
// viewer go there. The tests then work through Page(), the viewer's accessible interface, or
// through simulated keys. They count on the page's order of heading, link, heading, link: the
// first link is accessible child 1 but link 0 of the viewer.
const char* kPage =
    "<html><head><title>Солнце</title></head><body>"
    "<h1>Звезда</h1><p>Солнце стоит <a href=\"sun.htm\" target=main>в центре</a> системы.</p>"
    "<h2>Планеты</h2><p>Их восемь: <a href=\"#list\">список</a>.</p></body></html>";

class AccessViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window_);
        // The three widgets are created in the order Tab is meant to visit them, since Qt's
        // default tab order follows creation.
        before_ = new QLineEdit(&window_);
        viewer_ = new THTMLViewer(&window_);
        after_ = new QLineEdit(&window_);
        layout->addWidget(before_);
        layout->addWidget(viewer_);
        layout->addWidget(after_);
        window_.resize(500, 400);
        window_.show();
        window_.activateWindow();
        // The window must be active before keys are sent: QApplication::focusWidget() has nothing
        // to report for an inactive one. A failed ASSERT here also keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        // The target frame is kept beside the address, so the page's first link is noted as
        // "sun.htm -> main". Setting handled tells the viewer that nothing is left to do, and the
        // loaded page stays.
        viewer_->OnHotSpotClick = [this](THTMLViewer*, const std::string& target, const std::string& url, bool& handled) {
            followed_.push_back(url + " -> " + target);
            handled = true;
        };
        viewer_->LoadFromString(kPage, "pages/page.htm");
        QApplication::processEvents();
    }
    // Qt keeps the interface and owns it, so callers neither delete it nor store it beyond its
    // page.
    QAccessibleInterface* Page() const { return QAccessible::queryAccessibleInterface(viewer_); }
    // The window is the parent of the three widgets and deletes them with itself; the pointers
    // below own nothing.
    QWidget window_;
    QLineEdit* before_ = nullptr;
    THTMLViewer* viewer_ = nullptr;
    QLineEdit* after_ = nullptr;
    std::vector<std::string> followed_;
};

TEST_F(AccessViewerTest, ThePageIsADocumentWithItsTextHeadingsAndLinks) {
    QAccessibleInterface* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->role(), QAccessible::Document);
    EXPECT_EQ(page->text(QAccessible::Name), QString::fromUtf8("Солнце"));
    QAccessibleTextInterface* text = page->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = text->text(0, text->characterCount());
    EXPECT_EQ(all, viewer_->DocumentText());
    EXPECT_TRUE(all.contains(QString::fromUtf8("Солнце стоит в центре системы.")));

    struct Row {
        QAccessible::Role role;
        const char* name;
        const char* target;  // links only
    };
    const std::vector<Row> rows = {{QAccessible::Heading, "Звезда", nullptr},
                                   {QAccessible::Link, "в центре", "sun.htm"},
                                   {QAccessible::Heading, "Планеты", nullptr},
                                   {QAccessible::Link, "список", "#list"}};
    // Fatal when children are too few, because the loop below asks for one per row; extra children
    // fail the next check but still let the rows be compared.
    ASSERT_GE(page->childCount(), static_cast<int>(rows.size()));
    // Nothing more: the scroll bars are hidden on a page this short, and the empty viewport is
    // no part of what a reader meets.
    EXPECT_EQ(page->childCount(), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        QAccessibleInterface* c = page->child(static_cast<int>(i));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->role(), rows[i].role);
        EXPECT_EQ(c->text(QAccessible::Name), QString::fromUtf8(rows[i].name));
        // Going down by child(i) and back up by parent() and indexOfChild() must agree, or a
        // reader loses its place in the tree.
        EXPECT_EQ(c->parent(), page);
        EXPECT_EQ(page->indexOfChild(c), static_cast<int>(i));
        EXPECT_FALSE(c->rect().isEmpty());
        // interface_cast returns a void pointer, null where the interface is not offered; a
        // heading must give null here.
        auto* link = static_cast<QAccessibleHyperlinkInterface*>(c->interface_cast(QAccessible::HyperlinkInterface));
        if (!rows[i].target) {
            EXPECT_EQ(link, nullptr);
            continue;
        }
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->anchorTarget(), QString::fromLatin1(rows[i].target));
        // The link's range of the page's text is its own text.
        EXPECT_EQ(text->text(link->startIndex(), link->endIndex()), QString::fromUtf8(rows[i].name));
        EXPECT_TRUE(c->state().linked);
    }
}

TEST_F(AccessViewerTest, ALinksPressActionFollowsItAsAClickDoes) {
    QAccessibleInterface* link = Page()->child(1);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->actionInterface(), nullptr);
    EXPECT_TRUE(link->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(followed_, (std::vector<std::string>{"sun.htm -> main"}));
}

TEST_F(AccessViewerTest, CaretAndSelectionAreThoseOfTheViewer) {
    QAccessibleTextInterface* text = Page()->textInterface();
    // A successful find selects its match, which gives the test a selection made by the viewer
    // itself.
    ASSERT_TRUE(viewer_->FindEx(QString::fromUtf8("системы"), false));
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), QString::fromUtf8("системы"));
    // The caret stands behind the last selected character, at the selection's exclusive end.
    EXPECT_EQ(text->cursorPosition(), end);
    // Set from outside, it is the viewer's selection (what copying takes).
    text->setSelection(0, 0, 6);
    // Offsets 0 to 6 cover the six letters of the first heading, with which the page's text
    // begins.
    EXPECT_EQ(viewer_->SelText(), QString::fromUtf8("Звезда"));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    // Headings tell their level where they stand in the text.
    int a = 0, b = 0;
    // Offset 2 lies inside the first heading; a and b come back as the bounds of the stretch that
    // shares the attribute, here the whole heading.
    EXPECT_EQ(text->attributes(2, &a, &b), QStringLiteral("heading-level:1;"));
    EXPECT_EQ(text->text(a, b), QString::fromUtf8("Звезда"));
    // A character's box lies where the point finds it back.
    const QRect r = text->characterRect(3);
    ASSERT_FALSE(r.isEmpty());
    // The point is taken one pixel in and at half height, since the box's very edge may count as
    // the neighbouring character.
    EXPECT_EQ(text->offsetAtPoint(r.topLeft() + QPoint(1, r.height() / 2)), 3);
}

TEST_F(AccessViewerTest, TabWalksThePageThenItsLinksAndEnterFollowsTheMarkedOne) {
    before_->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before_, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), viewer_);
    // Link -1 means that the page itself has the focus and no link is marked; Tab then goes to 0
    // and 1 before it leaves the viewer.
    EXPECT_EQ(viewer_->FocusedLink(), -1);
    QTest::keyClick(viewer_, Qt::Key_Tab);
    EXPECT_EQ(viewer_->FocusedLink(), 0);
    EXPECT_EQ(Page()->focusChild(), Page()->child(1));
    QTest::keyClick(viewer_, Qt::Key_Tab);
    EXPECT_EQ(viewer_->FocusedLink(), 1);
    QTest::keyClick(viewer_, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after_);
    // Back from behind: the last link first.
    QTest::keyClick(after_, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), viewer_);
    EXPECT_EQ(viewer_->FocusedLink(), 1);
    QTest::keyClick(viewer_, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(viewer_->FocusedLink(), 0);
    QTest::keyClick(viewer_, Qt::Key_Return);
    EXPECT_EQ(followed_, (std::vector<std::string>{"sun.htm -> main"}));
    QTest::keyClick(viewer_, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(viewer_->FocusedLink(), -1);
    QTest::keyClick(viewer_, Qt::Key_Return);  // the page itself follows nothing
    EXPECT_EQ(followed_.size(), 1u);
    QTest::keyClick(viewer_, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before_);
}

TEST_F(AccessViewerTest, ANewPageReplacesTheChildrenAndTheOldOnesGoStale) {
    QAccessibleInterface* old = Page()->child(1);
    ASSERT_NE(old, nullptr);
    // The id is taken while the interface is still valid; later it can be looked up without
    // touching a pointer that may be gone.
    const QAccessible::Id oldId = QAccessible::uniqueId(old);
    viewer_->LoadFromString("<title>Луна</title><p>Без ссылок.</p>", "pages/moon.htm");
    QApplication::processEvents();
    EXPECT_EQ(Page()->text(QAccessible::Name), QString::fromUtf8("Луна"));
    // Both checks on the old pointer come before the children are read again, which drops the
    // interface; after that only its id may be used.
    EXPECT_FALSE(old->isValid());  // no longer a link of the page shown
    EXPECT_TRUE(old->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(Page()->childCount(), Page()->childCount());
    EXPECT_EQ(QAccessible::accessibleInterface(oldId), nullptr);  // dropped once the children were read
    for (int i = 0; i < Page()->childCount(); ++i) {
        QAccessibleInterface* c = Page()->child(i);
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c->role(), QAccessible::Link);
    }
    // The end offset -1 reaches to the end of the text.
    EXPECT_TRUE(Page()->textInterface()->text(0, -1).contains(QString::fromUtf8("Без ссылок.")));
}

}  // namespace
}  // namespace eb::html
