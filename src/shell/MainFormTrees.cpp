// The contents trees of the main window: made after the popups, docked in the background panel
// beside the HTML pane of the second screen.
#include "content/tree/TreeViews.h"
#include "shell/MainForm.h"
#include "owners/Owners.h"
#include "platform/qtext.h"

namespace eb {

namespace {

// What the trees ask of the main window. A child of the window, like the column it serves.
class TMainFormTreeHost final : public QObject, public TTreeHost {
public:
    explicit TMainFormTreeHost(TMainForm& form) : QObject(&form), form_(form) {}
    QWidget* BackgroundPanel() override { return form_.PanelBkgrd(); }
    QWidget* Splitter() override { return form_.PanelBkgrd() ? form_.PanelBkgrd()->Splitter() : nullptr; }
    int CurrentScreen() const override { return form_.CurrentScreen(); }
    std::string ProgramFolder() const override { return form_.Folders().exeFolder; }
    int ButtonCount() const override {
        const RScreen* s = Screen();
        return s ? static_cast<int>(std::min(s->buttons.size(), form_.BtnPics().size())) : 0;
    }
    std::string ButtonCommand(int index) const override {
        const RScreen* s = Screen();
        return s && index >= 0 && static_cast<std::size_t>(index) < s->buttons.size()
                   ? s->buttons[static_cast<std::size_t>(index)].go
                   : std::string();
    }
    void SetButtonHint(int index, const QString& hint) override {
        auto& pics = form_.BtnPics();
        if (index >= 0 && static_cast<std::size_t>(index) < pics.size() && pics[static_cast<std::size_t>(index)].control)
            pics[static_cast<std::size_t>(index)].control->setToolTip(hint);
    }
    void SkinMouseMove(int x, int y) override { form_.SkinMouseMove(x, y); }

private:
    const RScreen* Screen() const {
        const auto& screens = form_.Catalogue().screens;
        const int c = form_.CurrentScreen();
        return c >= 0 && static_cast<std::size_t>(c) < screens.size() ? &screens[static_cast<std::size_t>(c)] : nullptr;
    }
    TMainForm& form_;
};

}  // namespace

// The secondary tree from the first "_tree" element, the main tree from the second; a book with
// more than two gets none.
void TMainForm::CreateContentsTrees() {
    if (Owners().trees || !panelBkgrd_) return;
    const auto n = catalogue_.trees.size();
    if (n != 1 && n != 2) return;
    auto* host = new TMainFormTreeHost(*this);
    new TTreeColumn(host, catalogue_.trees, this);
}

// Whether either contents tree is shown.
bool TMainForm::TreesVisible() const {
    const ROwners& o = Owners();
    return (o.mainTree && o.mainTree->TreeVisible()) || (o.secondaryTree && o.secondaryTree->TreeVisible());
}

}  // namespace eb
