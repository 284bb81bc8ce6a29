// Start-up, run modes, opening and closing, and what the main window saves and frees at the end.
#include <QApplication>
#include <algorithm>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMovie>
#include <QPolygon>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "describe/catalogue.h"
#include "describe/values.h"
#include "store/bookpath.h"
#include "platform/busy.h"
#include "platform/fonts.h"
#include "platform/instance_bus.h"
#include "platform/instance_lock.h"
#include "platform/qimage_bytes.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/starter_watch.h"
#include "content/pane/HtmlFrame.h"
#include "content/search/FindTxtHtml.h"
#include "skin/IconPicture.h"
#include "shell/MainForm.h"
#include "store/container.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb {

namespace {

namespace fs = std::filesystem;

template <class Records>
bool OnFirstScreen(const Records& records) {
    return std::any_of(records.begin(), records.end(), [](const auto& r) { return r.screen == 0; });
}

bool HasFileNoCase(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (SameText1251(e.path().filename().string(), name)) return true;
    return false;
}

bool IsProgramFolder(const fs::path& folder) {
    return HasFileNoCase(folder, "struct.txt") || HasFileNoCase(folder, "interface.dat");
}

// Value of a header string that names "none".
bool NamesSomething(const std::string& v) { return !v.empty() && v != "no"; }

const char* const kHelpCaption = "Помощь";
constexpr int kMaxCloseRequests = 16;
const char* const kThesaurusCaption = "Тезаурус";
const char* const kDiagramCaption = "Электросхема";
const char* const kPictureCaption = "Увеличенная картинка";
const char* const kHelpViewerCaptions[] = {
    "Help System: Redadodediv id arudozo z uzedudororud ovarederuv",
    "Справка: Redadodediv id arudozo z uzedudororud ovarederuv",
    "Help Topics: Redadodediv id arudozo z uzedudororud ovarederuv",
    "Redadodediv id arudozo z uzedudororud ovarederuv",
};

// Why the book's container does not open, as its reader is told.
QString ContainerFailureText(TMountFailure why) {
    switch (why) {
        case TMountFailure::CannotOpen: return QStringLiteral("файл не открывается");
        case TMountFailure::NotAFile: return QStringLiteral("на его месте не файл");
        // Also what garbage read as a directory gives.
        case TMountFailure::DirectoryTooLarge: return QStringLiteral("его оглавление испорчено или слишком велико");
        case TMountFailure::FoldersExceedEntries: return QStringLiteral("его оглавление испорчено");
        case TMountFailure::Corrupt: break;
    }
    return QStringLiteral("это не файл книги, или он испорчен");
}

}  // namespace

fs::path ProgramFolderForBook(const fs::path& folder) {
    std::error_code ec;
    fs::path abs = fs::absolute(folder, ec);
    if (ec) abs = folder;
    if (IsProgramFolder(abs)) return abs;
    for (const auto& e : fs::directory_iterator(abs, ec)) {
        if (e.is_directory(ec) && SameText1251(e.path().filename().string(), "run") && IsProgramFolder(e.path()))
            return e.path();
    }
    return abs;
}

QString TakeBookOption(QStringList& arguments) {
    QString book;
    for (int i = 0; i < arguments.size();) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--book") && i + 1 < arguments.size()) {
            book = arguments[i + 1];
            arguments.remove(i, 2);
        } else if (a.startsWith(QLatin1String("--book="))) {
            book = a.mid(7);
            arguments.remove(i);
        } else {
            ++i;
        }
    }
    return book;
}

// ---- FormCreate ----

