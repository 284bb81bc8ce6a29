// The main window as host of the popups: the controller is made in the start-up sequence when the
// book declares a popup, and freed at destruction (the favorites are saved then, while the
// window's settings still exist).
#include "content/popup/PopupWin.h"
#include "shell/MainForm.h"

namespace eb {

namespace {

class TMainFormPopupHost final : public TPopupHost {
public:
    explicit TMainFormPopupHost(TMainForm& form) : form_(form) {}
    QWidget* MainWindow() override { return &form_; }
    int CurrentScreen() const override { return form_.CurrentScreen(); }
    const std::vector<RScreen>& Screens() const override { return form_.Catalogue().screens; }
    const RFolders& Folders() const override { return form_.Folders(); }
    SettingsStore* Settings() override { return form_.Settings(); }
    void ExecuteCommand(const std::string& command, const std::string& sound, int index, int kind,
                        int silent) override {
        form_.ExecuteCommand(command, sound, index, kind, silent);
    }

private:
    TMainForm& form_;
};

}  // namespace

void TMainForm::CreateContextPopup() {
    if (popups_) return;
    const auto& screens = catalogue_.screens;
    if (std::none_of(screens.begin(), screens.end(), [](const RScreen& s) { return !s.popups.empty(); })) return;
    auto controller = std::make_unique<TControlPopupWindow>(std::make_unique<TMainFormPopupHost>(*this));
    controller->RebuildPopups();
    popups_ = std::move(controller);
}

}  // namespace eb
