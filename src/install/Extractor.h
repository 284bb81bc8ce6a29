#pragma once
// The archive owner of the main window: the listing and unpacking (TUnRar, made at the first
// archive opening of a run) and the destination path boxes. Registers as Owners().extractor.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "install/PathInputBox.h"
#include "install/UnRar.h"
#include "owners/Owners.h"

namespace eb {

class TExtractor : public QObject, public IExtractor, private TUnRarHost {
    Q_OBJECT
public:
    // currentScreen reads the window's current screen; privateFolder as for TUnRar; home: the
    // folder a drive-letter destination lies under (empty: the user's home folder).
    TExtractor(QWidget* window, const std::vector<RPathInput>& boxes, SettingsStore* settings,
               std::function<int()> currentScreen, const QString& privateFolder = {}, const QString& home = {});
    ~TExtractor() override;

    void ExtractArchive(bool askDestination, bool intoListingFolder) override;
    void ShowScreenPathBoxes() override;
    void UpdateListingFlag(const std::string& file) override;
    void OpenArchive(const std::string& archive, const std::string& page) override;
    bool HasPathBoxes() const override { return !boxes_.Empty(); }
    // The first box of the current screen as a native folder with a trailing "/" (Windows-1251
    // bytes); empty when the screen has none or its box is empty.
    std::string DestinationFolder() const override;
    void HidePathBoxes(bool hide) override;

    TPathBoxes& Boxes() { return boxes_; }
    TUnRar* UnRar() const { return unrar_.get(); }

private:
    QString NativeDestinationOfBox() const;
    bool PaneShowsListing() const override;
    void SetListingFlag(bool listing) override;
    void NavigateTo(const std::string& page) override;
    void Message(const std::string& text) override;
    void Unpacked(const QString& folder) override;

    QString home_;
    TPathBoxes boxes_;
    std::function<int()> currentScreen_;
    QString privateFolder_;
    std::unique_ptr<TUnRar> unrar_;
};

}  // namespace eb
