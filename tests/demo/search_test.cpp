// The demo book's search: its find field, its word index and its pages (which live only in the
// container), searched the way the shell searches them.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "content/index/IndexMessages.h"
#include "content/search/FindTxtHtml.h"
#include "content/search/search_fakes.h"
#include "describe/book.h"
#include "skin/StatusWidgets.h"
#include "store/container.h"
#include "store/text1251.h"

namespace eb {
namespace {

using namespace searchtest;

// Runs the search on the demo book itself, with a fake pane and dialog in place of the shell's.
// The search works through process-wide state (Owners, the index message handler, the container),
// which SetUp fills and TearDown puts back, so that no test sees another's objects.
class DemoSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // This call also fills folders, which the setup below and the expected paths in the tests
        // depend on.
        catalogue = ReadBookCatalogue(std::filesystem::path(EB_DEMO_BOOK) / "run", &folders);
        ASSERT_EQ(catalogue.findTxts.size(), 1u);
        Owners().htmlPane = &pane;
        Owners().statusLine = &status;
        InstallIndexMessages();
        RFindTxtSetup setup;
        setup.mainWindow = &window;
        setup.programFolder = folders.exeFolder;
        setup.bookRoot = folders.bookRoot;
        setup.matchCase = [] { return false; };
        setup.currentScreen = [] { return 1; };
        search = std::make_unique<TFindTxtHtml>(catalogue.findTxts, setup);
        pane.NavigateTo(folders.exeFolder + "start.htm");
        // The start page is dropped from the record, so whatever is in navigations later was
        // caused by a search.
        pane.navigations.clear();
    }
    void TearDown() override {
        // The search goes first, while the pane, window and status line it was given still exist.
        // The global pointers are cleared next, because their targets die with the fixture.
        search.reset();
        Owners() = ROwners{};
        SetIndexMessageHandler({});
        CloseContainer();
    }
    void Type(const char* utf8) { search->FieldEdit(1)->setText(U(utf8)); }
    // Lower-cased, so expected paths must pass through LowerCase1251 too before they are compared.
    std::string Shown() const { return LowerCase1251(pane.viewer.CurrentFile()); }

    RCatalogue catalogue;
    RFolders folders;
    FakePane pane;
    FakeDialog dialog;
    // Declared before status, which holds a pointer to it.
    TTextMsg texts{std::vector<RText>{}};
    TStatusLine status{&texts};
    QWidget window;
    std::unique_ptr<TFindTxtHtml> search;
};

TEST_F(DemoSearch, TheWordIndexListsThePagesWithTheirTitles) {
    Owners().dialog = &dialog;
    search->SetSearchMode(IPageSearch::TSearchMode::Index);
    Type("КОЛЬЦА");
    search->FindNext(1);
    // No page was opened: the word index alone gave the answer, even for a word typed in capitals.
    EXPECT_EQ(search->PagesVisited(), 0);
    const auto& files = dialog.results;
    // Gives the position of a page in the results, or their size if it is absent. The ASSERT_LT
    // checks below thus prove presence before the position picks the title from the parallel list.
    auto at = [&](const std::string& name) {
        return std::find(files.begin(), files.end(), folders.exeFolder + name) - files.begin();
    };
    ASSERT_LT(at("saturn.htm"), static_cast<long>(files.size()));
    ASSERT_LT(at("outer.htm"), static_cast<long>(files.size()));
    EXPECT_EQ(dialog.titles[static_cast<int>(at("saturn.htm"))], U("Сатурн"));
    EXPECT_EQ(dialog.titles[static_cast<int>(at("outer.htm"))], U("Планеты-гиганты"));

    // A phrase is no keyword: the pages are read, and the one that holds it is listed by files.idx.
    Type("есть кольца");
    search->FindNext(1);
    // More than ten pages visited shows that the phrase was looked up in the page texts and not in
    // the index.
    EXPECT_GT(search->PagesVisited(), 10);
    EXPECT_EQ(dialog.results, std::vector<std::string>{LowerCase1251(folders.exeFolder + "outer.htm")});
    EXPECT_EQ(dialog.titles, QStringList{U("Планеты-гиганты")});
}

TEST_F(DemoSearch, TheWholeScopeWalksThePackedPages) {
    search->SetSearchScope(true);
    Type("кольца");
    search->FindNext(1);
    ASSERT_FALSE(pane.navigations.empty());
    const std::string first = Shown();
    // The next hit may be on the same page, so the search is repeated until another page is shown
    // or PagePosition turns negative, which also keeps the loop from running on after the last
    // page.
    search->FindNext(1);
    while (Shown() == first && search->PagePosition() >= 0) search->FindNext(1);
    // The order of the two pages is left open; both only have to be among those shown.
    std::vector<std::string> pages{first, Shown()};
    EXPECT_NE(std::find(pages.begin(), pages.end(), LowerCase1251(folders.exeFolder + "saturn.htm")), pages.end());
    EXPECT_NE(std::find(pages.begin(), pages.end(), LowerCase1251(folders.exeFolder + "outer.htm")), pages.end());
    // The hit is left selected in the viewer. It is lower-cased because the search ignores case
    // and the page may spell the word with a capital.
    EXPECT_EQ(pane.viewer.ActiveViewer()->SelText().toLower(), U("кольца"));
}

TEST_F(DemoSearch, TheLimitedScopeLeavesOutHelpAndThesaurusPages) {
    const auto pages = TFindTxtHtml::ContainerPageList(folders.bookRoot, false, catalogue.findTxts[0].nofiles);
    // Makes sure the loop below has pages to check; an empty list would pass it unnoticed.
    EXPECT_GT(pages.size(), 15u);
    for (const std::string& p : pages) {
        // The backslashes on both sides match a folder named help, not a page with "help" in its
        // name.
        EXPECT_EQ(p.find("\\help\\"), std::string::npos) << p;
        EXPECT_EQ(p.find("tezaurus"), std::string::npos) << p;
    }
    const auto all = TFindTxtHtml::ContainerPageList(folders.bookRoot, true, catalogue.findTxts[0].nofiles);
    // The full list is longer, so the limited scope really did leave pages out.
    EXPECT_GT(all.size(), pages.size());
}

}  // namespace
}  // namespace eb
