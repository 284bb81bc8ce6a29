// The About box made by the "about" command from About.txt: links (mail for "@", shown up to
// the "?", only web and mail addresses handed to the system), lit buttons, Escape and Enter, the
// drag by the background, the reveal with window animation on, and the closing sequence.
#include <QKeyEvent>

#include "dialogs/AboutBox.h"
#include "skin/SkinPaint.h"
#include "shell_fixture.h"

namespace eb::test {
namespace {

const QColor kBack(20, 20, 80), kOkUp(200, 0, 0), kOkLit(0, 200, 0);

class AboutWindowTest : public OwnersTest {
protected:
    void WriteBook() {
        WriteSkinBook(book_, Titled(UniqueTitle("about window")));
        auto crlf = [](std::initializer_list<const char*> lines) {
            std::string s;
            for (const char* l : lines) s += std::string(l) + "\r\n";
            return s;
        };
        book_.Write("run/About.txt",
                    crlf({"picture=ab\\back.bmp", "text", "vx=20 vy=20", "font=liberation sans", "size=12",
                          "style=underline", "color=255,255,255", "value=authors@example.org?subject=book",
                          "idenf=url", "text vx=20 vy=60 font=liberation sans; size=12 style=; color=255,255,255",
                          "value=https://example.org/book; idenf=url",
                          "text vx=20 vy=100 font=liberation sans; size=12 style=; color=255,255,255",
                          "value=file:///etc/passwd; idenf=url",
                          "text vx=150 vy=100 font=liberation sans; size=12 style=; color=255,255,255",
                          "value=www.example.ru; idenf=url",
                          "text vx=150 vy=130 font=liberation sans; size=12 style=; color=255,255,255",
                          "value=/etc/passwd; idenf=url",
                          "text vx=20 vy=140 font=liberation sans; size=12 style=; color=255,255,255",
                          "value=plain words; idenf=", "button", "vx=240 vy=160", "fn1=ab\\ok1.bmp",
                          "fn2=ab\\ok2.bmp", "hint=Закрыть", "wav=no"}));
        book_.Write("run/ab/back.bmp", BmpBytes(SolidImage(300, 200, kBack)));
        book_.Write("run/ab/ok1.bmp", BmpBytes(SolidImage(40, 20, kOkUp)));
        book_.Write("run/ab/ok2.bmp", BmpBytes(SolidImage(40, 20, kOkLit)));
    }
    // The box after "about", its fade-in played out.
    TAboutBox* ShowBox(TMainForm& f) {
        f.ExecuteCommand("about", "", 0, kKindButton, 1);
        auto* box = dynamic_cast<TAboutBox*>(Owners().about);
        if (box) ticks_.RunUntilIdle();
        return box;
    }
    // The pointer moved over the box (what its hit controls hand on, in its coordinates).
    static void Move(QWidget* w, const QPoint& p) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    static void Key(QWidget* w, int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    testsupport::FixtureBook book_;
};

TEST_F(AboutWindowTest, LinksOpenOnlyWebAndMailAddresses) {
    WriteBook();
    auto f = OpenBook(book_);
    TAboutBox* box = ShowBox(*f);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->size(), QSize(300, 200));
    EXPECT_TRUE(box->isModal());
    ASSERT_EQ(box->Buttons().size(), 6u);  // the picture button, then the five links
    const auto& mail = box->Buttons()[1];
    EXPECT_TRUE(mail.link);
    EXPECT_EQ(mail.target, "mailto:authors@example.org?subject=book");
    // The shown text stops before the "?": the link is as wide as the address alone.
    const QFontMetrics m(CaptionFont("liberation sans", 12, fsUnderline));
    EXPECT_EQ(mail.rect.width(), m.horizontalAdvance("authors@example.org"));

    // Over a link the hand pointer shows; off it, the default one again.
    Move(box, mail.rect.center());
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    Move(box, QPoint(150, 190));
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);

