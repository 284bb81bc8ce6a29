// The options dialog: what it loads and writes, its slide-time label, the hooks to the slide
// show and the music, and stores that cannot be read or written.
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "dialogs/FormOptions.h"
#include "support/null_pane.h"
#include "platform/fake/fake_settings.h"
#include "platform/settings.h"

namespace eb {
namespace {

// The source literals are UTF-8, so this turns them into QString before they are compared with the
// Russian captions.
QString U(const char* s) { return QString::fromUtf8(s); }

// Takes the slide show's place in Owners().slideShow and keeps the timer and interval calls as
// text, in the order they arrive. Comparing the whole list checks the arguments and also that no
// further call of these two kinds was made. The picture moves leave no trace here.
class RecordingSlideShow : public ISlideShow {
public:
    void NextPicture() override {}
    void PrevPicture() override {}
    void ShowScreenImages() override {}
    // The bool is formatted as a number, so switching the timer on is recorded as "timer 1" and
    // off as "timer 0".
    void EnableSlideTimer(bool on) override { calls << QStringLiteral("timer %1").arg(on); }
    void SetSlideInterval(int ms) override { calls << QStringLiteral("interval %1").arg(ms); }
    // Grows for the life of the object; a test that checks a second round of OK has to clear it
    // first.
    QStringList calls;
};

// Owners() is state shared by the whole process, and the tests put pointers to their own local
// objects into it. It is therefore emptied on both sides of each test, so that no test starts with
// another one's slide show, pane or dialog.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { Owners() = ROwners{}; }
    // Runs after the test body's locals are gone, so pointers to them that are still in Owners()
    // are dropped here before the next test can follow one.
    void TearDown() override { Owners() = ROwners{}; }

    // A null store means the fixture's own. The dialog works on values_ itself and on the store it
    // is given, so a store passed in must outlive the dialog: callers declare it before the
    // result. The music list argument is fixed to false here; a test that needs a list builds the
    // dialog directly.
    std::unique_ptr<TFormOptions> Make(bool pictures, SettingsStore* store = nullptr) {
        return std::make_unique<TFormOptions>(values_, store ? store : &store_, false, pictures);
    }
    // OK as the reader gives it: the button clicked.
    static void Ok(TFormOptions& f) { QTest::mouseClick(f.OkBut(), Qt::LeftButton); }