void TMainForm::WorkOutFolders() {
    std::error_code ec;
    fs::path program = fs::weakly_canonical(startup_.programFolder, ec);
    if (ec || program.empty()) program = startup_.programFolder;
    // The virtual drive is the folder that holds the program folder.
    bookpath::SetVirtualRoot(program.parent_path());
    folders_ = FoldersFromProgramFolder(bookpath::ToBookPath(program, true));
    QString temp = QDir::tempPath();
    if (!temp.endsWith('/')) temp += '/';
    folders_.tempFolder = ToCp1251(temp);
    // The container is a native file; its name is matched without case like every book path.
    // None: every file comes from disk. One that is there but cannot be read is a damaged book.
    const auto native = bookpath::ToNative(folders_.exeFolder + "interface.dat");
    try {
        if (native && fs::exists(*native, ec)) OpenContainer(native->string());
        else CloseContainer();
    } catch (const std::exception& e) {
        CloseContainer();
        const auto* unreadable = dynamic_cast<const EContainerUnreadable*>(&e);
        openFailure_ = QStringLiteral("Файл книги %1 повреждён или не читается (%2).")
                           .arg(QString::fromStdString(native->string()),
                                ContainerFailureText(unreadable ? unreadable->Why() : TMountFailure::Corrupt));
    }
    SetContainerBase(folders_.bookRoot);
}

namespace {

// "/t" anywhere on the command line asks for the thesaurus window. A native path such as
// /tmp/picture.bmp holds "/t" as well, so an argument naming an existing file or folder (a picture
// window's picture, an extracted file) does not count.
bool AsksForThesaurus(const QStringList& arguments) {
    for (const QString& a : arguments)
        if (a.contains(QLatin1String("/t")) && !QFileInfo::exists(a)) return true;
    return false;
}

}  // namespace

// A description that is there but cannot be read: the window cannot open, and says so rather than
// ending without a word or opening as if the file were missing.
bool TMainForm::ReadDescription(const char* name, std::vector<std::string>& lines) {
    try {
        lines = ReadDescriptionLines(folders_.exeFolder + name);
    } catch (const EContentTooLarge&) {
        openFailure_ = QStringLiteral("Описание окна %1 слишком велико (больше %2 МБ).")
                           .arg(QLatin1String(name))
                           .arg(kMaxWholeEntry >> 20);
        return false;
    } catch (const EContentError& e) {
        openFailure_ = QStringLiteral("Описание окна %1 не читается (%2).")
                           .arg(QLatin1String(name), QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

bool TMainForm::ReadStructAndHeader() {
    if (!ReadDescription("Struct.txt", structLines_)) return false;
    ParseInterfaceHeader(structLines_, folders_, catalogue_);
    return true;
}

TMainForm::TCreateResult TMainForm::FormCreate() {
    try {
        WorkOutFolders();
        exitButton_ = -1;
        secondaryMode_ = !startup_.arguments.isEmpty();
        if (AsksForThesaurus(startup_.arguments)) return EnterThesaurusMode();
        if (!startup_.arguments.isEmpty()) {
            EnterHelpWindowMode();
            return openFailure_.isEmpty() ? TCreateResult::Running : TCreateResult::CannotOpen;
        }

        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        background_ = QImage();

        if (!openFailure_.isEmpty()) return TCreateResult::CannotOpen;
        if (!ContentExists(folders_.exeFolder + "Struct.txt")) {
            std::error_code ec;
            openFailure_ = fs::is_directory(startup_.programFolder, ec)
                               ? QStringLiteral("В папке %1 нет книги: не найдено описание окна Struct.txt.")
                               : QStringLiteral("Папка книги %1 не найдена.");
            openFailure_ = openFailure_.arg(QString::fromStdString(startup_.programFolder.string()));
            return TCreateResult::CannotOpen;
        }
        if (!ReadStructAndHeader()) return TCreateResult::CannotOpen;
        bookTitle_ = FromCp1251(catalogue_.header.title);

        // The elements first, so that the first screen's background decodes while the lock is taken.
        ParseInterfaceElements(structLines_, folders_, catalogue_);
        DecodeBackgroundAhead();
        DrawFirstLooksAhead();
        if (!TakeTitleLock()) return TCreateResult::EndQuietly;
        // The help, picture and thesaurus copies this one starts end with it.
        NameThisCopyForItsChildren();

        if (catalogue_.screens.empty()) {
            openFailure_ = QStringLiteral("Описание окна Struct.txt не задаёт ни одного экрана.");
            return TCreateResult::CannotOpen;
        }
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) HideAllPopups();
        });
        CreateOptionsDialog();
        CreateThesaurusLookUp();
        CreateAboutBoxMaker();
        InstallCodecs();
        // Dropped files are taken by the keyboard-and-drop handling.
        setAcceptDrops(true);

        currentScreen_ = 0;
        BuildScreenSkin(true);
        RestoreSwitchStates();
        PaintRestLooks();
        created_ = true;

        // The reading screens' parts wait until the first screen has been painted.
        deferParts_ = latePartsWait && runMode_ == TRunMode::Main;
        CreateWidgetsAndPanes();
        deferParts_ = false;
        CreatePiston();
        RegisterRunFonts();

        startupFlag_ = true;
        RunStartupSwitchCommands();
        startupFlag_ = false;

        EnableOptionsBoxes();
        if (catalogue_.header.bgsounddef.empty()) options_.bgSound = false;

        RegisterOnBus();

        if (NamesSomething(catalogue_.header.rolic) && options_.clip && StartStartClip()) return TCreateResult::Running;
        StartRoutine();
        return TCreateResult::Running;
    } catch (...) {
        // An exception in start-up ends this handler quietly; the window stays as far as it got.
        return created_ ? TCreateResult::Running : TCreateResult::EndQuietly;
    }
}

