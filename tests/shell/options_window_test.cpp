// The options dialog inside the main window: made at start-up with the settings, its boxes set by
// what the book describes, shown by "options"; the start routine's music branch; the pane's font
// choice shown as the font dialog.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include "dialogs/FontForm.h"
#include "dialogs/FormOptions.h"
#include "media/SlideImage.h"
#include "shell_fixture.h"

namespace eb::test {
namespace {

// Drives a whole main window over a generated book and checks that stored settings, the book's
// elements and the dialogs agree. Each test writes the book, and where needed the settings under
// its title, before the window opens, because start-up reads both. It then issues commands or
// clicks and looks at the window's options, its child widgets and the settings store. Destroying
// the window ends the music and clears the shared dialog pointer.
class OptionsWindowTest : public OwnersTest {
protected:
    // Found through Qt's parent-child tree, so the result is null when the window has no such
    // dialog, and it dies with the window.
    static TFormOptions* Form(TMainForm& f) { return f.findChild<TFormOptions*>(); }
};

TEST_F(OptionsWindowTest, ABookWithDefaultMusicStartsItEvenWhenThePlayerWasStoredOn) {
    media_->Add("a.mid", {60000, false, 0, {}});  // the book's song
    // Both conditions matter: a device may hold the song while paused or stopped, and another may
    // be playing a different file.
    auto musicPlaying = [&] {
        for (FakeMediaDevice* d : media_->devices)
            if (d->FileOpen() == "a.mid" && d->Mode() == TMediaMode::kPlaying) return true;
        return false;
    };
    testsupport::FixtureBook book;
    SkinBookOptions o = Titled(UniqueTitle("bgmusic"));
    o.bgsounddef = true;
    WriteSkinBook(book, o);
    {
        // Both switches are stored on, so start-up has to choose between the player and the music.
        // The inner block closes the store before the window is made.
        QtSettingsStore s(StoredTitle(o.title));
        s.WriteBool("AutoStartPlayer", true);
        s.WriteBool("BGSound", true);
    }
    auto f = MakeForm(book);
    ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
    EXPECT_TRUE(musicPlaying());
    // The music wins: the player's switch is cleared in the running options although it was stored
    // as true.
    EXPECT_FALSE(f->Options().autoStartPlayer);
    EXPECT_TRUE(f->Options().bgSound);
    f.reset();
    EXPECT_TRUE(media_->left.contains("a.mid"));  // stopped and gone with the window
    EXPECT_FALSE(musicPlaying());
}

TEST_F(OptionsWindowTest, FirstRunWritesTheDefaultsAndOptionsShowsTheDialog) {
    testsupport::FixtureBook book;
    SkinBookOptions o = Titled(UniqueTitle("options"));
    WriteSkinBook(book, o);
    auto f = OpenBook(book);
    {
        QtSettingsStore s(StoredTitle(o.title));
        for (const char* b : {"Clip", "Wav", "BGSound", "Animation", "Hint"})
            EXPECT_EQ(s.ReadBool(QLatin1String(b)), std::optional<bool>(true)) << b;
        // An absent key reads as an empty optional, which differs from a stored false or 0.
        for (const char* n : {"AutoStartPlayer", "PlayingCyclic", "NamePlayList1", "SlideShowTime", "SizeInterface"})
            EXPECT_FALSE(s.ReadString(QLatin1String(n))) << n;  // no playlists, no picture areas
    }
    TFormOptions* form = Form(*f);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Owners().optionsDialog, form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->PageControl()->isTabVisible(2));
    // No start clip, no button sound: both boxes stay disabled.
    EXPECT_FALSE(form->CheckBoxWav()->isEnabled());
    EXPECT_FALSE(form->CheckBoxClip()->isEnabled());

