// Finds and loads the multimedia module: the one EB_MULTIMEDIA_MODULE names, else next to the
// executable (the build tree, a book's own program folder), then where the install puts it
// relative to the executable, then where this build made it (tests run from folders of their own).
#include "platform/multimedia_module.h"
#include "platform/quiet_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcModule, "eb.media", QtWarningMsg)

namespace eb {

namespace {

const MultimediaHost kHost{&QuietMediaFrameworkOutput};

QStringList Candidates() {
    // A module named by the environment is the only one tried (a packager's own layout, tests).
    if (const QString named = qEnvironmentVariable("EB_MULTIMEDIA_MODULE"); !named.isEmpty()) return {named};
    const QString name = QStringLiteral(EB_MULTIMEDIA_MODULE_NAME);
    QStringList paths;
    if (QCoreApplication::instance()) {
        const QDir exe(QCoreApplication::applicationDirPath());
        paths << exe.filePath(name) << QDir::cleanPath(exe.filePath(QStringLiteral(EB_MULTIMEDIA_INSTALL_REL "/") + name));
    }
    paths << QStringLiteral(EB_MULTIMEDIA_BUILD_PATH);
    paths.removeDuplicates();
    return paths;
}

const MultimediaModuleApi* Load() {
    QStringList tried;
    for (const QString& path : Candidates()) {
        if (!QFileInfo::exists(path)) {
            tried << path + QStringLiteral(" (not there)");
            continue;
        }
        QLibrary lib(path);
        lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        auto entry = reinterpret_cast<MultimediaModuleEntry>(lib.resolve(kMultimediaModuleEntry));
        if (!entry) {
            tried << path + QStringLiteral(" (") + lib.errorString() + QStringLiteral(")");
            continue;
        }
        const MultimediaModuleApi* api = entry(&kHost);
        if (!api || api->version != kMultimediaModuleVersion) {
            tried << path + QStringLiteral(" (of another build)");
            continue;
        }
        qCDebug(lcModule) << "multimedia module loaded from" << path;
        return api;  // never unloaded: what it made may outlive any owner of ours
    }
    qCDebug(lcModule).noquote() << "no multimedia module, sounds and clips will not play; tried:"
                                << tried.join(QStringLiteral("; "));
    return nullptr;
}

}  // namespace

const MultimediaModuleApi* MultimediaModule() {
    static const MultimediaModuleApi* const api = Load();
    return api;
}

}  // namespace eb
