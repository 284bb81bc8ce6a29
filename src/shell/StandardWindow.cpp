// The plain standard layout of the main window: a framed, sizeable window with a toolbar and the
// HTML pane taking the room below it. The book shell switches into it ("standartwin") and back
// ("Свернуть"); help and picture windows live in it from start to end.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "content/pane/HtmlFrame.h"
#include "html/frameviewer.h"
#include "owners/Owners.h"
#include "platform/qimage_bytes.h"
#include "platform/qtext.h"
#include "shell/MainForm.h"
#include "skin/DockLayout.h"
#include "store/bookpath.h"
#include "store/text1251.h"

namespace eb {

namespace {

// Items in each history menu. CreateStandardParts makes exactly this many and
// RefreshStandardControls indexes the menus by it, so both must use the same count.
constexpr int kHistoryItems = 7;
// Longest menu caption in characters; title and file name are cut to it singly and again once
// joined.
constexpr int kCaptionCut = 80;
const char* const kPictureCaption = "Увеличенная картинка";
const char* const kHelpCaption = "Помощь";

// Only the last path part counts, without its "#" anchor and in lower case: "Pics\Scheme.BMP#a"
// gives "scheme.bmp" and matches.
bool IsSchemePicture(const QString& file) {
    QString name = file;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('#'), 0, 0).toLower();
    return name == QLatin1String("scheme.bmp") || name == QLatin1String("scheme_lux.bmp");
}

bool IsPictureFile(const QString& file) {
    const QString lower = file.toLower();
    for (const char* ext : {".bmp", ".gif", ".jpg", ".jpeg"})
        if (lower.endsWith(QLatin1String(ext))) return true;
    return false;
}

// The file as the reader's system names it: a book path ("d:\\run\\...") means nothing outside
// the program.
QString ReaderPath(const std::string& file) {
    const std::string::size_type hash = file.find('#');
    const std::string path = file.substr(0, hash);
    if (const auto native = bookpath::ToNative(path))
        return QString::fromStdString(native->string()) + FromCp1251(hash == std::string::npos ? "" : file.substr(hash));
    return FromCp1251(file);
}

QString FileNameOf(const QString& path) {
    const QString plain = path.left(path.indexOf(u'#'));
    return plain.mid(std::max(plain.lastIndexOf(u'/'), plain.lastIndexOf(u'\\')) + 1);
}

}  // namespace

// What the layout is made of: created on the first entry and then only shown or hidden.
struct RStandardParts {
    QToolBar* toolbar = nullptr;
    QStatusBar* status = nullptr;
    QMenu* back = nullptr;
    QMenu* forward = nullptr;
    QAction* backButton = nullptr;
    QAction* forwardButton = nullptr;
    QAction* divider = nullptr;
    QAction* print = nullptr;
    QAction* collapse = nullptr;
    QRegion savedRegion;
    QRect savedPanel;
    bool paneAligned = false;  // the pane filled its panel beside the tree column
    // True only between entering and leaving. The parts themselves outlive it, so test this and
    // not the mere existence of the struct.
    bool active = false;
};

// The owners the main window serves itself: the standard layout and the help key.
class TShellOwners : public IStandardWindow, public IHelpKey {
public:
    explicit TShellOwners(TMainForm& form) : form_(form) {
        Owners().standardWindow = this;
        Owners().help = this;
    }
    ~TShellOwners() override {
        // A slot that someone else has taken over in the meantime is left alone.
        if (Owners().standardWindow == this) Owners().standardWindow = nullptr;
        if (Owners().help == this) Owners().help = nullptr;
    }
    void EnterStandardWindow() override { form_.EnterStandardWindow(); }
    void RefreshHistoryControls() override { form_.RefreshStandardControls(); }
    // True from the first entry on, even while the bar is hidden or the window is back on its
    // skin.
    bool HasStatusBar() const override { return form_.StandardStatusBar() != nullptr; }
    void SetStatusBarText(const QString& text) override {
        if (QStatusBar* s = form_.StandardStatusBar()) s->showMessage(text);
    }
    // Takes the same way as a real F1 press in the window, so both give the same help.
    void HelpKeyPressed() override { form_.FormKeyDown(&form_, Qt::Key_F1, Qt::NoModifier); }
    void PreviewHelpKeyPressed() override { form_.ShowHelpTopic(QStringLiteral("Topic18")); }

private:
    TMainForm& form_;
};

// The deleters are defined here because both types are complete only in this file; the smart
// pointers that use them can then live in a class that merely names the types.
void TMainForm::TPartsDeleter::operator()(RStandardParts* p) const { delete p; }
void TMainForm::TPartsDeleter::operator()(TShellOwners* p) const { delete p; }

