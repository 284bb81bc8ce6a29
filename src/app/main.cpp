// ebook-shell: the run-time shell of an electronic book.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <string>
#include <string_view>

#include "platform/book_locale.h"
#include "platform/edit_keys.h"
#include "platform/fonts.h"
#include "platform/warm_up.h"
#include "platform/x11_colormap.h"
#include "platform/local_instance_bus.h"
#include "platform/local_time.h"
#include "platform/quiet_output.h"
#include "platform/runtime_folder.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/system_shell.h"
#include "shell/MainForm.h"
#include "store/stream.h"

#ifndef EB_VERSION
#define EB_VERSION "0"
#endif

namespace {

const char kUsage[] =
    "usage: ebook-shell [--book <folder>] [--verbose] [file] [/h] [/t]\n"
    "\n"
    "Opens an electronic book: the folder that holds its Struct.txt and interface.dat (normally\n"
    "run/), or the book's root folder that holds run/.\n"
    "\n"
    "  --book <folder>  the book to open; without it, the book in the program's own folder\n"
    "                   (a book folder, or the interface.dat or Struct.txt of one, may also be\n"
    "                   given as the only argument)\n"
    "  --verbose        say on stderr why a picture, page or sound of the book did not load\n"
    "                   (the same as EB_VERBOSE=1 in the environment)\n"
    "  file             a picture to show in a picture window, or a page with /h for a help window\n"
    "  /h               the help window\n"
    "  /t               the thesaurus window\n"
    "  --help           this text\n"
    "  --version        the program's version\n";

// Drops every exception that reaches the event loop, without a message.
class TGlobalExHandler : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            return false;
        }
    }
};

bool HasArg(int argc, char** argv, std::string_view name) {
    for (int i = 1; i < argc; ++i)
        if (name == argv[i]) return true;
    return false;
}

const char kQtValueOptions[] = " platform platformpluginpath platformtheme plugin qwindowgeometry qwindowicon "
                               "qwindowtitle session display geometry style stylesheet ";
const char kQtOptions[] = " platform platformpluginpath platformtheme plugin qwindowgeometry qwindowicon "
                          "qwindowtitle session display geometry style stylesheet reverse widgetcount nograb dograb "
                          "sync ";

// What is wrong with the command line, or empty. Options are the ones the usage lists; anything
// else beginning with "-" is a mistyped option, not a picture to show, unless a file of that name
// exists. Files, "/h", "/t" and the joined forms the copies are started with pass unchanged.
std::string ArgumentError(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--book") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return "--book needs the book's folder";
            ++i;
            continue;
        }
        if (a.starts_with("--book=")) {
            if (a.size() == 7) return "--book needs the book's folder";
            continue;
        }
        if (a == "--verbose" || !a.starts_with('-') || a == "-") continue;
        // Qt's own options, which the application object takes.
        if (std::string_view(kQtOptions).find(" " + std::string(a.substr(1)) + " ") != std::string_view::npos) {
            if (std::string_view(kQtValueOptions).find(" " + std::string(a.substr(1)) + " ") != std::string_view::npos) ++i;
            continue;
        }
        if (QFileInfo::exists(QFile::decodeName(argv[i]))) continue;
        return "unknown option " + std::string(a);
    }
    return {};
}

