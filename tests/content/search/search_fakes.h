/*
 * Keeps what the search asks of its owners in public members, so a test can act first and compare
 * afterwards. Page loading is real: NavigateTo hands the name to the frame viewer, and CurrentFile
 * and CurrentViewer answer from that same viewer. The dialog and the trees only record calls and
 * give fixed answers, and many other overrides do nothing or return empty values. Nothing here
 * clears the call logs, so a test needs fresh objects or must allow for earlier calls.
 */
#pragma once
// Stand-ins for the owners the text search talks to: a pane with one real frame viewer, a dialog
// that records what it is asked, and trees that know one caption.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "html/frameviewer.h"
#include "owners/Owners.h"

namespace eb::searchtest {

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The pane as the search sees it: one real frame viewer.
class FakePane : public IHtmlPane {
public:
    FakePane() {
        viewer.resize(600, 400);
        viewer.show();
    }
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
    // The interface asks for a changeable viewer from a const method, hence the cast. The pane
    // keeps ownership, so the pointer is good only while the pane lives.
    html::TFrameViewer* CurrentViewer() const override { return const_cast<html::TFrameViewer*>(&viewer); }
    // The name is logged before the load, and a load that throws is swallowed, so navigations also
    // lists pages that could not be opened.
    void NavigateTo(const std::string& page) override {
        navigations.push_back(page);
        try {
            viewer.LoadFromFile(page);
        } catch (...) {
        }
    }
    void GoToHistoryIndex(int) override {}
    void SelectAllText() override {}
    void ChooseFont() override {}
    std::vector<std::string> CurrentHistory() const override { return {}; }
    QStringList CurrentTitles() const override { return {}; }
    int CurrentHistoryIndex() const override { return 0; }
    std::string CurrentFile() const override { return viewer.CurrentFile(); }
    QString CurrentTitle() const override { return {}; }
    int ScrollPosition() const override { return 0; }
    void SetScrollPosition(int) override {}
    QRect CurrentPaneRect() const override { return {}; }
    void FillPanel() override {}
    void RestorePaneBounds() override {}

    html::TFrameViewer viewer;
    std::vector<std::string> navigations;
};

class FakeDialog : public ISkinnedDialog {
public:
    void ShowDialog(int kind, const std::string& text) override { shown.emplace_back(kind, text); }
    bool IsDialogVisible() const override { return visible; }
    void CloseDialog() override {}
    TSkinSurface* Surface() override { return nullptr; }
    QWidget* DialogWindow() override { return &window; }
    // Each call replaces the previous list; resultCalls tells a repeated call with the same files
    // from a single one.
    void ShowResults(const std::vector<std::string>& files, const QStringList& t) override {
        results = files;
        titles = t;
        ++resultCalls;
    }
    void SetFindButtonCaption(const QString& text) override { captions.push_back(text); }
    // The answer is false for any command, after the pair is logged.
    bool RunDialogCommand(const std::string& command, const std::string& sound) override {
        commands.emplace_back(command, sound);
        return false;
    }
    // A real widget, so a QApplication must exist before a FakeDialog is built.
    QWidget window;
    bool visible = true;
    std::vector<std::pair<int, std::string>> shown;
    std::vector<std::string> results;
    QStringList titles;
    int resultCalls = 0;
    QStringList captions;
    std::vector<std::pair<std::string, std::string>> commands;
};

class FakeTrees : public ITreeCommands {
public:
    void SelectMainTree() override {}
    void SelectSecondaryTree() override {}
    void ExpandTreeColumn() override {}
    void CollapseTreeColumn() override {}
    // Misses are logged too. The comparison is exact, including case.
    bool FindItemByCaption(const QString& text) override {
        asked.push_back(text);
        return text == U("Марс");
    }
    QStringList asked;
};

}  // namespace eb::searchtest