void TMainForm::RegisterShellOwners() {
    // Done before the guard, so a repeated call can still fill an empty help file name, while a
    // name already set is kept.
    if (helpFile_.empty()) helpFile_ = catalogue_.header.helpwinFn;
    if (shellOwners_) return;
    shellOwners_.reset(new TShellOwners(*this));
    // Installed on the application, so the window's filter sees the events of all its widgets. The
    // guard above keeps this to one installation.
    qApp->installEventFilter(this);
}

bool TMainForm::InStandardLayout() const { return standard_ && standard_->active; }
QToolBar* TMainForm::StandardToolBar() const { return standard_ ? standard_->toolbar : nullptr; }
QStatusBar* TMainForm::StandardStatusBar() const { return standard_ ? standard_->status : nullptr; }
QMenu* TMainForm::BackMenu() const { return standard_ ? standard_->back : nullptr; }
QMenu* TMainForm::ForwardMenu() const { return standard_ ? standard_->forward : nullptr; }

// The client area less the bars that are not hidden. In a window 480 high, a toolbar of 30 ends at
// row 29, so the room starts at 30; a status bar starting at 460 makes it end at 459. The bars
// must have their geometry before this is asked.
QRect TMainForm::StandardRoom() const {
    QRect room = rect();
    if (!standard_) return room;
    // isHidden tells whether the bar itself was hidden, so the answer is also right while the
    // window is not on screen yet.
    if (standard_->toolbar && !standard_->toolbar->isHidden()) room.setTop(standard_->toolbar->geometry().bottom() + 1);
    if (standard_->status && !standard_->status->isHidden()) room.setBottom(standard_->status->geometry().top() - 1);
    return room;
}

void TMainForm::CreateStandardParts() {
    standard_.reset(new RStandardParts);
    RStandardParts& s = *standard_;
    auto historyMenu = [this](const QString& name) {
        auto* m = new QMenu(name, this);
        for (int i = 0; i < kHistoryItems; ++i) {
            QAction* a = m->addAction(QString());
            a->setVisible(false);
            connect(a, &QAction::triggered, this, [this, a] {
                if (htmlPane_) htmlPane_->GoToHistoryIndex(a->data().toInt());
            });
        }
        return m;
    };
    s.back = historyMenu(QStringLiteral("Назад"));
    s.forward = historyMenu(QStringLiteral("Вперед"));

    s.toolbar = new QToolBar(this);
    s.toolbar->setObjectName(QStringLiteral("StandardToolBar"));
    s.toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    s.toolbar->setIconSize(QSize(20, 20));
    s.toolbar->setMovable(false);
    s.toolbar->setAutoFillBackground(true);  // the skin's face lies below it
    // A press between its buttons is the tool bar's, never a drag of the window below it.
    s.toolbar->setAttribute(Qt::WA_NoMousePropagation);
    auto button = [&](const QString& text, QStyle::StandardPixmap icon, const QString& hint) {
        QAction* a = s.toolbar->addAction(style()->standardIcon(icon), text);
        a->setToolTip(hint);
        return a;
    };
    auto historyStep = [this](bool forward) {
        RScreen* scr = Screen();
        if (!htmlPane_ || !scr) return;
        if (forward) htmlPane_->GoForward(scr->switchOnes, scr->switchGroups);
        else htmlPane_->GoBack(scr->switchOnes, scr->switchGroups);
    };
    s.backButton = button(QStringLiteral("Назад"), QStyle::SP_ArrowBack, QStringLiteral("Перемещение назад на одну ссылку"));
    s.backButton->setMenu(s.back);
    connect(s.backButton, &QAction::triggered, this, [historyStep] { historyStep(false); });
    s.forwardButton = button(QStringLiteral("Вперед"), QStyle::SP_ArrowForward, QStringLiteral("Перемещение вперед на одну ссылку"));
    s.forwardButton->setMenu(s.forward);
    connect(s.forwardButton, &QAction::triggered, this, [historyStep] { historyStep(true); });
    for (QAction* a : {s.backButton, s.forwardButton})
        if (auto* b = qobject_cast<QToolButton*>(s.toolbar->widgetForAction(a))) b->setPopupMode(QToolButton::MenuButtonPopup);
    s.divider = s.toolbar->addSeparator();
    s.print = button(QStringLiteral("Печать"), QStyle::SP_FileDialogDetailedView, QStringLiteral("Напечатать текущий файл"));
    connect(s.print, &QAction::triggered, this, [this] {
        if (htmlPane_) htmlPane_->PrintPage(std::string());
    });
    s.collapse = button(QStringLiteral("Свернуть"), QStyle::SP_TitleBarNormalButton, QStringLiteral("Вернуться к красивому окошку"));
    connect(s.collapse, &QAction::triggered, this, [this] { LeaveStandardWindow(); });

    s.status = new QStatusBar(this);
    s.status->setObjectName(QStringLiteral("StandardStatusBar"));
    s.status->setSizeGripEnabled(false);
    s.status->setAutoFillBackground(true);
    s.status->setAttribute(Qt::WA_NoMousePropagation);
}

