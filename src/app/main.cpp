// ebook-shell: the run-time shell of an electronic book.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/fonts.h"
#include "platform/local_instance_bus.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "platform/system_shell.h"
#include "shell/MainForm.h"
#include "store/stream.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    TGlobalExHandler app(argc, argv);
    app.setOrganizationName(QStringLiteral("Quillstone"));
    app.setQuitOnLastWindowClosed(false);  // the closing sequence ends the application

    QStringList args = app.arguments();
    args.removeFirst();
    const QString book = eb::TakeBookOption(args);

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
    bus.Start();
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
        if (form.FormCreate() == eb::TMainForm::TCreateResult::Running) {
            if (!form.SecondaryMode() && eb::ContentExists(form.Folders().exeFolder + "Dialog.txt"))
                form.CreateSkinnedDialog();
            rc = app.exec();
        }
    }
    eb::SetCurrentInstanceBus(nullptr);
    return rc;
}
