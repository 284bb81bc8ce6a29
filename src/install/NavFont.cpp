#include "install/NavFont.h"

#include "describe/values.h"
#include "platform/busy.h"
#include "platform/fonts.h"
#include "platform/qtext.h"
#include "skin/StatusWidgets.h"
#include "owners/Owners.h"
#include "store/bookpath.h"

namespace eb {

TNavFont::TNavFont(FontService* fonts, QObject* parent) : QObject(parent), fonts_(fonts) {
    Owners().fontInstaller = this;
}

TNavFont::~TNavFont() {
    if (Owners().fontInstaller == this) Owners().fontInstaller = nullptr;
}

void TNavFont::SetFontFolder(const std::string& file) {
    const auto sep = file.find_last_of("\\/");
    folder_ = sep == std::string::npos ? std::string() : file.substr(0, sep + 1);
}

void TNavFont::InstallFonts() {
    if (!fonts_ || IsBusy()) return;
    SetBusyCursor(true);
    int installed = 0, failed = 0;
    bool diskFull = false;
    try {
        TDynamicStringArray masks{"*.ttf"};
        const TDynamicStringArray found = folder_.empty() ? TDynamicStringArray{} : ListFiles(folder_, masks, false, false);
        for (const std::string& f : found) {
            const auto native = bookpath::ToNative(f);
            if (!native) continue;
            // The copy is registered with this program (Qt's font database tells the pages'
            // engine, which reads the font list again); other programs are not told: fontconfig
            // finds new files in the user's font folder on its own at their next rescan.
            // A full disk ends the copying; the fonts copied so far stay installed.
            const FontInstall r = fonts_->InstallFont(QString::fromStdString(native->string()));
            if (r == FontInstall::kDiskFull) {
                diskFull = true;
                break;
            }
            if (r == FontInstall::kFailed) ++failed;
            else ++installed;
        }
    } catch (...) {
    }
    SetBusyCursor(false);
    // The reader is told what came of the press.
    QString said;
    if (diskFull) said = QStringLiteral("Нет места для шрифтов");
    else if (failed > 0) said = QStringLiteral("Не установлено шрифтов: %1").arg(failed);
    else if (installed > 0) said = QStringLiteral("Установлено шрифтов: %1").arg(installed);
    else said = QStringLiteral("Шрифтов для установки нет");
    if (TStatusLine* s = Owners().statusLine) s->ShowStatus(said);
}

}  // namespace eb