bool TMainForm::TakeTitleLock() {
    lock_ = std::make_unique<SingleInstanceLock>(bookTitle_, services_.lockFolder);
    if (!lock_->TryAcquire()) {
        alreadyRunning_ = true;
        secondaryMode_ = true;
        return false;
    }
    // The platforms append a display name to every window's caption ("Настройки — title"): the
    // book's window carries the title itself and its dialogs their own captions alone.
    QApplication::setApplicationDisplayName(QStringLiteral(""));
    setWindowTitle(bookTitle_);
    ApplyHeader();
    return true;
}

void TMainForm::SetCatalogue(RCatalogue catalogue, RFolders folders) {
    catalogue_ = std::move(catalogue);
    folders_ = std::move(folders);
    bookTitle_ = FromCp1251(catalogue_.header.title);
    setWindowTitle(bookTitle_);
    ApplyHeader();
    currentScreen_ = 0;
    BuildScreenSkin(true);
    PaintRestLooks();
    created_ = true;
    CreateWidgetsAndPanes();
    FormPaint();
}

void TMainForm::ApplyHeader() {
    const RInterfaceHeader& h = catalogue_.header;
    for (const std::string& icon : h.icon) {
        try {
            const QImage img = ReadWindowIcon(folders_.exeFolder + icon);
            if (!img.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(img)));
        } catch (...) {
        }
    }
    if (h.vertexmain && !h.vertexmain->empty()) {
        QPolygon poly;
        for (const RPoint& p : *h.vertexmain) poly << QPoint(p.x, p.y);
        outline_ = QRegion(poly, Qt::WindingFill);
        ApplyWindowRegion(outline_);
    }
}

void TMainForm::RestoreSwitchStates() {
    for (std::size_t s = 0; s < catalogue_.screens.size(); ++s) {
        for (std::size_t i = 0; i < catalogue_.screens[s].switchOnes.size(); ++i) {
            RSwthOne& sw = catalogue_.screens[s].switchOnes[i];
            sw.pointerOver = false;
            if (sw.store && settings_)
                if (auto v = settings_->ReadBool(QStringLiteral("SwOne%1%2").arg(s).arg(i))) sw.state = *v;
        }
    }
    for (std::size_t s = 0; s < catalogue_.screens.size(); ++s) {
        for (std::size_t i = 0; i < catalogue_.screens[s].switchGroups.size(); ++i) {
            RSwthGrp& sw = catalogue_.screens[s].switchGroups[i];
            sw.pointerOver = false;
            if (sw.store && settings_)
                if (auto v = settings_->ReadBool(QStringLiteral("SwGrp%1%2").arg(s).arg(i))) sw.state = *v;
        }
    }
}

