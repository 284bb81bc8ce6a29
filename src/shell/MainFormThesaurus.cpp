// The thesaurus window (a copy of the program started with "/t" and a page), the book's way to it,
// and the maker of the About box.
#include <QApplication>
#include <QLoggingCategory>

#include "content/pane/HtmlFrame.h"
#include "describe/about.h"
#include "describe/catalogue.h"
#include "describe/thesaurus.h"
#include "dialogs/AboutBox.h"
#include "platform/instance_bus.h"
#include "platform/qtext.h"
#include "shell/MainForm.h"
#include "shell/Thesaurus.h"
#include "store/stream.h"

namespace eb {

Q_LOGGING_CATEGORY(lcThesaurus, "eb.thesaurus", QtWarningMsg)

namespace {

std::vector<std::string> ReadLinesIfThere(const std::string& file) {
    if (!ContentExists(file)) return {};
    try {
        return ReadDescriptionLines(file);
    } catch (...) {
        return {};  // unreadable: built from no lines
    }
}

}  // namespace

TMainForm::TCreateResult TMainForm::EnterThesaurusMode() {
    runMode_ = TRunMode::Thesaurus;
    // The arguments are the page and "/t", as an argument of its own or " /t" inside one joined
    // command line.
    QStringList rest;
    bool taken = false;
    for (const QString& a : startup_.arguments) {
        if (!taken && a.trimmed() == QLatin1String("/t")) taken = true;
        else rest << a;
    }
    QString line = rest.join(QLatin1Char(' '));
    if (!taken)
        if (const qsizetype at = line.indexOf(QLatin1String(" /t")); at >= 0) line.remove(at, 3);
    line.remove(QLatin1Char('"'));
    const std::string page = ToCp1251(line.trimmed());

    // Without a description the window is built from no lines; a damaged book or a description
    // that cannot be read is said, as the book's own window says it.
    if (!openFailure_.isEmpty()) return TCreateResult::CannotOpen;
    std::vector<std::string> lines;
    if (ContentExists(folders_.exeFolder + "Tesaurus.txt") && !ReadDescription("Tesaurus.txt", lines))
        return TCreateResult::CannotOpen;
    catalogue_ = ParseThesaurus(lines, folders_, &page);
    if (catalogue_.screens.empty()) catalogue_.screens.resize(1);
    bookTitle_ = ThesaurusCaption();

    // One thesaurus window per user: a second copy ends before showing anything.
    if (!TakeTitleLock()) return TCreateResult::EndQuietly;
    WatchStarter();

    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAcceptDrops(true);
    currentScreen_ = 0;
    BuildScreenSkin(true);
    PaintRestLooks();
    created_ = true;
    CreateWidgetsAndPanes();
    CreateThesaurusLookUp();
    qCDebug(lcThesaurus) << "thesaurus window on" << FromCp1251(page);
    show();
    FormPaint();

    if (services_.bus) {
        InstanceHandlers h;
        h.user = [this](quint32 code, qint64 param, const WindowHandle&) { UserMessage(code, param); };
        h.close = [this] { close(); };
        // A page from the book's window: shown in the pane of the current screen.
        h.record = [this](const InstanceRecord& r, const WindowHandle&) {
            if (r.kind != InstanceRecord::kOpenPage || r.text[0].empty()) return;
            IHtmlPane* pane = Owners().htmlPane;
            if (!pane) return;
            for (const RHTML& html : catalogue_.htmls)
                if (html.screen == currentScreen_) {
                    qCDebug(lcThesaurus) << "thesaurus shows" << FromCp1251(r.text[0]);
                    pane->OpenPage(html.number, r.text[0]);
                    return;
                }
        };
        services_.bus->RegisterWindow(this, std::move(h));
    }
    return TCreateResult::Running;
}

void TMainForm::CreateThesaurusLookUp() {
    if (Owners().thesaurus) return;
    new TThesaurusLookUp(this, folders_.exeFolder, services_.bus, services_.shell);
    // The index's messages reach the reader through the handler the find fields' step installs.
}

void TMainForm::CreateAboutBoxMaker() {
    Owners().createAboutBox = [this]() -> IAboutBox* {
        RAboutBoxSetup s;
        s.exeFolder = folders_.exeFolder;
        s.about = ParseAbout(ReadLinesIfThere(folders_.exeFolder + "About.txt"), folders_);
        s.owner = this;
        s.sound = services_.sound;
        s.shell = services_.shell;
        // The options are read at each use, so a change in the options dialog applies at once.
        s.hintsOn = [this] { return options_.hint; };
        s.soundsOn = [this] { return options_.wav; };
        s.animationOn = [this] { return options_.animation; };
        return new TAboutBox(std::move(s));  // a window owned by this one; it registers itself
    };
}

}  // namespace eb