    // The settings in force for the run, shared with the dialog. Tests compare it with store_ to
    // tell what took effect from what was saved; the two differ when writes fail.
    ROptionsValues values_;
    MemorySettingsStore store_;
};

// Constructing the dialog is enough to write the missing settings; it is not shown here.
TEST_F(OptionsTest, FirstRunWritesTheDefaultsOfWhatItReads) {
    for (bool pictures : {false, true}) {
        // A new store for each round: otherwise the second round would find the names written by
        // the first. It is declared before f so that the dialog goes first.
        MemorySettingsStore store;
        values_ = ROptionsValues{};
        auto f = Make(pictures, &store);
        QStringList expected = {"Animation", "BGSound", "Clip", "Hint", "Wav"};
        if (pictures) expected << "ImageSequence" << "RunSlideShow" << "SlideShowTime";
        // The comparison includes the order, and the appended picture names would otherwise come
        // after "Wav". Sorted, the eight names run Animation, BGSound, Clip, Hint, ImageSequence,
        // RunSlideShow, SlideShowTime, Wav.
        expected.sort();
        EXPECT_EQ(store.Values().keys(), expected) << pictures;
        for (const char* b : {"Clip", "Wav", "BGSound", "Animation", "Hint"})
            EXPECT_EQ(store.ReadBool(QLatin1String(b)), std::optional<bool>(true)) << b;
        if (pictures) {
            EXPECT_EQ(store.ReadBool("RunSlideShow"), std::optional<bool>(false));
            EXPECT_EQ(store.ReadInt("SlideShowTime"), std::optional<qint32>(5));
            EXPECT_EQ(store.ReadInt("ImageSequence"), std::optional<qint32>(0));
        }
        // The player page never shows; the picture page only with picture areas.
        EXPECT_EQ(f->PageControl()->currentIndex(), 0);
        EXPECT_FALSE(f->PageControl()->isTabVisible(1));
        EXPECT_EQ(f->PageControl()->isTabVisible(2), pictures);
    }
}

// A book with a music list: its first run writes the player's names as well (empty), and a
// later run finds everything and writes nothing (the settings file is not rewritten at start).
TEST_F(OptionsTest, ASecondRunWithAMusicListWritesNothing) {
    auto first = std::make_unique<TFormOptions>(values_, &store_, true, true);
    // An optional that holds an empty string differs from an empty optional: the name must exist
    // in the store, with no text.
    for (const char* n : {"NamePlayList1", "NamePlayList2", "NamePlayList3"})
        EXPECT_EQ(store_.ReadString(QLatin1String(n)), std::optional<QString>(QString())) << n;
    // The first dialog is gone before the count is taken, so anything it writes while closing down
    // belongs to the baseline, and the two dialogs are never registered in Owners() together.
    first.reset();
    const int writes = store_.WriteCount();
    auto second = std::make_unique<TFormOptions>(values_, &store_, true, true);
    // The number of writes is compared because equal contents would not reveal a value written
    // again unchanged.
    EXPECT_EQ(store_.WriteCount(), writes);
}

TEST_F(OptionsTest, StoredValuesAreReadAndThePlayerValuesNeverAre) {
    // Each value stored here is the opposite of, or at least different from, the default, so a
    // setting that was not read shows up as its default in the checks below.
    store_.WriteBool("Clip", false);
    store_.WriteBool("Wav", false);
    store_.WriteBool("BGSound", false);
    store_.WriteBool("Animation", false);
    store_.WriteBool("Hint", false);
    store_.WriteBool("AutoStartPlayer", true);
    store_.WriteBool("PlayingCyclic", true);
    store_.WriteString("NamePlayList1", "Rock");
    store_.WriteBool("RunSlideShow", true);
    store_.WriteInt("SlideShowTime", 7);
    store_.WriteInt("ImageSequence", 1);
    store_.WriteInt("SizeInterface", 2);
    // Taken after the test's own writes, so only those of the dialog would raise it.
    const int writes = store_.WriteCount();
    auto f = Make(true);
    EXPECT_EQ(store_.WriteCount(), writes);  // nothing missing: nothing written
    // The values are joined with "or", so this one check requires all five to be false.
    EXPECT_FALSE(values_.clip || values_.wav || values_.bgSound || values_.animation || values_.hint);
    EXPECT_FALSE(values_.autoStartPlayer);
    EXPECT_FALSE(values_.playingCyclic);
    EXPECT_TRUE(values_.playList[0].isEmpty());
    EXPECT_TRUE(values_.runSlideShow);
    EXPECT_EQ(values_.slideShowTime, 7);
    EXPECT_EQ(values_.imageSequence, 1);
    EXPECT_EQ(values_.sizeInterface, 0);  // starts automatic in every run

    f->ShowOptionsDialog();
    EXPECT_TRUE(f->isVisible());
    // Since the dialog is not modal, ShowOptionsDialog returns while it is still open, and the
    // tests can go on to work its controls.
    EXPECT_FALSE(f->isModal());
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f->windowTitle(), U("Настройки"));
    EXPECT_TRUE(f->CheckBoxSlideShow()->isChecked());
    EXPECT_EQ(f->TrackBarSlideShow()->value(), 7);
    EXPECT_EQ(f->LabelSlideShow()->text(), U("7 секунд"));
    EXPECT_TRUE(f->SequenceRadio(1)->isChecked());
    EXPECT_TRUE(f->InterfaceRadio(0)->isChecked());
    // A widget has the focus only in an active window, and the platform may not activate a test's
    // window; the focus is required only when it did.
    EXPECT_TRUE(f->OkBut()->hasFocus() || !f->isActiveWindow());
}

