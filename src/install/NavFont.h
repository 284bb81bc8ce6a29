#pragma once
// Fonts shipped with the pages: "installfonts" copies the "*.ttf" files of the folder of the page
// last shown into the user's font folder and makes them usable at once. Registers as
// Owners().fontInstaller.
#include <QObject>
#include <string>

#include "owners/Owners.h"

namespace eb {

class FontService;

class TNavFont : public QObject, public IFontInstaller {
    Q_OBJECT
public:
    TNavFont(FontService* fonts, QObject* parent = nullptr);
    ~TNavFont() override;

    void SetFontFolder(const std::string& file) override;
    void InstallFonts() override;
    // Windows-1251 path text with its trailing separator; empty until a page has loaded.
    const std::string& FontFolder() const { return folder_; }

private:
    FontService* fonts_;
    std::string folder_;
};

}  // namespace eb
