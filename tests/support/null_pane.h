#pragma once
// An HTML pane that does nothing and shows nothing: test doubles derive from it and override
// only what their test watches, so a method added to the pane's contract is added here once.
#include <QRect>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "owners/Owners.h"

namespace eb::test {

class NullHtmlPane : public IHtmlPane {
public:
    void NoteChapterStart(const std::string&) override {}
    void OpenPage(int, const std::string&) override {}
    void GoBack(TDynamicSwthOneArray&, TDynamicSwthGrpArray&) override {}
    void GoForward(TDynamicSwthOneArray&, TDynamicSwthGrpArray&) override {}
    void SavePageCopy() override {}
    void PrintPage(const std::string&) override {}
    void ScrollToTop() override {}
    void NextChapter() override {}
    void PrevChapter() override {}
    void ShowScreenPane() override {}
    bool IsArchiveListing() const override { return false; }
    html::TFrameViewer* CurrentViewer() const override { return nullptr; }
    void NavigateTo(const std::string&) override {}
    void GoToHistoryIndex(int) override {}
    void SelectAllText() override {}
    void ChooseFont() override {}
    std::vector<std::string> CurrentHistory() const override { return {}; }
    QStringList CurrentTitles() const override { return {}; }
    int CurrentHistoryIndex() const override { return -1; }
    std::string CurrentFile() const override { return {}; }
    QString CurrentTitle() const override { return {}; }
    int ScrollPosition() const override { return 0; }
    void SetScrollPosition(int) override {}
    QRect CurrentPaneRect() const override { return {}; }
    void FillPanel() override {}
    void RestorePaneBounds() override {}
};

}  // namespace eb::test