TEST_F(OptionsTest, SlideTimeLabelFollowsTheTrackBar) {
    struct Case {
        int seconds;
        const char* text;
    };
    // Russian has three forms here: 1 takes "секунда", 2 to 4 take "секунды", 5 to 10 take
    // "секунд". The cases cover both edges of each form.
    const Case cases[] = {{1, "1 секунда"}, {2, "2 секунды"}, {3, "3 секунды"}, {4, "4 секунды"},
                          {5, "5 секунд"},  {9, "9 секунд"},  {10, "10 секунд"}};
    auto f = Make(true);
    f->ShowOptionsDialog();
    for (const Case& c : cases) {
        // The text function and the label are checked separately: the first proves the wording,
        // the second that moving the bar reaches the label.
        EXPECT_EQ(TFormOptions::SlideTimeText(c.seconds), U(c.text));
        f->TrackBarSlideShow()->setValue(c.seconds);
        EXPECT_EQ(f->LabelSlideShow()->text(), U(c.text));
    }
    // The keys move it one second a step, inside 1 to 10.
    f->TrackBarSlideShow()->setValue(10);
    f->TrackBarSlideShow()->setFocus();
    // The bar is at its top, so Right must leave it at 10; Left then gives 9, and the label has to
    // follow a key just as it follows setValue.
    QTest::keyClick(f->TrackBarSlideShow(), Qt::Key_Right);
    EXPECT_EQ(f->TrackBarSlideShow()->value(), 10);
    QTest::keyClick(f->TrackBarSlideShow(), Qt::Key_Left);
    EXPECT_EQ(f->LabelSlideShow()->text(), U("9 секунд"));
}

TEST_F(OptionsTest, AScreenReaderHearsEveryControlByItsRoleAndName) {
    auto f = Make(true);
    f->ShowOptionsDialog();
    // Qt keeps and owns the interface it returns, so nothing here deletes it.
    auto iface = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };
    EXPECT_EQ(iface(f.get())->text(QAccessible::Name), U("Настройки"));
    struct Row {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
    };
    // The player page's controls are listed although its tab is hidden: their roles and names must
    // be right whether or not the page shows.
    const Row rows[] = {
        {f->CheckBoxWav(), QAccessible::CheckBox, "Озвучка кнопок"},
        {f->FontBut(), QAccessible::Button, "Шрифт"},
        {f->InterfaceRadio(0), QAccessible::RadioButton, "Автоматический выбор"},
        {f->InterfaceRadio(3), QAccessible::RadioButton, "Произвольный"},
        {f->CheckBoxAutoStart(), QAccessible::CheckBox, "Автозапуск проигрывателя"},
        {f->CheckBoxCyclic(), QAccessible::CheckBox, "Играть по замкнутому циклу"},
        {f->EditPlayList(0), QAccessible::EditableText, "Название 1-го списка песен:"},
        {f->EditPlayList(2), QAccessible::EditableText, "Название 3-го списка песен:"},
        {f->CheckBoxSlideShow(), QAccessible::CheckBox, "Включить Слайд-шоу"},
        {f->TrackBarSlideShow(), QAccessible::Slider, "5 секунд"},  // its label; its value 5
        {f->SequenceRadio(1), QAccessible::RadioButton, "Обратная"},
        {f->OkBut(), QAccessible::Button, "OK"},
        {f->CancelBut(), QAccessible::Button, "Отмена"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QAccessibleInterface* a = iface(r.control);
        // A null interface ends the whole test here, since the lines below would dereference it.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), r.role);
        EXPECT_EQ(a->text(QAccessible::Name), U(r.name));
    }
    // The fields are labelled by the label that names them (a reader hears which field it is in).
    for (QWidget* field : {static_cast<QWidget*>(f->EditPlayList(1)), static_cast<QWidget*>(f->TrackBarSlideShow())}) {
        const auto labels = iface(field)->relations(QAccessible::Label);
        // Each entry pairs the related interface with the kind of relation, so first is the label
        // itself.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->role(), QAccessible::StaticText);
    }
    // The value stays the bare number while the name carries the unit, and the name must change
    // when the bar moves.
    EXPECT_EQ(iface(f->TrackBarSlideShow())->text(QAccessible::Value), "5");
    f->TrackBarSlideShow()->setValue(3);
    EXPECT_EQ(iface(f->TrackBarSlideShow())->text(QAccessible::Name), U("3 секунды"));
    // Each page of the tabs is named by its tab.
    for (int i = 0; i < f->PageControl()->count(); ++i)
        EXPECT_EQ(iface(f->PageControl()->widget(i))->text(QAccessible::Name), f->PageControl()->tabText(i));
}

