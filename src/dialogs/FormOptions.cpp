/*
 * Shows the program's settings in a tabbed, non-modal window and keeps them in step with a
 * settings store. The constructor only loads the stored values into the caller's ROptionsValues;
 * the controls are built at the first ShowOptionsDialog, which refills most of them from those
 * values each time. OkClick compares controls with values, updates what differs and writes it to
 * the store, passing slide show changes on to the running show. Store calls are guarded, so a
 * missing or failing store leaves the program running on values in memory. The font button hands
 * over to the HTML pane, which has its own dialog.
 */
#include "dialogs/FormOptions.h"
#include "platform/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <algorithm>
#include <limits>

#include "platform/settings.h"

namespace eb {

namespace {

// Shared by the slider's range and by the clamping in LoadSettings and ShowOptionsDialog, so a
// loaded time can always be shown on the slider.
constexpr int kMinSlideTime = 1;
constexpr int kMaxSlideTime = 10;

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

QCheckBox* Box(QWidget* page, const char* name, const char* text, int x, int y, int w = 240) {
    auto* b = new QCheckBox(T(text), page);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, 20);
    return b;
}

// Radio buttons exclude each other among those with the same parent, so each set of choices needs
// a group box of its own as parent.
QRadioButton* Radio(QWidget* parent, const char* name, const char* text, int x, int y) {
    auto* r = new QRadioButton(T(text), parent);
    r->setObjectName(QLatin1String(name));
    r->setGeometry(x, y, 176, 20);
    return r;
}

QGroupBox* Group(QWidget* page, const char* name, const char* title, const QRect& r) {
    auto* g = new QGroupBox(T(title), page);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(r);
    return g;
}

// A page of the tabs, named by its tab for a screen reader (a page is a plain widget to Qt).
void AddPage(QTabWidget* pages, QWidget* page, const char* title) {
    page->setAccessibleName(T(title));
    pages->addTab(page, T(title));
}

// Settings calls guarded: a store that throws counts as one that cannot be read or written.
template <typename F>
auto Guard(F&& f, decltype(f()) fallback) -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

// values is kept by reference and filled here, so it must outlive the dialog, and the caller can
// use the loaded settings without the window ever being shown.
TFormOptions::TFormOptions(ROptionsValues& values, SettingsStore* store, bool musicList, bool pictures, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      values_(values),
      store_(store),
      musicList_(musicList),
      pictures_(pictures) {
    setObjectName(QStringLiteral("FormOptions"));
    setWindowTitle(T("Настройки"));
    setModal(false);
    setFixedSize(401, 277);
    LoadSettings();
    Owners().optionsDialog = this;
}

void TFormOptions::BuildUi() {
    // pages_ doubles as the sign that the controls exist: later calls return here, and OkClick
    // tests it too.
    if (pages_) return;
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    pages_->setGeometry(0, 0, 401, 217);

    // "Основные"
    auto* main = new QWidget;
    clip_ = Box(main, "CheckBoxClip", "Клип при запуске", 16, 16);
    bgSound_ = Box(main, "CheckBoxBGSound", "Фоновая музыка", 16, 40);
    animation_ = Box(main, "CheckBoxAnimation", "Анимация окон", 16, 64);
    hint_ = Box(main, "CheckBoxHint", "Всплывающие подсказки", 16, 88);
    // Hidden boxes still exist and are still used: ShowOptionsDialog sets some of them, and
    // OkClick reads clip_. An explicit hide also keeps them hidden when their page is shown.
    for (QCheckBox* b : {clip_, bgSound_, animation_, hint_}) b->hide();
    // Picks up what EnableClipBox, EnableWavBox and SetBGSoundBox recorded before there were any
    // controls.
    clip_->setEnabled(clipEnabled_);
    bgSound_->setChecked(bgSoundChecked_);
    wav_ = Box(main, "CheckBoxWav", "Озвучка кнопок", 16, 16, 170);
    wav_->setEnabled(wavEnabled_);
    fontBut_ = new QPushButton(T("Шрифт"), main);
    fontBut_->setObjectName(QStringLiteral("FontBut"));
    fontBut_->setGeometry(16, 48, 90, 25);
    auto* variant = Group(main, "GroupBoxInterface", " Вариант интерфейса ", QRect(184, 8, 205, 130));
    variant_[0] = Radio(variant, "RadioButtonAuto", "Автоматический выбор", 12, 24);
    variant_[1] = Radio(variant, "RadioButton800", "800x600", 12, 48);
    variant_[2] = Radio(variant, "RadioButton1024", "1024x768", 12, 72);
    variant_[3] = Radio(variant, "RadioButtonCustom", "Произвольный", 12, 96);
    variant_[0]->setChecked(true);
    AddPage(pages_, main, "Основные");

    // "Проигрыватель"
    auto* player = new QWidget;
    autoStart_ = Box(player, "CheckBoxAutoStart", "Автозапуск проигрывателя", 16, 8);
    cyclic_ = Box(player, "CheckBoxCyclic", "Играть по замкнутому циклу", 16, 30);
    const char* const listLabels[3] = {"Название 1-го списка песен:", "Название 2-го списка песен:",
                                       "Название 3-го списка песен:"};
    // Each label and its edit take 42 pixels: the third pair has its label at y = 140 and its edit
    // at 157. The edits' object names count from 1, the array from 0.
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(T(listLabels[i]), player);
        l->setGeometry(16, 56 + i * 42, 360, 16);
        playList_[i] = new QLineEdit(player);
        playList_[i]->setObjectName(QStringLiteral("EditPlayList%1").arg(i + 1));
        playList_[i]->setGeometry(16, 73 + i * 42, 360, 22);
        l->setBuddy(playList_[i]);
    }
    AddPage(pages_, player, "Проигрыватель");

    // "Картинки"
    auto* pics = new QWidget;
    slideShow_ = Box(pics, "CheckBoxSlideShow", "Включить Слайд-шоу", 16, 12);
    slideTime_ = new QSlider(Qt::Horizontal, pics);
    slideTime_->setObjectName(QStringLiteral("TrackBarSlideShow"));
    slideTime_->setGeometry(16, 40, 250, 30);
    slideTime_->setRange(kMinSlideTime, kMaxSlideTime);
    slideTime_->setSingleStep(1);
    slideTime_->setPageStep(1);
    slideTime_->setTickPosition(QSlider::TicksBelow);
    slideTime_->setTickInterval(1);
    slideLabel_ = new QLabel(pics);
    slideLabel_->setObjectName(QStringLiteral("LabelSlideShow"));
    slideLabel_->setGeometry(16, 72, 250, 18);
    // The label under the track bar names it for a screen reader: "5 секунд", its value 5.
    slideLabel_->setBuddy(slideTime_);
    auto* order = Group(pics, "RadioGroupSequence", " Последовательность ", QRect(16, 96, 180, 80));
    sequence_[0] = Radio(order, "RadioButtonForward", "Прямая", 12, 24);
    sequence_[1] = Radio(order, "RadioButtonBackward", "Обратная", 12, 48);
    sequence_[0]->setChecked(true);
    AddPage(pages_, pics, "Картинки");
    // Connected after setRange, which has already moved the slider from 0 to 1, so the label is
    // still empty here; ShowOptionsDialog fills it in.
    connect(slideTime_, &QSlider::valueChanged, this, [this](int s) { slideLabel_->setText(SlideTimeText(s)); });

    okBut_ = new QPushButton(T("OK"), this);
    okBut_->setObjectName(QStringLiteral("OkBut"));
    okBut_->setGeometry(230, 240, 75, 25);
    okBut_->setDefault(true);
    cancelBut_ = new QPushButton(T("Отмена"), this);
    cancelBut_->setObjectName(QStringLiteral("CancelBut"));
    cancelBut_->setGeometry(315, 240, 75, 25);
    // An exception must not leave a slot and pass through Qt's event loop, so it ends here.
    // OkClick hides the window first, so the dialog closes even then.
    connect(okBut_, &QPushButton::clicked, this, [this] {
        try {
            OkClick();
        } catch (...) {
        }
    });
    // Escape and the window's close button cancel as well: nothing is saved.
    connect(cancelBut_, &QPushButton::clicked, this, &QDialog::reject);
    connect(fontBut_, &QPushButton::clicked, this, [this] {
        try {
            FontClick();
        } catch (...) {
        }
    });

    pages_->setCurrentIndex(0);
    // The indexes follow the order of the AddPage calls. All the pages are built and the unneeded
    // ones only hidden, so code that fills the controls need not test for missing ones.
    pages_->setTabVisible(1, musicList_);
    pages_->setTabVisible(2, pictures_);
}

TFormOptions::~TFormOptions() {
    // Clears the shared pointer only while it still names this dialog, so one registered later is
    // left in place.
    if (Owners().optionsDialog == this) Owners().optionsDialog = nullptr;
}

// Picks the Russian plural: 1 секунда, 2 to 4 секунды, 5 and more секунд. This holds up to 20,
// which covers the slider; 21 takes the singular again, so a wider range needs more cases here.
QString TFormOptions::SlideTimeText(int seconds) {
    const char* unit = " секунд";
    if (seconds == 1) unit = " секунда";
    else if (seconds >= 2 && seconds <= 4) unit = " секунды";
    return QString::number(seconds) + T(unit);
}

void TFormOptions::LoadSettings() {
    SettingsStore* s = store_;
    // The defaults of a first run are written to the file once, not once each.
    TSettingsBatch batch(s);
    // A value missing or unreadable is written with its default, and the default is used.
    auto readBool = [s](const char* name, bool def) {
        const QString n = QLatin1String(name);
        if (!s) return def;
        if (auto v = Guard([&] { return s->ReadBool(n); }, std::optional<bool>())) return *v;
        Guard([&] { return s->WriteBool(n, def); }, false);
        return def;
    };
    // Clamping changes only the value in memory: a stored SlideShowTime of 50 is used as 10, and
    // the 50 stays in the store until OkClick sees a different time chosen.
    auto readInt = [s](const char* name, int def, int lo, int hi) {
        const QString n = QLatin1String(name);
        if (!s) return def;
        if (auto v = Guard([&] { return s->ReadInt(n); }, std::optional<qint32>())) return std::clamp<int>(*v, lo, hi);
        Guard([&] { return s->WriteInt(n, def); }, false);
        return def;
    };
    values_.clip = readBool("Clip", true);
    values_.wav = readBool("Wav", true);
    values_.bgSound = readBool("BGSound", true);
    values_.animation = readBool("Animation", true);
    values_.hint = readBool("Hint", true);
    // Without a music list these values keep what the caller put in them, and no defaults are
    // written for them. The pictures block below works the same way.
    if (musicList_) {
        values_.autoStartPlayer = readBool("AutoStartPlayer", true);
        values_.playingCyclic = readBool("PlayingCyclic", true);
        for (int i = 0; i < 3; ++i) {
            const QString n = QStringLiteral("NamePlayList%1").arg(i + 1);
            std::optional<QString> v;
            if (s) v = Guard([&] { return s->ReadString(n); }, std::optional<QString>());
            values_.playList[i] = v.value_or(QString());
            // Only a missing name is written: an empty one stored is the default already, and
            // writing it again would rewrite the settings file at every start.
            if (s && !v) Guard([&] { return s->WriteString(n, values_.playList[i]); }, false);
        }
    }
    if (pictures_) {
        values_.runSlideShow = readBool("RunSlideShow", false);
        // A hand-edited time outside the control's range is brought into it; an order other than
        // forward (0) or backward (1) is the random one and stays as stored.
        values_.slideShowTime = readInt("SlideShowTime", 5, kMinSlideTime, kMaxSlideTime);
        // The full range of int makes the clamp do nothing, so an unusual order passes through
        // unchanged.
        values_.imageSequence = readInt("ImageSequence", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
    // The variant starts automatic in every run; the stored one is only written.
    values_.sizeInterface = 0;
}

// May be called before the window is built: the field keeps the state for BuildUi, and an existing
// box follows at once. The two methods below work the same way.
void TFormOptions::EnableClipBox(bool on) {
    clipEnabled_ = on;
    if (clip_) clip_->setEnabled(on);
}
void TFormOptions::EnableWavBox(bool on) {
    wavEnabled_ = on;
    if (wav_) wav_->setEnabled(on);
}
void TFormOptions::SetBGSoundBox(bool checked) {
    bgSoundChecked_ = checked;
    if (bgSound_) bgSound_->setChecked(checked);
}

// Refills the controls from values_ at each call, so edits dropped by an earlier cancel do not
// come back. If the window is already open, unsaved edits in the refilled controls are replaced
// too.
void TFormOptions::ShowOptionsDialog() {
    BuildUi();
    // A disabled box keeps its check mark as it is; OkClick skips it under the same condition.
    if (clip_->isEnabled()) clip_->setChecked(values_.clip);
    if (wav_->isEnabled()) wav_->setChecked(values_.wav);
    animation_->setChecked(values_.animation);
    hint_->setChecked(values_.hint);
    // The value is used as an index into four buttons, so it is clamped: 7 would select the last
    // one.
    variant_[std::clamp(values_.sizeInterface, 0, 3)]->setChecked(true);
    autoStart_->setChecked(values_.autoStartPlayer);
    cyclic_->setChecked(values_.playingCyclic);
    for (int i = 0; i < 3; ++i) playList_[i]->setText(values_.playList[i]);
    slideShow_->setChecked(values_.runSlideShow);
    slideTime_->setValue(std::clamp(values_.slideShowTime, kMinSlideTime, kMaxSlideTime));
    // setValue emits only when the value changes. With a time of 1 the new slider already stands
    // at 1, no signal comes, and the label would stay empty without this line.
    slideLabel_->setText(SlideTimeText(slideTime_->value()));
    if (values_.imageSequence == 0 || values_.imageSequence == 1) {
        sequence_[values_.imageSequence]->setChecked(true);
    } else {
        // The random order has no button of its own: neither is checked.
        for (QRadioButton* r : sequence_) r->setAutoExclusive(false);
        for (QRadioButton* r : sequence_) r->setChecked(false);
        for (QRadioButton* r : sequence_) r->setAutoExclusive(true);
    }
    // Only a hidden window is centred, on the parent's screen if there is one; an open window
    // stays where the reader put it and is just raised.
    if (!isVisible()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (parentWidget() && parentWidget()->screen()) screen = parentWidget()->screen();
        if (screen) move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    okBut_->setFocus();
}

// Most values are written only if they differ from values_, so pressing OK without changes leaves
// nearly all of the store alone. values_ is updated before the store, so a failed write does not
// lose the choice for this run.
void TFormOptions::OkClick() {
    if (!pages_) return;  // never shown: nothing to take
    hide();
    SettingsStore* s = store_;
    // Failed writes are ignored: the run keeps the new values in memory.
    auto writeBool = [s](const char* name, bool v) {
        if (s) Guard([&] { return s->WriteBool(QLatin1String(name), v); }, false);
    };
    auto writeInt = [s](const char* name, int v) {
        if (s) Guard([&] { return s->WriteInt(QLatin1String(name), v); }, false);
    };
    // A box the book left disabled was never shown with its value, so it changes nothing.
    if (clip_->isEnabled() && clip_->isChecked() != values_.clip) {
        values_.clip = clip_->isChecked();
        writeBool("Clip", values_.clip);
    }
    if (wav_->isEnabled() && wav_->isChecked() != values_.wav) {
        values_.wav = wav_->isChecked();
        writeBool("Wav", values_.wav);
    }
    for (int v = 0; v < 4; ++v)
        if (variant_[v]->isChecked()) values_.sizeInterface = v;
    // Written without comparing, because LoadSettings sets the value to 0 whatever is stored. With
    // 2 in the store and the automatic variant left checked, a comparison would see no change and
    // the 2 would stay.
    writeInt("SizeInterface", values_.sizeInterface);
    if (musicList_) {
        if (autoStart_->isChecked() != values_.autoStartPlayer) {
            values_.autoStartPlayer = autoStart_->isChecked();
            writeBool("AutoStartPlayer", values_.autoStartPlayer);
        }
        if (cyclic_->isChecked() != values_.playingCyclic) {
            values_.playingCyclic = cyclic_->isChecked();
            writeBool("PlayingCyclic", values_.playingCyclic);
        }
        for (int i = 0; i < 3; ++i) {
            // An unchanged name is skipped; a name cleared by the reader counts as a change and is
            // stored as an empty string.
            if (playList_[i]->text() == values_.playList[i]) continue;
            values_.playList[i] = playList_[i]->text();
            if (s) Guard([&] { return s->WriteString(QStringLiteral("NamePlayList%1").arg(i + 1), values_.playList[i]); }, false);
        }
    }
    if (pictures_) {
        // May be null when no slide show is registered; the settings are then still saved, and
        // only the live update is left out.
        ISlideShow* show = Owners().slideShow;
        if (slideShow_->isChecked() != values_.runSlideShow) {
            values_.runSlideShow = slideShow_->isChecked();
            writeBool("RunSlideShow", values_.runSlideShow);
            if (show) show->EnableSlideTimer(values_.runSlideShow);
        }
        if (slideTime_->value() != values_.slideShowTime) {
            values_.slideShowTime = slideTime_->value();
            writeInt("SlideShowTime", values_.slideShowTime);
            // A running show gets the new interval at once: 5 seconds are passed as 5001.
            if (show) show->SetSlideInterval(values_.slideShowTime * 1000 + 1);
        }
        // With neither button checked the stored order is kept: a value of 2 gives order 2, equal
        // to values_, so nothing is written. Checking either button replaces it with 0 or 1.
        const int order = sequence_[0]->isChecked() ? 0 : sequence_[1]->isChecked() ? 1 : values_.imageSequence;
        if (order != values_.imageSequence) {
            values_.imageSequence = order;
            writeInt("ImageSequence", order);
        }
    }
}

// Does nothing without a registered pane. The font does not pass through values_, so this dialog's
// OK and Cancel have no effect on it.
void TFormOptions::FontClick() {
    if (IHtmlPane* pane = Owners().htmlPane) pane->ChooseFont();
}

}  // namespace eb
