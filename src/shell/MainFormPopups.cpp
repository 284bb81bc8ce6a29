// The main window as host of the popups: the controller is made when the reader first needs a
// popup (or a favorite), built for the screen it would have been built for at start-up or at the
// last screen change, and freed at destruction (the favorites are saved then, while the window's
// settings still exist).
#include <optional>

#include "content/popup/PopupWin.h"
#include "owners/Owners.h"
#include "shell/MainForm.h"

namespace eb {

namespace {

class TMainFormPopupHost final : public TPopupHost {
public:
    explicit TMainFormPopupHost(TMainForm& form) : form_(form) {}
    QWidget* MainWindow() override { return &form_; }
    int CurrentScreen() const override { return buildScreen ? *buildScreen : form_.CurrentScreen(); }
    const std::vector<RScreen>& Screens() const override { return form_.Catalogue().screens; }
    const RFolders& Folders() const override { return form_.Folders(); }
    SettingsStore* Settings() override { return form_.Settings(); }
    void ExecuteCommand(const std::string& command, const std::string& sound, int index, int kind,
                        int silent) override {
        form_.ExecuteCommand(command, sound, index, kind, silent);
    }

    // While a late controller builds: the screen it builds for.
    std::optional<int> buildScreen;

private:
    TMainForm& form_;
};

// Stands in for the controller until it is first needed: its popups' pictures and captions take
// a good part of the start-up, and most screens are left before a popup is opened. It follows
// the rebuilds (the screen they would build for) and has nothing to hide or refill until then.
class TLatePopups final : public QObject, public IPopupController, public IFavorites {
public:
    explicit TLatePopups(TMainForm& form) : form_(form) {
        const auto& screens = form_.Catalogue().screens;
        for (std::size_t s = 0; s < screens.size(); ++s)
            if (!screens[s].popups.empty()) last_ = static_cast<int>(s);
        RebuildPopups();
        Register();
    }
    ~TLatePopups() override {
        ROwners& o = Owners();
        if (o.popups == this) o.popups = nullptr;
        if (o.favorites == this) o.favorites = nullptr;
        real_.reset();  // saves the favorites
    }

    void ShowPopup(int number, const QPoint& screenPoint) override { Real().ShowPopup(number, screenPoint); }
    void RebuildPopups() override {
        if (real_) {
            real_->RebuildPopups();
            return;
        }
        // A screen after the last one that declares popups keeps what was built last.
        const int current = form_.CurrentScreen();
        if (current >= 0 && current <= last_) buildFor_ = current;
    }
    void HideAllPopups() override {
        if (real_) real_->HideAllPopups();
    }
    bool PopupKey(int key, Qt::KeyboardModifiers modifiers) override { return real_ && real_->PopupKey(key, modifiers); }
    void RefillHistoryPopups() override {
        if (real_) real_->RefillHistoryPopups();
    }
    void AddFavorite() override { Real().AddFavorite(); }

private:
    void Register() {
        Owners().popups = this;
        Owners().favorites = this;
    }
    TControlPopupWindow& Real() {
        if (!real_) {
            auto host = std::make_unique<TMainFormPopupHost>(form_);
            TMainFormPopupHost* h = host.get();
            real_ = std::make_unique<TControlPopupWindow>(std::move(host));
            Register();  // the controller registers itself; calls keep coming here
            if (buildFor_ >= 0) {
                h->buildScreen = buildFor_;
                try {
                    real_->RebuildPopups();
                } catch (...) {
                    h->buildScreen.reset();
                    throw;
                }
                h->buildScreen.reset();
            }
        }
        return *real_;
    }

    TMainForm& form_;
    int last_ = -1;
    int buildFor_ = -1;  // the screen the controller builds for when made; -1: none
    std::unique_ptr<TControlPopupWindow> real_;
};

}  // namespace

void TMainForm::CreateContextPopup() {
    if (popups_) return;
    const auto& screens = catalogue_.screens;
    if (std::none_of(screens.begin(), screens.end(), [](const RScreen& s) { return !s.popups.empty(); })) return;
    popups_ = std::make_unique<TLatePopups>(*this);
}

}  // namespace eb