// Puts the bars at the edges first, then fits the pane between them, since StandardRoom reads the
// bars' geometry. Does nothing on the skin, so resizeEvent can call it for every change of size.
void TMainForm::PlaceStandardPane() {
    if (!InStandardLayout()) return;
    RStandardParts& s = *standard_;
    const int barHeight = s.toolbar->isHidden() ? 0 : s.toolbar->sizeHint().height();
    s.toolbar->setGeometry(0, 0, width(), barHeight);
    const int statusHeight = s.status->sizeHint().height();
    s.status->setGeometry(0, height() - statusHeight, width(), statusHeight);
    s.toolbar->raise();
    html::TFrameViewer* v = htmlPane_ ? htmlPane_->CurrentViewer() : nullptr;
    if (!v) return;
    // The widget to move is the viewer itself if it sits directly on the window, otherwise its
    // parent. If that parent is not a direct child of the window, its coordinates are not the
    // window's and it is left where it is.
    QWidget* holder = v->parentWidget() == this ? static_cast<QWidget*>(v) : v->parentWidget();
    if (!holder || holder->parentWidget() != this) return;
    holder->setGeometry(StandardRoom());
    holder->raise();
}

// Puts the pane back into its room after something else has moved it; other widgets are ignored.
// The layout is not tested here, so the caller must know that it is active.
void TMainForm::KeepStandardRoom(QObject* moved) {
    html::TFrameViewer* v = htmlPane_ ? htmlPane_->CurrentViewer() : nullptr;
    if (!v) return;
    QWidget* holder = v->parentWidget() == this ? static_cast<QWidget*>(v) : v->parentWidget();
    if (moved != holder || holder->parentWidget() != this) return;
    const QRect room = StandardRoom();
    // The comparison stops a loop: if setting the geometry leads back here, the rectangles already
    // match.
    if (holder->geometry() != room) holder->setGeometry(room);
}

void TMainForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PlaceStandardPane();
}

void TMainForm::EnterStandardWindow() {
    ROwners& o = Owners();
    if (o.pageSearch) o.pageSearch->HideFields(true);
    if (o.extractor) o.extractor->HidePathBoxes(true);
    const bool first = !standard_;
    if (first) CreateStandardParts();
    RStandardParts& s = *standard_;
    if (s.active) return;
    s.savedRegion = region_;
    s.savedPanel = panelBkgrd_ ? panelBkgrd_->geometry() : QRect();
    html::TFrameViewer* viewer = htmlPane_ ? htmlPane_->CurrentViewer() : nullptr;
    s.paneAligned = viewer && DockOf(viewer) == TDock::Fill;
    s.active = true;

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(pal);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    const bool wasVisible = isVisible();
    // The skin's size is fixed; this layout is sized by the reader and the window manager. Lifted
    // before the frame changes, so that the window manager meets the new window sizeable.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowFlags(Qt::Window);
    region_ = QRegion();
    clearMask();
    setAcceptDrops(true);

    s.toolbar->show();
    s.backButton->setVisible(false);
    s.forwardButton->setVisible(false);
    s.divider->setVisible(false);
    s.collapse->setVisible(!secondaryMode_);
    s.status->hide();

    RefreshStandardControls();
    if (htmlPane_) htmlPane_->FillPanel();

    // The size follows the file shown: a picture fits its window, the schemes a fixed size. The
    // room a picture window adds to its picture is what its parts take: the tool bar above the
    // pane (the frame around it is the window manager's), so that no band shows beside or below it.
    if (IsSchemePicture(shownFile_)) {
        resize(780, 550);
    } else if (IsPictureFile(shownFile_)) {
        QImage picture;
        try {
            picture = ReadContentImage(ToCp1251(shownFile_));
        } catch (...) {
        }
        if (!picture.isNull()) resize(picture.width(), picture.height() + s.toolbar->sizeHint().height());
    } else if (runMode_ == TRunMode::HelpWindow) {
        resize(640, 480);
    }
    QPoint at(40, 30);
    if (QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect work = scr->availableGeometry();
        if (at.x() + width() > work.width()) at.setX(0);
        if (at.y() + height() > work.height()) at.setY(0);
    }
    move(at);
    PlaceStandardPane();
    if (secondaryMode_ || !wasVisible) show();
    else showMaximized();
    // The native window may outlive the flags change and keep its shape through an empty mask:
    // a mask larger than any screen leaves the whole window.
    setMask(QRegion(0, 0, 1 << 15, 1 << 15));
    PlaceStandardPane();
}