void TMainForm::SaveSwitchStates() {
    if (!settings_) return;
    for (std::size_t s = 0; s < catalogue_.screens.size(); ++s)
        for (std::size_t i = 0; i < catalogue_.screens[s].switchOnes.size(); ++i)
            if (catalogue_.screens[s].switchOnes[i].store)
                settings_->WriteBool(QStringLiteral("SwOne%1%2").arg(s).arg(i), catalogue_.screens[s].switchOnes[i].state);
    for (std::size_t s = 0; s < catalogue_.screens.size(); ++s)
        for (std::size_t i = 0; i < catalogue_.screens[s].switchGroups.size(); ++i)
            if (catalogue_.screens[s].switchGroups[i].store)
                settings_->WriteBool(QStringLiteral("SwGrp%1%2").arg(s).arg(i), catalogue_.screens[s].switchGroups[i].state);
}

void TMainForm::CreateWidgetsAndPanes() {
    CreateStatusLine();
    CreateFontInstaller();
    CreateMusicPlayer();
    // The background panel with its splitter, in the first splitter element's colour.
    QColor splitter(128, 141, 142);
    if (!catalogue_.splitters.empty()) {
        const TColor c = catalogue_.splitters.front().color;
        splitter = QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
    }
    if (!panelBkgrd_) panelBkgrd_ = new TPanelBkgrd(this, splitter);
    CreateTextMessages();
    startupFlag_ = true;
    CreateOrLater(OnFirstScreen(catalogue_.htmls), &TMainForm::CreateHtmlPanes);
    // The index readers' messages reach the reader whether or not the find fields are there yet.
    InstallIndexMessages();
    CreateOrLater(OnFirstScreen(catalogue_.findTxts), &TMainForm::CreateFindFields);
    CreateOrLater(OnFirstScreen(catalogue_.pathInputs), &TMainForm::CreatePathBoxes);
    CreateClipAreas();
    CreateOrLater(OnFirstScreen(catalogue_.images), &TMainForm::CreatePictureAreas);
    Install3DClip();
    startupFlag_ = false;
    CreateContextPopup();
    CreateOrLater(OnFirstScreen(catalogue_.trees), &TMainForm::CreateContentsTrees);
    CreateScaleBar();
    RegisterShellOwners();
}

void TMainForm::CreateOrLater(bool onFirstScreen, void (TMainForm::*make)()) {
    if (!deferParts_ || onFirstScreen) {
        (this->*make)();
        return;
    }
    RLatePart part{make, startupFlag_, {}};
    // Hidden marks keep the part's place among the children of the window and of the panel
    // behind the panes: what is made later still lies below what was made after it, and goes
    // before it when the window is freed.
    for (QWidget* parent : {static_cast<QWidget*>(this), static_cast<QWidget*>(panelBkgrd_)}) {
        if (!parent) continue;
        auto* mark = new QWidget(parent);
        mark->hide();
        part.marks.emplace_back(mark);
    }
    lateParts_.push_back(std::move(part));
}

void TMainForm::CreateLateParts() {
    if (lateParts_.empty()) return;
    std::vector<RLatePart> parts = std::move(lateParts_);
    lateParts_.clear();
    for (RLatePart& part : parts) {
        std::vector<std::pair<QWidget*, QObjectList>> before;
        for (const QPointer<QWidget>& mark : part.marks)
            if (mark && mark->parentWidget()) before.emplace_back(mark.data(), mark->parentWidget()->children());
        const bool flag = startupFlag_;
        startupFlag_ = part.startup;
        try {
            (this->*part.make)();
        } catch (...) {
            // a part that cannot be made stays missing, as it would have at start
        }
        startupFlag_ = flag;
        for (auto& [mark, old] : before) {
            QWidget* parent = mark->parentWidget();
            // What came after the mark goes after the new children again, in its order: widgets
            // to the top of the stack, other objects to the end of the list.
            for (qsizetype i = old.indexOf(mark) + 1; i < old.size(); ++i) {
                QObject* o = old[i];
                if (!parent->children().contains(o) || qobject_cast<QLayout*>(o)) continue;
                if (o->isWidgetType()) {
                    static_cast<QWidget*>(o)->raise();
                } else {
                    o->setParent(nullptr);
                    o->setParent(parent);
                }
            }
            delete mark;
        }
    }
}

