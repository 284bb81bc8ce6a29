#pragma once
// TFindTxtHtml: the reader's text searches. Each "_findtxt" element is an edit box (on the search
// dialog in the main window, on the window itself in the thesaurus window); a search step looks in
// the page shown, then walks the book's pages, or asks the full-text index, or the contents trees.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "describe/records.h"
#include "owners/Owners.h"

class QLineEdit;
class QWidget;

namespace eb {

namespace html {
class THTMLViewer;
}

struct RFindTxtSetup {
    QWidget* mainWindow = nullptr;   // parent of the fields while no dialog takes them
    bool thesaurusWindow = false;    // the fields sit on the window; the "~ " entry search runs first
    std::string programFolder;       // Windows form, ends with "\"
    std::string bookRoot;
    std::function<bool()> matchCase;          // the window's match-case switch
    std::function<int()> currentScreen;
    std::function<void(int x, int y)> pointerMove;  // the window's pointer handling
};

class TFindTxtHtml : public QObject, public IPageSearch {
    Q_OBJECT
public:
    TFindTxtHtml(const std::vector<RFindTxt>& records, RFindTxtSetup setup, QObject* parent = nullptr);
    ~TFindTxtHtml() override;

    // IPageSearch.
    void ShowScreenFields() override;
    void SetSearchScope(bool all) override;
    void SetSearchIdle(bool idle) override;
    bool IsSearchIdle() const override { return idle_; }
    void FindNext(int fieldNumber) override;
    void FindFieldsEnter() override;
    void SetSearchMode(TSearchMode mode) override;
    std::vector<std::string> LastResultFiles() const override { return resultFiles_; }
    QStringList LastResultTitles() const override { return resultTitles_; }
    void OpenResult(int index) override;
    void HideFields(bool hide) override;

    // The field's edit box (none for an unknown number); for the window and the tests.
    QLineEdit* FieldEdit(int fieldNumber) const;
    int PagePosition() const { return position_; }
    const std::vector<std::string>& PageList(int fieldNumber) const;
    bool ScopeAll() const { return scopeAll_; }
    TSearchMode Mode() const { return indexMode_ ? TSearchMode::Index : contentsMode_ ? TSearchMode::Contents : TSearchMode::PageText; }
    const std::string& SearchStartPage() const { return startPage_; }
    // Pages a walk read so far (the index lookup reads none).
    int PagesVisited() const { return pagesVisited_; }
    // The fields move onto the skinned dialog once it exists (it is made after the window).
    void AdoptDialog();

    // The page lists as the walks build them.
    static std::vector<std::string> DiskPageList(const std::string& programFolder, bool scopeAll,
                                                 const TDynamicStringArray& excluded);
    static std::vector<std::string> ContainerPageList(const std::string& bookRoot, bool scopeAll,
                                                      const TDynamicStringArray& excluded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RField {
        std::string frame;
        std::vector<std::string> pages;
        TDynamicStringArray excluded;
        int number = 0;
        int screen = 0;
        QPointer<QLineEdit> edit;
        QRect bounds;
    };
    RField* FieldByNumber(int number);
    const RField* FieldByNumber(int number) const;
    QString CleanFieldText(RField& f);
    void ResetSearch();
    html::THTMLViewer* TargetDocument(const RField& f) const;
    bool MatchCase() const { return setup_.matchCase && setup_.matchCase(); }
    void PageSearch(RField& f, const QString& text);
    void IndexSearch(RField& f, const QString& text);
    void ContentsSearch(const QString& text);
    // Reads f.pages from f.position on; stops at a page holding the word (true) or the end.
    // onFound decides what a hit does; false: the walk goes on.
    bool Walk(RField& f, const std::string& word1251, bool skipStartPage, bool withProgress,
              const std::function<bool(const std::string& page)>& onFound);
    void ShowStatus(const QString& text);
    void ClearStatus();
    void ShowResultsInDialog();
    void AddResultFromFilesIdx(const std::string& page);

    RFindTxtSetup setup_;
    std::vector<RField> fields_;
    bool scopeAll_ = false;
    int position_ = -1;
    int previousScreen_ = -1;
    bool thesaurusFirstDone_ = false;
    bool idle_ = true;
    bool walking_ = false;
    bool indexMode_ = false;
    bool contentsMode_ = false;
    std::string startPage_;
    std::vector<std::string> resultFiles_;
    QStringList resultTitles_;
    int pagesVisited_ = 0;
    QPointer<QWidget> dialogWindow_;
    // files.idx as read once per index walk.
    std::vector<std::pair<std::string, std::string>> filesIdx_;
    bool filesIdxRead_ = false, filesIdxOk_ = false;
};

// Messages of the index readers go to the reader: the skinned dialog when it exists and is not
// showing the search, otherwise the status line.
void InstallIndexMessages();

}  // namespace eb