    for (std::size_t i = 1; i < 6; ++i) QTest::mouseClick(box, Qt::LeftButton, {}, box->Buttons()[i].rect.center());
    // A web address without its scheme is one; files, by scheme or by path, are never opened.
    ASSERT_EQ(shell_.OpenedUrls().size(), 3u);
    EXPECT_EQ(shell_.OpenedUrls()[0], QUrl("mailto:authors@example.org?subject=book"));
    EXPECT_EQ(shell_.OpenedUrls()[1], QUrl("https://example.org/book"));
    EXPECT_EQ(shell_.OpenedUrls()[2], QUrl("http://www.example.ru"));
    // Links leave the box open; the plain text is drawn but is no link.
    EXPECT_TRUE(box->isVisible());
    bool drawn = false;
    for (int y = 140; y < 160; ++y)
        for (int x = 20; x < 100; ++x) drawn = drawn || box->Face().pixelColor(x, y) != kBack;
    EXPECT_TRUE(drawn);
}

TEST_F(AboutWindowTest, ButtonLightsAndClosesAndKeysClose) {
    WriteBook();
    auto f = OpenBook(book_);
    TAboutBox* box = ShowBox(*f);
    ASSERT_NE(box, nullptr);
    const QRect ok = box->Buttons()[0].rect;
    EXPECT_EQ(ok, QRect(240, 160, 40, 20));
    EXPECT_EQ(box->grab().toImage().pixelColor(ok.center()), kOkUp);
    Move(box, ok.center());
    ticks_.RunUntilIdle();
    EXPECT_TRUE(box->Buttons()[0].lit_);
    EXPECT_EQ(box->grab().toImage().pixelColor(ok.center()), kOkLit);
    // The edge is outside (strict test).
    Move(box, ok.topLeft());
    ticks_.RunUntilIdle();
    EXPECT_FALSE(box->Buttons()[0].lit_);
    EXPECT_EQ(box->grab().toImage().pixelColor(ok.center()), kOkUp);
    QTest::mouseClick(box, Qt::LeftButton, {}, ok.center());
    EXPECT_FALSE(box->isVisible());

    // Shown again (the same box) it starts unlit; Enter closes it, and so does Escape.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ShowBox(*f), box);
        ASSERT_TRUE(box->isVisible());
        EXPECT_FALSE(box->Buttons()[0].lit_);
        Key(box, key);
        EXPECT_FALSE(box->isVisible());
    }
    EXPECT_TRUE(shell_.OpenedUrls().empty());
}

TEST_F(AboutWindowTest, PressOnTheBackgroundDragsTheBox) {
    WriteBook();
    auto f = OpenBook(book_);
    TAboutBox* box = ShowBox(*f);
    ASSERT_NE(box, nullptr);
    const QPoint start = box->pos();
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(150, 190));
    ASSERT_TRUE(box->Dragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 190), QPointF(box->mapToGlobal(QPoint(150, 190)) + QPoint(30, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(150, 190));
    EXPECT_FALSE(box->Dragging());
    EXPECT_EQ(box->pos(), start + QPoint(30, 40));
    EXPECT_TRUE(box->isVisible());
}

TEST_F(AboutWindowTest, RevealWithAnimationOnIgnoresKeysAndPointerUntilItEnds) {
    WriteBook();
    auto f = OpenBook(book_);
    // The start routine switched animation off: only the fade-in plays.
    EXPECT_FALSE(f->Options().animation);
    f->ExecuteCommand("about", "", 0, kKindButton, 1);
    auto* box = dynamic_cast<TAboutBox*>(Owners().about);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Fade().Running());
    EXPECT_FALSE(box->RevealEffect().Running());
    ticks_.RunUntilIdle();
    Key(box, Qt::Key_Escape);
    ASSERT_FALSE(box->isVisible());

    f->Options().animation = true;
    f->ExecuteCommand("about", "", 0, kKindButton, 1);
    ASSERT_TRUE(box->RevealEffect().Running());
    EXPECT_TRUE(RevealRunning());
    // The face starts blank and fills from the centre column outwards.
    ticks_.AdvanceAll(3);
    EXPECT_EQ(box->Face().pixelColor(150, 5), kBack);
    EXPECT_NE(box->Face().pixelColor(2, 5), kBack);
    Key(box, Qt::Key_Escape);
    Key(box, Qt::Key_Return);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->Buttons()[0].rect.center());
    EXPECT_TRUE(box->isVisible());
    ticks_.RunUntilIdle();
    EXPECT_FALSE(box->RevealEffect().Running());
    EXPECT_EQ(box->Face().pixelColor(2, 5), kBack);
    EXPECT_EQ(box->grab().toImage().pixelColor(2, 5), kBack);
    Key(box, Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
}

TEST_F(AboutWindowTest, ClosingSequenceClosesTheBox) {
    WriteBook();
    auto f = OpenBook(book_);
    TAboutBox* box = ShowBox(*f);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    f->close();
    EXPECT_TRUE(f->ClosingRunning());
    EXPECT_FALSE(box->isVisible());
}

TEST_F(AboutWindowTest, BrokenDescriptionsStillOpenWithWhatCanBeRead) {
    // No line ends at all, and pictures that are missing: a box of an empty picture's size.
    WriteSkinBook(book_, Titled(UniqueTitle("about broken")));
    book_.Write("run/About.txt", "picture=gone.bmp button vx=1 vy=1 fn1=none.bmp fn2=none2.bmp hint=x wav=no");
    auto f = OpenBook(book_);
    TAboutBox* box = ShowBox(*f);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    ASSERT_EQ(box->Buttons().size(), 1u);
    EXPECT_TRUE(box->Buttons()[0].rect.isEmpty());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(0, 0));
    Key(box, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
}

}  // namespace
}  // namespace eb::test