    f->ExecuteCommand("options", "", 0, kKindButton, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    // The platforms append a non-empty application display name to every caption shown.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройки"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString());
    // Only the first letter changes: a title starting with "options" is shown starting with
    // "Options".
    EXPECT_EQ(f->windowTitle(), QString::fromStdString("O" + o.title.substr(1)));
    QTest::mouseClick(form->OkBut(), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    QtSettingsStore s(StoredTitle(o.title));
    // This key was absent after start-up, so its 0 shows that OK wrote the settings.
    EXPECT_EQ(s.ReadInt("SizeInterface"), std::optional<qint32>(0));
    EXPECT_EQ(s.ReadBool("Wav"), std::optional<bool>(true));
    f.reset();
    EXPECT_EQ(Owners().optionsDialog, nullptr);
}

TEST_F(OptionsWindowTest, AButtonSoundOnAnyScreenEnablesTheSoundBox) {
    testsupport::FixtureBook book;
    SkinBookOptions o = Titled(UniqueTitle("sounds"));
    // The sound belongs to a button of the second screen while the first is shown, so the box
    // depends on the whole book and not just the current screen.
    o.extraLines = "button 2\r\nvx=20 vy=100\r\nfn1=bup.bmp\r\nfn2=bmv.bmp\r\nfn3=bdn.bmp\r\ngo=1\r\nhint=Back\r\n"
                   "wav=sounds\\click.wav\r\n";
    WriteSkinBook(book, o);
    auto f = OpenBook(book);
    TFormOptions* form = Form(*f);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->CheckBoxWav()->isEnabled());
    f->ExecuteCommand("options", "", 0, kKindButton, 1);
    EXPECT_TRUE(form->CheckBoxWav()->isChecked());
    // The point lies near the left edge, on the tick box. A check box ignores clicks outside its
    // indicator and label, and the centre of a wide one can be such a place.
    QTest::mouseClick(form->CheckBoxWav(), Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseClick(form->OkBut(), Qt::LeftButton);
    EXPECT_FALSE(f->Options().wav);  // button sounds off for the run and the next
    QtSettingsStore s(StoredTitle(o.title));
    EXPECT_EQ(s.ReadBool("Wav"), std::optional<bool>(false));
}

TEST_F(OptionsWindowTest, AStoredOrderOtherThanForwardOrBackwardShowsTheSlidesAtRandom) {
    testsupport::FixtureBook book;
    SkinBookOptions o = Titled(UniqueTitle("random slides"));
    o.extraLines = "_image 1\r\nvx=200 vy=100 vw=300 vh=200\r\ndir=pics\r\n";
    WriteSkinBook(book, o);
    for (const char* n : {"a", "b", "c", "d"})
        book.Write(std::string("run/pics/") + n + ".bmp", BmpBytes(SolidImage(40, 30, QColor(10, 10, 10))));
    {
        QtSettingsStore s(StoredTitle(o.title));
        // Stored before opening, so the slide show starts with this order.
        s.WriteInt("ImageSequence", 2);
    }
    auto f = OpenBook(book);
    auto* show = f->findChild<TSlideImage*>();
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->PictureList(0).size(), 4);
    // Forty steps in order forward or backward by chance: one in 4^40.
    int forward = 0, backward = 0;
    for (int i = 0; i < 40; ++i) {
        const int before = show->CurrentPicture();
        show->SlideTimerTick();
        // Adding 4 keeps the dividend from going negative, as C++ remainders keep its sign. From
        // picture 3 to 0 gives (0 - 3 + 4) % 4 = 1, forward; from 0 to 3 gives 7 % 4 = 3,
        // backward. Steps of 0 or 2 count as neither.
        const int step = (show->CurrentPicture() - before + 4) % 4;
        forward += step == 1;
        backward += step == 3;
    }
    EXPECT_LT(forward, 40);
    EXPECT_LT(backward, 40);
}

TEST_F(OptionsWindowTest, ThePanesFontChoiceShowsTheFontDialog) {
    testsupport::FixtureBook book;
    WriteSkinBook(book, Titled(UniqueTitle("fonts dialog")));
    auto f = OpenBook(book);
    TPaneFonts current;
    current.size = 14;
    for (bool ok : {false, true}) {
        bool seen = false;
        // Queued before the call below, which blocks in the modal dialog's own event loop; the
        // timer fires inside that loop and closes the dialog. The captured locals outlive it
        // because the call returns afterwards.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TFontForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            seen = true;
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Шрифт"));
            EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString());  // nothing appended to it
            EXPECT_EQ(form->SizeEdit()->value(), 14);
            // Changed in both passes, so Cancel has an edit to discard.
            form->SizeEdit()->setValue(18);
            QTest::mouseClick(ok ? form->OkBut() : form->CancelBut(), Qt::LeftButton);
        });
        const auto chosen = f->RunFontDialog(current);
        EXPECT_TRUE(seen);
        if (!ok) {
            EXPECT_FALSE(chosen);
        } else {
            ASSERT_TRUE(chosen);
            EXPECT_EQ(chosen->size, 18);
            // Only the size was edited; the other choices must come back as they were passed in.
            EXPECT_EQ(chosen->background, current.background);
        }
    }
}

}  // namespace
}  // namespace eb::test