TEST_F(OptionsTest, OkWritesOnlyWhatChangedAndTellsTheSlideShowAtOnce) {
    RecordingSlideShow slides;
    Owners().slideShow = &slides;
    auto f = Make(true);
    // Taken after the dialog is built, so the defaults written by a first run are already in it
    // and do not count as changes made by OK.
    const auto before = store_.Values();
    f->ShowOptionsDialog();
    f->TrackBarSlideShow()->setValue(7);
    Ok(*f);
    EXPECT_FALSE(f->isVisible());
    auto after = store_.Values();
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value()) changed << it.key();
    // SizeInterface appears although nobody touched it: the first run does not write it, so OK
    // adds it as a new name with the value 0. SlideShowTime goes from 5 to 7.
    EXPECT_EQ(changed, QStringList({"SizeInterface", "SlideShowTime"}));
    EXPECT_EQ(store_.ReadInt("SlideShowTime"), std::optional<qint32>(7));
    EXPECT_EQ(store_.ReadInt("SizeInterface"), std::optional<qint32>(0));
    EXPECT_EQ(values_.slideShowTime, 7);
    // The interval is the seconds times 1000 plus 1, so 7 seconds give 7001. There is no timer
    // entry because the slide show box was left alone.
    EXPECT_EQ(slides.calls, QStringList({"interval 7001"}));

    // Slide show on, backward order, variant 1024x768: each written, the timer started.
    slides.calls.clear();
    f->ShowOptionsDialog();
    // The point lies on the box at the left end. A click without a position goes to the middle of
    // the widget, which may be outside the part of a check box that reacts.
    QTest::mouseClick(f->CheckBoxSlideShow(), Qt::LeftButton, {}, QPoint(5, 10));
    f->SequenceRadio(1)->setChecked(true);
    f->InterfaceRadio(2)->setChecked(true);
    Ok(*f);
    EXPECT_EQ(store_.ReadBool("RunSlideShow"), std::optional<bool>(true));
    EXPECT_EQ(store_.ReadInt("ImageSequence"), std::optional<qint32>(1));
    EXPECT_EQ(store_.ReadInt("SizeInterface"), std::optional<qint32>(2));
    // The time is still 7 from the round before, so no interval is sent again.
    EXPECT_EQ(slides.calls, QStringList({"timer 1"}));
    EXPECT_TRUE(values_.runSlideShow);
    EXPECT_EQ(values_.sizeInterface, 2);
    // Shown again: the variant chosen in this run.
    f->ShowOptionsDialog();
    EXPECT_TRUE(f->InterfaceRadio(2)->isChecked());
}