void TMainForm::LeaveStandardWindow() {
    if (!InStandardLayout()) return;
    RStandardParts& s = *standard_;
    s.active = false;
    s.toolbar->hide();
    s.status->hide();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    showNormal();
    if (!background_.isNull()) setFixedSize(background_.size());
    if (panelBkgrd_ && s.savedPanel.isValid()) panelBkgrd_->setGeometry(s.savedPanel);
    if (s.savedRegion.isEmpty()) {
        region_ = QRegion();
        clearMask();
    } else {
        ApplyWindowRegion(s.savedRegion);
    }
    if (htmlPane_) {
        htmlPane_->RestorePaneBounds();
        // Beside the tree column the pane takes the room the column leaves, as it did before.
        if (s.paneAligned) htmlPane_->FillPanel();
    }
    ROwners& o = Owners();
    if (o.pageSearch) o.pageSearch->HideFields(false);
    if (o.extractor) o.extractor->HidePathBoxes(false);
    setAcceptDrops(true);
    show();
    FormPaint();
    update();
}

void TMainForm::RefreshStandardControls() {
    if (!standard_) return;
    RStandardParts& s = *standard_;
    html::TFrameViewer* v = htmlPane_ ? htmlPane_->CurrentViewer() : nullptr;
    const QList<QAction*> back = s.back->actions();
    const QList<QAction*> forward = s.forward->actions();
    if (!v) {
        s.backButton->setEnabled(false);
        s.forwardButton->setEnabled(false);
        for (QAction* a : back + forward) a->setVisible(false);
        return;
    }
    const std::vector<std::string> history = htmlPane_->CurrentHistory();
    const QStringList titles = htmlPane_->CurrentTitles();
    const int current = htmlPane_->CurrentHistoryIndex();
    const int count = static_cast<int>(history.size());
    s.backButton->setEnabled(current + 1 < count);
    s.forwardButton->setEnabled(current > 0);
    auto entryCaption = [&](int i) {
        const QString file = ReaderPath(history[static_cast<std::size_t>(i)]).left(kCaptionCut);
        const QString title = i < titles.size() ? titles[i].left(kCaptionCut) : QString();
        return (title.isEmpty() ? file : title + QStringLiteral("--") + file).left(kCaptionCut);
    };
    // Older entries, nearest first, from the first item.
    for (int k = 0; k < kHistoryItems; ++k) {
        const int i = current + 1 + k;
        QAction* a = back[k];
        a->setVisible(i < count);
        if (i < count) {
            a->setData(i);
            a->setText(entryCaption(i));
        }
    }
    // Newer entries, nearest first, in the last items.
    const int newer = std::min(kHistoryItems, std::max(current, 0));
    for (int k = 0; k < kHistoryItems; ++k) {
        const int n = k - (kHistoryItems - newer);  // 0 = the nearest newer entry
        QAction* a = forward[k];
        a->setVisible(n >= 0);
        if (n >= 0) {
            const int i = current - 1 - n;
            a->setData(i);
            a->setText(entryCaption(i));
        }
    }
    QString caption = htmlPane_->CurrentTitle();
    if (!htmlPane_->IsArchiveListing())
        caption += QStringLiteral("    ") + ReaderPath(htmlPane_->CurrentFile()).left(kCaptionCut);
    caption = caption.trimmed();
    // The caption of the page is the application's title in a copy; the windows keep the
    // captions others find them by: the picture window, the help window and the book's window.
    if (secondaryMode_) QApplication::setApplicationDisplayName(caption);
    if (runMode_ == TRunMode::HelpWindow) {
        const QString own = QString::fromUtf8(helpFlag_ ? kHelpCaption : kPictureCaption);
        if (!helpFlag_) {
            QApplication::setApplicationDisplayName(own);
        } else {
            // The window's caption reads «Помощь — <the page>»: the page by its title (by its file's
            // name when it has none), never by a path.
            QString page = htmlPane_->CurrentTitle().trimmed();
            if (page.isEmpty() && !htmlPane_->IsArchiveListing())
                page = FileNameOf(ReaderPath(htmlPane_->CurrentFile())).left(kCaptionCut);
            QApplication::setApplicationDisplayName(page);
        }
        setWindowTitle(own);
    }
}

}  // namespace eb