void TMainForm::CreatePiston() {
    if (pistonLabel_) return;
    pistonLabel_ = new QLabel(this);
    pistonLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the skin below keeps the pointer
    pistonLabel_->move(583, 470);
    // Most books have none: asked first, so that no start throws (the first exception of a run
    // loads the unwinder's tables).
    if (!ContentExists(folders_.exeFolder + "piston.gif")) {
        pistonLabel_->show();
        return;
    }
    try {
        TComprStream s(folders_.exeFolder + "piston.gif");
        auto* buffer = new QBuffer(pistonLabel_);
        buffer->setData(QByteArray(s.Bytes().data(), static_cast<qsizetype>(s.Size())));
        buffer->open(QIODevice::ReadOnly);
        piston_ = new QMovie(buffer, QByteArray(), pistonLabel_);
        if (piston_->isValid()) {
            pistonLabel_->setMovie(piston_);
            piston_->jumpToFrame(0);
            pistonLabel_->resize(piston_->currentPixmap().size());
            piston_->start();
        }
    } catch (...) {
        // no animation: the control stays empty
    }
    pistonLabel_->show();
}

void TMainForm::RegisterRunFonts() {
    if (!services_.fonts) return;
    TDynamicStringArray masks{"*.ttf"};
    for (const std::string& f : ListFiles(folders_.exeFolder, masks, false, false)) {
        const auto native = bookpath::ToNative(f);
        if (!native) continue;
        const QString file = QString::fromStdString(native->string());
        try {
            if (services_.fonts->AddFontForRun(file)) runFonts_ << file;
        } catch (...) {
        }
    }
}

void TMainForm::RunStartupSwitchCommands() {
    if (catalogue_.screens.empty()) return;
    // Copies: a command may change the records.
    const TDynamicSwthOneArray ones = catalogue_.screens[0].switchOnes;
    for (std::size_t i = 0; i < ones.size(); ++i)
        ExecuteCommand(ones[i].state ? ones[i].godown : ones[i].goup, ones[i].wav, static_cast<int>(i), kKindSwitchOne, 1);
    const TDynamicSwthGrpArray groups = catalogue_.screens[0].switchGroups;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].state) ExecuteCommand(groups[i].go, groups[i].wav, static_cast<int>(i), kKindSwitchGroup, 1);
}

// ---- the other run modes (their windows are filled in by later parts) ----

void TMainForm::WatchStarter() {
    // As the closing sequence of the starting copy would close it.
    starterWatch_ = std::make_unique<TStarterWatch>([this] { close(); });
}

void TMainForm::RegisterOnBus() {
    // Other copies find this window by its caption and may ask it to close.
    if (!services_.bus) return;
    InstanceHandlers h;
    h.user = [this](quint32 code, qint64 param, const WindowHandle&) { UserMessage(code, param); };
    h.record = [this](const InstanceRecord& r, const WindowHandle& sender) { InstanceRecordReceived(r, sender); };
    h.close = [this] { close(); };
    services_.bus->RegisterWindow(this, std::move(h));
}

// ---- start routine, opening, closing ----

void TMainForm::StartRoutine() {
    options_.animation = false;  // for the rest of the run
    StartOpeningAnimation();
    if (options_.autoStartPlayer) {
        StartMusicPlayer();
    } else if (options_.bgSound) {
        SetBusyCursor(true);
        StartBackgroundMusic();
        SetBusyCursor(false);
    }
}

void TMainForm::StartOpeningAnimation() {
    ApplyWindowRegion(QRegion());
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    FormPaint();
    opening_.Start(width(), height());
    openingRunning_ = true;
    animTimer_->SetEnabled(false);
    animTimer_->SetInterval(1);
    animTimer_->SetEnabled(true);
}

void TMainForm::CloseOtherWindows() {
    InstanceBus* bus = services_.bus;
    if (!bus) return;
    auto closeOnce = [&](const char* caption) {
        if (auto w = bus->FindWindowByCaption(QString::fromUtf8(caption))) bus->SendClose(*w);
    };
    // As long as one is found, but a window that ignores the requests is asked a bounded number
    // of times, and one that does not answer (a hung copy) only once.
    auto closeAll = [&](const char* caption) {
        for (int asked = 0; asked < kMaxCloseRequests; ++asked) {
            auto w = bus->FindWindowByCaption(QString::fromUtf8(caption));
            if (!w || !bus->SendClose(*w)) break;
        }
    };
    closeOnce(kHelpCaption);
    closeOnce(kThesaurusCaption);
    closeAll(kDiagramCaption);
    for (const char* c : kHelpViewerCaptions) closeAll(c);
    if (IAboutBox* a = Owners().about) a->CloseAbout();
    if (ISkinnedDialog* d = Owners().dialog; d && d->IsDialogVisible()) d->CloseDialog();
    if (!secondaryMode_) closeAll(kPictureCaption);
}