TEST_F(OptionsTest, BoxesTheBookLeavesDisabledNeverChangeTheirSetting) {
    auto f = Make(false);
    f->ShowOptionsDialog();
    EXPECT_FALSE(f->CheckBoxWav()->isEnabled());
    EXPECT_FALSE(f->CheckBoxWav()->isChecked());  // not set from a value while disabled
    // The box is unticked while the setting is true. If OK took disabled boxes into account, it
    // would store false here.
    Ok(*f);
    EXPECT_EQ(store_.ReadBool("Wav"), std::optional<bool>(true));
    EXPECT_EQ(store_.ReadBool("Clip"), std::optional<bool>(true));
    EXPECT_TRUE(values_.wav && values_.clip);

    // Enabled, it shows the value and the reader's click is written.
    f->EnableWavBox(true);
    f->ShowOptionsDialog();
    EXPECT_TRUE(f->CheckBoxWav()->isVisible());
    EXPECT_TRUE(f->CheckBoxWav()->isChecked());
    QTest::mouseClick(f->CheckBoxWav(), Qt::LeftButton, {}, QPoint(5, 10));
    Ok(*f);
    EXPECT_EQ(store_.ReadBool("Wav"), std::optional<bool>(false));
    EXPECT_FALSE(values_.wav);
}