// Qt aborts with an unhelpful text when the platform it is asked for has no display.
bool DisplayMissing() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool wantsX = platform.isEmpty() || platform.startsWith("xcb");
    const bool wantsWayland = platform.startsWith("wayland");
    if (wantsX && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;
    if (wantsWayland && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;
    return false;
}

// A book folder, or the interface.dat or Struct.txt of one, given as the only argument (a file
// manager opening a book) stands for --book.
QString BookFromOpenedFile(QStringList& args) {
    if (args.size() != 1) return {};
    const QFileInfo info(args.front());
    if (!info.exists()) return {};
    QString folder;
    if (info.isDir()) {
        folder = info.absoluteFilePath();
    } else {
        const QString name = info.fileName().toLower();
        if (name != QLatin1String("interface.dat") && name != QLatin1String("struct.txt")) return {};
        folder = info.absolutePath();
    }
    args.clear();
    return folder;
}

// Whether a message box would reach anyone: the offscreen and minimal platforms (tests, scripts)
// have nobody to close it.
bool ShowsWindows() {
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures, composed screens and page bands are large blocks dropped when a screen or page
    // changes. A fixed threshold keeps them in blocks of their own that go back to the system when
    // freed; glibc would otherwise raise it after the first such free and let them fragment the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Nearly all allocation is on the GUI thread; the dozen threads of Qt, PulseAudio and the
    // warm-up would each get an arena of their own, with pages that stay resident for a few
    // small blocks.
    mallopt(M_ARENA_MAX, 2);
    // Before any thread: the environment changes.
    eb::PinLocalTimeZone();
    if (HasArg(argc, argv, "--help") || HasArg(argc, argv, "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (HasArg(argc, argv, "--version")) {
        std::printf("ebook-shell %s\n", EB_VERSION);
        return 0;
    }
    if (const std::string error = ArgumentError(argc, argv); !error.empty()) {
        std::fprintf(stderr, "ebook-shell: %s\n%.*s(ebook-shell --help lists the options)\n", error.c_str(),
                     static_cast<int>(std::strchr(kUsage, '\n') - kUsage + 1), kUsage);
        return 2;
    }
    const bool verbose = HasArg(argc, argv, "--verbose") || qEnvironmentVariableIntValue("EB_VERBOSE") != 0;
    if (DisplayMissing()) {
        std::fputs("ebook-shell: нет экрана, на котором открыть окно книги (задайте DISPLAY или запустите "
                   "книгу под xvfb-run)\n",
                   stderr);
        return 2;
    }
    // Qt complains on the terminal when the runtime folder is missing; ours is private and checked.
    QString runtimeError;
    const QString runtime = eb::PrivateRuntimeFolder(&runtimeError);
    if (runtime.isEmpty()) {
        std::fprintf(stderr, "ebook-shell: no private runtime folder (%s)\n", runtimeError.toLocal8Bit().constData());
        // A reader who started the book from a desktop sees no terminal.
        TGlobalExHandler app(argc, argv);
        if (ShowsWindows())
            QMessageBox::critical(nullptr, QStringLiteral("Книга не открывается"),
                                  QStringLiteral("Нет личной папки для служебных файлов программы (%1).").arg(runtimeError));
        return 2;
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    eb::QuietPlatformOutput(verbose);
    // After the last change to the environment: the loader's thread reads it.
    const eb::FontConfigurationLoader fontConfiguration;

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    TGlobalExHandler app(argc, argv);
    eb::UseDefaultColormapForWindows(app);
    // Text fields copy, paste, cut and undo under a layout without Latin letters as well.
    eb::LayoutFreeEditKeys editKeys;
    app.installEventFilter(&editKeys);
    // Font database and session bus made ready while the book's window is built.
    eb::StartupWarmer warmer(&fontConfiguration);
    app.setOrganizationName(QStringLiteral("Quillstone"));
    app.setApplicationVersion(QStringLiteral(EB_VERSION));
    app.setQuitOnLastWindowClosed(false);  // the closing sequence ends the application
    if (verbose) QLoggingCategory::setFilterRules(QStringLiteral("eb.*.debug=true"));
    eb::UseBookLanguage(app);  // every book speaks Russian, Qt's own dialogs too

    QStringList args = app.arguments();
    args.removeFirst();
    args.removeAll(QStringLiteral("--verbose"));
    QString book = eb::TakeBookOption(args);
    if (book.isEmpty()) book = BookFromOpenedFile(args);

    eb::RStartup startup;
    startup.arguments = args;
    if (!book.isEmpty()) {
        startup.programFolder = eb::ProgramFolderForBook(QDir(book).absolutePath().toStdString());
        // Every copy this program starts runs the same book.
        eb::SetSelfArguments({QStringLiteral("--book"), QString::fromStdString(startup.programFolder.string())});
    } else {
        startup.programFolder = QCoreApplication::applicationDirPath().toStdString();
    }

    eb::LocalInstanceBus bus;
    if (!bus.Start())
        std::fprintf(stderr, "ebook-shell: no endpoint for the program's copies in %s: help, picture and thesaurus windows "
                             "will not find each other\n", bus.Folder().toLocal8Bit().constData());
    eb::SetCurrentInstanceBus(&bus);
    eb::QtSoundPlayer sound;
    eb::QtFontService fonts;
    eb::QtSystemShell shell;

    eb::RShellServices services;
    services.settings = [](const QString& title) -> std::unique_ptr<eb::SettingsStore> {
        return std::make_unique<eb::QtSettingsStore>(title);
    };
    services.bus = &bus;
    services.sound = &sound;
    services.fonts = &fonts;
    services.shell = &shell;

    int rc = 0;
    {
        // Hidden until its opening animation shows it.
        eb::TMainForm form(startup, services);
        switch (form.FormCreate()) {
            case eb::TMainForm::TCreateResult::Running:
                if (!form.SecondaryMode() && eb::ContentExists(form.Folders().exeFolder + "Dialog.txt"))
                    form.CreateSkinnedDialog();
                rc = app.exec();
                break;
            case eb::TMainForm::TCreateResult::CannotOpen: {
                const QString why = form.OpenFailure();
                std::fprintf(stderr, "ebook-shell: %s\n", why.toLocal8Bit().constData());
                // A reader who started the book from a desktop sees no terminal.
                if (ShowsWindows())
                    QMessageBox::critical(nullptr, QStringLiteral("Книга не открывается"), why);
                rc = 1;
                break;
            }
            case eb::TMainForm::TCreateResult::EndQuietly:
                break;
        }
    }
    eb::SetCurrentInstanceBus(nullptr);
    return rc;
}