void TMainForm::StartClosingSequence() {
    CloseOtherWindows();
    openingRunning_ = false;
    closing_ = true;
    closingRegions_.Start(width(), height());
    animTimer_->SetEnabled(false);
    animTimer_->SetInterval(2);
    animTimer_->SetEnabled(true);
}

void TMainForm::AnimationTick() {
    auto shaped = [this](const QRegion& r) { return outline_.isEmpty() ? r : r.intersected(outline_); };
    if (closing_) {
        if (auto r = closingRegions_.Next()) {
            ApplyWindowRegion(shaped(*r));
            return;
        }
        animTimer_->SetEnabled(false);
        ReleaseClips();
        EndApplication();
        return;
    }
    if (openingRunning_) {
        // What the region reveals is painted now (the window paints only its region while it opens).
        const QRegion before = region_;
        if (auto r = opening_.Next()) {
            ApplyWindowRegion(shaped(*r));
            update(region_ - before);
            return;
        }
        animTimer_->SetEnabled(false);
        openingRunning_ = false;
        // The whole window, in its outline: the last ellipse of a tall window does not cover it.
        if (outline_.isEmpty()) {
            region_ = QRegion(rect());
            clearMask();
        } else {
            ApplyWindowRegion(outline_);
        }
        update(QRegion(rect()) - before);
    }
}

void TMainForm::EndApplication() {
    if (appEnded_) return;
    appEnded_ = true;
    if (OnApplicationEnd) OnApplicationEnd();
}

void TMainForm::closeEvent(QCloseEvent* e) {
    try {
        FormClose(e);
    } catch (...) {
        e->ignore();
    }
}

void TMainForm::FormClose(QCloseEvent* e) {
    if (appEnded_) {
        e->accept();
        return;
    }
    if (runMode_ == TRunMode::Thesaurus || secondaryMode_) {
        // The window of a secondary copy closes at once, and with it the copy.
        e->accept();
        EndApplication();
        return;
    }
    e->ignore();
    // Refused while the window still opens (or already closes): the timer runs either way.
    if (!closing_ && !animTimer_->Enabled()) StartClosingSequence();
    ReleaseClips();
}

void TMainForm::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // Everything the close writes (switch states, pane fonts, favorites) reaches the file once.
    TSettingsBatch batch(settings_.get());
    if (services_.bus) services_.bus->UnregisterWindow(this);
    Owners().createAboutBox = nullptr;  // it makes children of this window
    if (exitButton_ >= 0 && services_.sound) {
        if (RScreen* scr = Screen(); scr && static_cast<std::size_t>(exitButton_) < scr->buttons.size())
            PlayButtonSound(*services_.sound, folders_.exeFolder, scr->buttons[static_cast<std::size_t>(exitButton_)].wav,
                            options_.wav, SoundWait::kYes);
    }
    if (options_.bgSound) StopBackgroundMusic(true);
    if (services_.fonts)
        for (const QString& f : runFonts_) {
            try {
                services_.fonts->RemoveFontForRun(f);
            } catch (...) {
            }
        }
    runFonts_.clear();
    // The pane writes its font settings as it goes. Players and the archive library are freed
    // here once they exist.
    popups_.reset();  // saves the favorites
    htmlPane_.reset();
    if (clipTimer_) clipTimer_->stop();
    ReleaseStatusWidgets();
    if (created_ && !secondaryMode_ && runMode_ == TRunMode::Main) SaveSwitchStates();
    btnPics_.clear();
    swthOnePics_.clear();
    swthGrpPics_.clear();
    background_ = QImage();
}

}  // namespace eb