TEST_F(OptionsTest, CancelChangesNothing) {
    RecordingSlideShow slides;
    Owners().slideShow = &slides;
    auto f = Make(true);
    // A disabled box would ignore the click below, and the test would then prove nothing about
    // Cancel.
    f->EnableWavBox(true);
    const auto before = store_.Values();
    const int writes = store_.WriteCount();
    f->ShowOptionsDialog();
    f->TrackBarSlideShow()->setValue(2);
    QTest::mouseClick(f->CheckBoxSlideShow(), Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseClick(f->CheckBoxWav(), Qt::LeftButton, {}, QPoint(5, 10));
    f->InterfaceRadio(3)->setChecked(true);
    QTest::mouseClick(f->CancelBut(), Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
    // The count and the contents are both compared: a write of the same value would change only
    // the count.
    EXPECT_EQ(store_.WriteCount(), writes);
    EXPECT_EQ(store_.Values(), before);
    EXPECT_EQ(values_.slideShowTime, 5);
    EXPECT_FALSE(values_.runSlideShow);
    EXPECT_TRUE(values_.wav);
    EXPECT_TRUE(slides.calls.isEmpty());
    // Shown again, the controls show the values, not what was cancelled.
    f->ShowOptionsDialog();
    EXPECT_EQ(f->TrackBarSlideShow()->value(), 5);
    EXPECT_TRUE(f->InterfaceRadio(0)->isChecked());
    // Escape must close the dialog just as the Cancel button does.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(OptionsTest, OutOfRangeStoredTimesComeIntoTheControlsRangeAndAnyOtherOrderIsKept) {
    struct Case {
        qint32 stored;
        int shown;
    };
    // One value far outside and one just outside each end of 1 to 10: -5 and 0 become 1, while 11
    // and 1000000000 become 10.
    for (const Case c : {Case{-5, 1}, Case{1000000000, 10}, Case{0, 1}, Case{11, 10}}) {
        MemorySettingsStore store;
        store.WriteInt("SlideShowTime", c.stored);
        // The same number also serves as the picture order, which is not brought into a range. Of
        // the four, 0 means forward and the others the random order; 1 is absent, so the backward
        // button starts unchecked in each case.
        store.WriteInt("ImageSequence", c.stored);
        values_ = ROptionsValues{};
        auto f = Make(true, &store);
        EXPECT_EQ(values_.slideShowTime, c.shown) << c.stored;
        // 0 forward, 1 backward, any other value the random order.
        EXPECT_EQ(values_.imageSequence, c.stored);
        f->ShowOptionsDialog();
        EXPECT_EQ(f->TrackBarSlideShow()->value(), c.shown);
        EXPECT_EQ(f->LabelSlideShow()->text(), TFormOptions::SlideTimeText(c.shown));
        EXPECT_EQ(f->SequenceRadio(0)->isChecked(), c.stored == 0) << c.stored;
        EXPECT_FALSE(f->SequenceRadio(1)->isChecked()) << c.stored;
        // OK with the order untouched keeps it; choosing one stores that one.
        QTest::mouseClick(f->OkBut(), Qt::LeftButton);
        // With -5, for instance, neither order button is checked, and OK must keep -5 instead of
        // storing 0 or 1 in its place.
        EXPECT_EQ(store.ReadInt("ImageSequence"), std::optional<qint32>(c.stored));
        f->ShowOptionsDialog();
        f->SequenceRadio(1)->setChecked(true);
        EXPECT_FALSE(f->SequenceRadio(0)->isChecked());
        QTest::mouseClick(f->OkBut(), Qt::LeftButton);
        EXPECT_EQ(store.ReadInt("ImageSequence"), std::optional<qint32>(1));
        EXPECT_EQ(values_.imageSequence, 1);
    }
}

TEST_F(OptionsTest, AStoreThatCannotBeReadOrWrittenShowsTheDefaults) {
    // Values of the wrong kind read as unreadable; every write fails.
    store_.Plant("Wav", QVariant(QStringLiteral("loud")));
    store_.Plant("SlideShowTime", QVariant(QStringLiteral("soon")));
    store_.Plant("RunSlideShow", QVariant(QStringList{"a", "b"}));
    // Set after the values are planted and before the dialog is built, so its first-run writes
    // fail as well as those of OK.
    store_.SetWritesFail(true);
    const auto before = store_.Values();
    RecordingSlideShow slides;
    Owners().slideShow = &slides;
    auto f = Make(true);
    EXPECT_TRUE(values_.wav);
    EXPECT_EQ(values_.slideShowTime, 5);
    EXPECT_FALSE(values_.runSlideShow);
    f->ShowOptionsDialog();
    EXPECT_EQ(f->TrackBarSlideShow()->value(), 5);
    f->TrackBarSlideShow()->setValue(3);
    Ok(*f);  // nothing to report to the reader
    EXPECT_FALSE(f->isVisible());
    // The names the dialog found missing were not added either, and the unreadable values are
    // still there as planted.
    EXPECT_EQ(store_.Values(), before);
    EXPECT_EQ(values_.slideShowTime, 3);  // the run goes on with the new time
    EXPECT_EQ(slides.calls, QStringList({"interval 3001"}));
}

TEST_F(OptionsTest, ASettingsFileThatCannotBeOpenedIsLeftAsItIs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Has to come before the stores below are made, so that their file lies in the temporary
    // folder and not among the user's own settings.
    SetSettingsLocation(dir.path());
    // The process number keeps the titles of test programs running at the same time apart.
    const QString title = QStringLiteral("options blocked %1").arg(QCoreApplication::applicationPid());
    QString file;
    {
        // Made only to learn which file belongs to the title; its scope ends before a folder is
        // put in that place.
        QtSettingsStore probe(title);
        file = probe.FileName();
    }
    // A folder where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(file));
    // A file inside makes the folder non-empty, so it cannot simply be removed as an empty one,
    // and its text shows afterwards whether anything was touched.
    QFile marker(file + QStringLiteral("/keep"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("old");
    marker.close();
    {
        // The inner scope destroys the dialog and then the store, so a write put off until then
        // has also been tried before the folder is checked.
        QtSettingsStore store(title);
        auto f = Make(true, &store);
        EXPECT_TRUE(values_.clip && values_.wav && values_.bgSound);
        EXPECT_EQ(values_.slideShowTime, 5);
        f->ShowOptionsDialog();
        f->TrackBarSlideShow()->setValue(9);
        Ok(*f);
        EXPECT_EQ(values_.slideShowTime, 9);
    }
    EXPECT_TRUE(QFileInfo(file).isDir());
    QFile kept(file + QStringLiteral("/keep"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

TEST_F(OptionsTest, TheMusicPlayerTicksTheBackgroundMusicBox) {
    auto f = Make(false);
    // The dialog registers itself in Owners() when it is built and takes itself out when
    // destroyed, as the last check shows; the music player reaches it this way.
    ASSERT_EQ(Owners().optionsDialog, f.get());
    // The addresses are compared: others see the live values, not a copy.
    EXPECT_EQ(Owners().optionsDialog->Values(), &values_);
    Owners().optionsDialog->SetBGSoundBox(true);
    EXPECT_TRUE(f->CheckBoxBGSound()->isChecked());
    Owners().optionsDialog->SetBGSoundBox(false);
    EXPECT_FALSE(f->CheckBoxBGSound()->isChecked());
    // The box is only the music's mirror: OK writes nothing for it.
    Owners().optionsDialog->SetBGSoundBox(true);
    // The stored value is set against the ticked box on purpose. If OK wrote the box, the store
    // would hold true again.
    store_.WriteBool("BGSound", false);
    f->ShowOptionsDialog();
    Ok(*f);
    EXPECT_EQ(store_.ReadBool("BGSound"), std::optional<bool>(false));
    f.reset();
    EXPECT_EQ(Owners().optionsDialog, nullptr);
}

// The base class answers the rest of the pane's interface; only the font choice is counted.
class RecordingPane : public test::NullHtmlPane {
public:
    void ChooseFont() override { ++fontChoices; }
    int CurrentHistoryIndex() const override { return 0; }
    int fontChoices = 0;
};

TEST_F(OptionsTest, TheFontButtonOpensThePanesFontChoice) {
    auto f = Make(false);
    f->ShowOptionsDialog();
    QTest::mouseClick(f->FontBut(), Qt::LeftButton);  // no pane: nothing happens
    RecordingPane pane;
    Owners().htmlPane = &pane;
    EXPECT_EQ(f->FontBut()->text(), U("Шрифт"));
    QTest::mouseClick(f->FontBut(), Qt::LeftButton);
    // Exactly one: the click made before there was a pane was dropped, not kept for later.
    EXPECT_EQ(pane.fontChoices, 1);
    EXPECT_TRUE(f->isVisible());
}

TEST_F(OptionsTest, CaptionsAreTheBooksRussianTexts) {
    auto f = Make(true);
    EXPECT_EQ(f->PageControl()->tabText(0), U("Основные"));
    EXPECT_EQ(f->PageControl()->tabText(1), U("Проигрыватель"));
    EXPECT_EQ(f->PageControl()->tabText(2), U("Картинки"));
    EXPECT_EQ(f->CheckBoxWav()->text(), U("Озвучка кнопок"));
    EXPECT_EQ(f->CheckBoxClip()->text(), U("Клип при запуске"));
    EXPECT_EQ(f->CheckBoxBGSound()->text(), U("Фоновая музыка"));
    EXPECT_EQ(f->CheckBoxSlideShow()->text(), U("Включить Слайд-шоу"));
    // The position in this list is the number stored as SizeInterface, so 2 stands for 1024x768.
    const char* variants[] = {"Автоматический выбор", "800x600", "1024x768", "Произвольный"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f->InterfaceRadio(i)->text(), U(variants[i]));
    EXPECT_EQ(f->SequenceRadio(0)->text(), U("Прямая"));
    EXPECT_EQ(f->SequenceRadio(1)->text(), U("Обратная"));
    EXPECT_EQ(f->CancelBut()->text(), U("Отмена"));
    EXPECT_TRUE(f->OkBut()->isDefault());
    EXPECT_EQ(f->size(), QSize(401, 277));
    // Only the button-sound box of the four on the first page is shown.
    f->ShowOptionsDialog();
    // isVisible is true only when the parents are shown too, so the dialog has to be open with its
    // first page in front for these checks to mean anything.
    EXPECT_TRUE(f->CheckBoxWav()->isVisible());
    EXPECT_FALSE(f->CheckBoxClip()->isVisible() || f->CheckBoxBGSound()->isVisible() ||
                 f->CheckBoxAnimation()->isVisible() || f->CheckBoxHint()->isVisible());
}

}  // namespace
}  // namespace eb
