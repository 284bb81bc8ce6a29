// The text search on a real frame viewer and real edit boxes (offscreen), over a packed fixture
// book with a word index: page mode with both scopes, the index lookup and its fallback walk, the
// contents search, stopping, match case, the index messages, and the fields on the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "content/index/IndexMessages.h"
#include "content/index/SearchText.h"
#include "content/search/FindTxtHtml.h"
#include "content/search/search_fakes.h"
#include "fixture_book.h"
#include "picture_bytes.h"
#include "html/frameviewer.h"
#include "platform/busy.h"
#include "platform/qtext.h"
#include "skin/StatusWidgets.h"
#include "store/bookpath.h"
#include "store/container.h"
#include "store/text1251.h"

namespace eb {
namespace {

using namespace searchtest;
using testsupport::Win1251;

std::string Page(const char* title, const std::string& body) {
    return Win1251(std::string("<html><head><title>") + title + "</title></head><body>" + body + "</body></html>");
}

// Pages: p1 (the start page) and p3 hold "комета", p2 and p4 hold "планета"; help/ is excluded.
// The index knows "планета" (p2, p4); files.idx lists p1, p2, p4 but not p3.
testsupport::FixtureFiles BookFiles() {
    return {
        {"run/p1.htm", Page("Первая", "<p>Комета и ещё комета.</p>")},
        {"run/p2.htm", Page("Вторая", "<p>Планета Земля</p>")},
        {"run/p3.htm", Page("Третья", "<p>Хвост кометы: комета</p>")},
        {"run/p4.htm", Page("Четвёртая", "<p>Большая планета</p>")},
        {"run/help/h.htm", Page("Справка", "<p>комета в справке</p>")},
        {"run/keywords.idx", Win1251("земля\r\nпланета\r\n")},
        {"run/index.idx", Win1251("2\r\n2:3:3\r\n")},
        {"run/files.idx", Win1251("p1.htm#:#Первая\r\np2.htm#:#Вторая\r\np4.htm#:#Четвёртая\r\n")},
    };
}

class FindTxtTest : public ::testing::Test {
protected:
    void SetUp() override {
        book = std::make_unique<testsupport::FixtureBook>(BookFiles());
        Make();
    }
    void Make(bool pack = true) {
        if (pack) book->Pack(false);
        book->Mount();
        program = bookpath::ToBookPath(book->ProgramFolder(), true);
        root = bookpath::ToBookPath(book->Root(), true);
        o.htmlPane = &pane;
        o.statusLine = &status;
        o.trees = &trees;
        InstallIndexMessages();
        RFindTxt r;
        r.vx = 16, r.vy = 34, r.vw = 290, r.vh = 56;
        r.number = 1;
        r.screen = 1;
        r.hint = Win1251("Слово для поиска");
        r.nofiles = {program + "help"};
        RFindTxtSetup setup;
        setup.mainWindow = &window;
        setup.programFolder = program;
        setup.bookRoot = root;
        setup.matchCase = [this] { return matchCase; };
        setup.currentScreen = [this] { return screen; };
        setup.pointerMove = [this](int x, int y) { moves.emplace_back(x, y); };
        search = std::make_unique<TFindTxtHtml>(std::vector<RFindTxt>{r}, setup);
        catalogueField = r;
        this->setup = setup;
        pane.NavigateTo(program + "p1.htm");
        pane.navigations.clear();
    }
    void TearDown() override {
        search.reset();
        o = ROwners{};
        SetIndexMessageHandler({});
        CloseContainer();
    }
    void Type(const QString& text) { search->FieldEdit(1)->setText(text); }
    QString Selected() { return pane.viewer.ActiveViewer()->SelText(); }
    std::string Shown() { return LowerCase1251(pane.viewer.CurrentFile()); }

    ROwners& o = Owners();
    std::unique_ptr<testsupport::FixtureBook> book;
    std::string program, root;
    FakePane pane;
    TTextMsg texts{std::vector<RText>{}};
    TStatusLine status{&texts};
    FakeTrees trees;
    QWidget window;
    bool matchCase = false;
    int screen = 1;
    std::vector<std::pair<int, int>> moves;
    std::unique_ptr<TFindTxtHtml> search;
    RFindTxt catalogueField;
    RFindTxtSetup setup;
};

// The walk decides from its own reading of a page which page to show; the viewer then selects the
// word in it. Both must read a page alike, or the walk stops on pages where nothing is selected.
TEST_F(FindTxtTest, TheWalkReadsPagesAsTheViewerShowsThem) {
    struct Case {
        const char* html;
        const char* word;
    };
    const Case cases[] = {
        {"<p>Сол<b>нце</b> и <i>луна</i></p>", "солнце и луна"},
        {"<p>конец</p><p>абзаца</p>", "конец абзаца"},
        {"<div>строка<br>другая</div>", "строка другая"},
        {"<table><tr><td>ячейка</td><td>соседняя</td></tr></table>", "ячейка соседняя"},
        {"<ul><li>один</li><li>два</li></ul>", "один два"},
        {"<p>слово&nbsp;слово</p>", "слово слово"},
        {"<p>a&amp;b &laquo;кавычки&raquo;</p>", "a&b «кавычки»"},
        {"<p>много     пробелов\r\n и строк</p>", "много пробелов и строк"},
        {"<title>Заголовок</title><p>текст</p>", "заголовок"},
        {"<script>var слово=1;</script><p>текст</p>", "слово"},
        {"<p>при<!-- c -->мер</p>", "пример"},
        {"<p>мяг&shy;кий</p>", "мягкий"},
        {"<p><span>Ёлка</span></p>", "ёлка"},
        {"<h1>Глава</h1>Текст", "глава текст"},
        {"<p>x<sup>2</sup>y</p>", "x2y"},
    };
    for (const Case& c : cases) {
        const std::string page = Win1251(std::string("<html><body>") + c.html + "</body></html>");
        book->Write("run/same.htm", page);
        pane.NavigateTo(program + "same.htm");
        html::THTMLViewer* v = pane.viewer.ActiveViewer();
        v->ClearSelection();
        const bool viewer = v->FindEx(U(c.word), false);
        const bool walk = index::PageContainsWord(page, Win1251(c.word), false);
        EXPECT_EQ(walk, viewer) << c.html << " / " << c.word << " (viewer text: " << v->DocumentText().toStdString() << ")";
    }
}

TEST_F(FindTxtTest, EmptyFieldAsksForAWordAndTheButtonSaysSearchAgain) {
    FakeDialog dialog;
    o.dialog = &dialog;
    for (auto mode : {IPageSearch::TSearchMode::PageText, IPageSearch::TSearchMode::Index,
                      IPageSearch::TSearchMode::Contents}) {
        search->SetSearchMode(mode);
        Type(U("   "));
        search->FindNext(1);
        EXPECT_EQ(status.Message(), U("Введите слово для поиска"));
        EXPECT_TRUE(search->IsSearchIdle());
        status.ClearStatus();
    }
    ASSERT_FALSE(dialog.captions.isEmpty());
    EXPECT_EQ(dialog.captions.back(), U("Искать"));
    EXPECT_TRUE(dialog.captions.contains(U("Остановить поиск")));  // page mode went searching first
    EXPECT_TRUE(trees.asked.isEmpty());
    o.dialog = nullptr;
}

TEST_F(FindTxtTest, BlanksAreTrimmedAndFoldedInTheFieldAndTheSearch) {
    Type(U("  \t комета   и  ещё "));
    search->FindNext(1);
    EXPECT_EQ(search->FieldEdit(1)->text(), U("комета и ещё"));
    EXPECT_EQ(Selected(), U("Комета и ещё"));
}

TEST_F(FindTxtTest, LimitedScopeRetriesFromTheTopThenSaysNotFound) {
    search->SetSearchScope(false);
    Type(U("комета"));
    search->FindNext(1);
    EXPECT_EQ(pane.viewer.ActiveViewer()->SelStart(), 0);
    search->FindNext(1);
    const int second = pane.viewer.ActiveViewer()->SelStart();
    EXPECT_GT(second, 0);
    search->FindNext(1);  // nothing after the second: from the top again
    EXPECT_EQ(pane.viewer.ActiveViewer()->SelStart(), 0);
    EXPECT_TRUE(status.Message().isEmpty());
    EXPECT_TRUE(pane.navigations.empty());  // the limited scope never leaves the page

    Type(U("планета"));
    search->FindNext(1);
    EXPECT_EQ(status.Message(), U("Текст не найден"));
    EXPECT_EQ(search->PagePosition(), -1);
}

TEST_F(FindTxtTest, WholeScopeSkipsTheStartPageAndContinuesAfterEachHit) {
    search->SetSearchScope(true);
    Type(U("комета"));
    search->FindNext(1);  // the two hits of the page shown come first
    search->FindNext(1);
    EXPECT_TRUE(pane.navigations.empty());
    search->FindNext(1);  // then the walk: p1 is the start page, help/ is read too in the whole scope
    ASSERT_EQ(pane.navigations.size(), 1u);
    const std::string first = Shown();
    EXPECT_NE(first, LowerCase1251(program + "p1.htm"));
    EXPECT_EQ(Selected().toLower(), U("комета"));
    const int firstPosition = search->PagePosition();

    // Each further request looks on in the page shown, then walks on after it.
    std::vector<std::string> seen{first};
    for (int i = 0; i < 6 && search->PagePosition() >= 0; ++i) {
        search->FindNext(1);
        if (Shown() != seen.back()) seen.push_back(Shown());
    }
    EXPECT_EQ(search->PagePosition(), -1);  // the walk ran past the list at last
    EXPECT_NE(std::find(seen.begin(), seen.end(), LowerCase1251(program + "p3.htm")), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), LowerCase1251(program + "help\\h.htm")), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), LowerCase1251(program + "p1.htm")), seen.end());
    EXPECT_GE(firstPosition, 0);
    EXPECT_EQ(status.Message(), U("Текст не найден"));
    EXPECT_TRUE(search->SearchStartPage().empty());
}

TEST_F(FindTxtTest, WholeScopeFindsPagesThatLiveOnlyInTheContainer) {
    search.reset();
    CloseContainer();
    book->Pack(true);  // nothing left on disk but the container
    Make(false);
    search->SetSearchScope(true);
    Type(U("большая"));
    search->FindNext(1);
    EXPECT_EQ(Shown(), LowerCase1251(program + "p4.htm"));
    EXPECT_EQ(Selected(), U("Большая"));
}

TEST_F(FindTxtTest, IndexLookupListsPagesWithoutReadingAny) {
    FakeDialog dialog;
    o.dialog = &dialog;
    search->SetSearchMode(IPageSearch::TSearchMode::Index);
    Type(U("ПЛАНЕТА"));
    search->FindNext(1);
    EXPECT_EQ(search->PagesVisited(), 0);
    EXPECT_EQ(dialog.results, (std::vector<std::string>{program + "p2.htm", program + "p4.htm"}));
    EXPECT_EQ(dialog.titles, (QStringList{U("Вторая"), U("Четвёртая")}));
    EXPECT_EQ(search->LastResultFiles(), dialog.results);
    EXPECT_TRUE(pane.navigations.empty());

    // A result opened: its page shown with the word selected, the mode still the index.
    search->OpenResult(1);
    EXPECT_EQ(Shown(), LowerCase1251(program + "p4.htm"));
    EXPECT_EQ(Selected(), U("планета"));
    EXPECT_EQ(search->Mode(), IPageSearch::TSearchMode::Index);
    EXPECT_EQ(search->LastResultFiles().size(), 2u);
    o.dialog = nullptr;
}

TEST_F(FindTxtTest, FallbackWalkListsOnlyPagesOfFilesIdx) {
    FakeDialog dialog;
    o.dialog = &dialog;
    search->SetSearchMode(IPageSearch::TSearchMode::Index);
    Type(U("кометы"));  // not a keyword; in p3 only ("Хвост кометы")
    search->FindNext(1);
    EXPECT_TRUE(dialog.results.empty());  // p3 has no line in files.idx
    EXPECT_EQ(status.Message(), U("Текст не найден"));

    Type(U("комета"));  // p1, p3 and help/h (excluded in the limited scope)
    search->FindNext(1);
    EXPECT_EQ(dialog.results, (std::vector<std::string>{LowerCase1251(program + "p1.htm")}));
    EXPECT_EQ(dialog.titles, QStringList{U("Первая")});
    EXPECT_GT(search->PagesVisited(), 0);
    for (const std::string& p : search->PageList(1)) {
        EXPECT_EQ(p.find("help"), std::string::npos) << p;
        EXPECT_NE(p.find(".htm"), std::string::npos) << p;
    }
    EXPECT_TRUE(pane.navigations.empty());  // the index walk shows no page
    o.dialog = nullptr;
}

TEST_F(FindTxtTest, StopDuringAWalkKeepsTheHitsSoFar) {
    // Many pages, each with the word, all listed in files.idx.
    std::string files;
    for (int i = 0; i < 400; ++i) {
        const std::string name = "many/m" + std::to_string(i) + ".htm";
        book->Write("run/" + name, Page("m", "<p>метеор</p>"));
        files += "many\\m" + std::to_string(i) + ".htm#:#m" + std::to_string(i) + "\r\n";
    }
    book->Write("run/files.idx", files);
    search.reset();
    CloseContainer();
    Make();
    FakeDialog dialog;
    o.dialog = &dialog;
    search->SetSearchMode(IPageSearch::TSearchMode::Index);
    Type(U("метеор"));
    QTimer stopper;
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (search->LastResultFiles().size() >= 3) search->SetSearchIdle(true);  // Esc or the stop button
    });
    stopper.start();
    search->FindNext(1);
    stopper.stop();
    EXPECT_GE(dialog.results.size(), 3u);
    EXPECT_LT(dialog.results.size(), 400u);
    EXPECT_EQ(dialog.results.size(), static_cast<std::size_t>(dialog.titles.size()));
    EXPECT_TRUE(search->IsSearchIdle());
    EXPECT_EQ(dialog.captions.back(), U("Искать"));
    o.dialog = nullptr;
}

TEST_F(FindTxtTest, TheProgressBarFollowsThePagesOfAnIndexWalk) {
    for (int i = 0; i < 300; ++i) book->Write("run/w/w" + std::to_string(i) + ".htm", Page("w", "<p>пусто</p>"));
    book->Write("run/status_up.bmp", testsupport::SolidPicture("BMP", QColor(0, 0, 80), 100, 6));
    book->Write("run/status_dn.bmp", testsupport::SolidPicture("BMP", QColor(0, 200, 0), 100, 6));
    search.reset();
    CloseContainer();
    Make();
    TScaleBar bar(program, [this] { return screen; });
    bar.RebuildScaleBar();
    ASSERT_EQ(bar.Right() - bar.Left(), 100);
    o.scaleBar = &bar;
    search->SetSearchMode(IPageSearch::TSearchMode::Index);
    Type(U("нигде"));
    std::vector<int> filled;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] { filled.push_back(bar.Position() - bar.Left()); });
    watch.start();
    search->FindNext(1);
    watch.stop();
    ASSERT_GT(filled.size(), 10u);
    EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end()));  // whole columns, forward only
    EXPECT_GT(filled.back(), 90);
    EXPECT_LE(filled.back(), 100);
    EXPECT_GT(search->PageList(1).size(), 100u);  // more pages than columns: one column at a time
    EXPECT_EQ(bar.Position(), bar.Left());  // reset when the walk is over
    o.scaleBar = nullptr;
}

TEST_F(FindTxtTest, MatchCaseHoldsInPagesButNotInTheIndex) {
    matchCase = true;
    search->SetSearchScope(true);
    Type(U("ЗЕМЛЯ"));
    search->FindNext(1);
    EXPECT_TRUE(pane.navigations.empty());  // "Земля" on p2 is not "ЗЕМЛЯ"
    EXPECT_EQ(status.Message(), U("Текст не найден"));

    FakeDialog dialog;
    o.dialog = &dialog;
    search->SetSearchMode(IPageSearch::TSearchMode::Index);
    search->FindNext(1);
    EXPECT_EQ(dialog.results, std::vector<std::string>{program + "p2.htm"});
    o.dialog = nullptr;
}

TEST_F(FindTxtTest, ContentsSearchAsksTheTrees) {
    search->SetSearchMode(IPageSearch::TSearchMode::Contents);
    Type(U("Марс"));
    search->FindNext(1);
    EXPECT_TRUE(status.Message().isEmpty());
    Type(U("Плутон"));
    search->FindNext(1);
    EXPECT_EQ(trees.asked, (QStringList{U("Марс"), U("Плутон")}));
    EXPECT_EQ(status.Message(), U("Текст не найден"));
}

TEST_F(FindTxtTest, IndexMessagesReachTheReader) {
    book->Remove("run/keywords.idx");
    search.reset();
    CloseContainer();
    Make();
    FakeDialog dialog;
    o.dialog = &dialog;
    search->SetSearchMode(IPageSearch::TSearchMode::Index);
    Type(U("планета"));
    search->FindNext(1);  // the search dialog is up: the message goes to its status line
    // The walk ran after the message (p2 and p4 hold the word) and its results replaced nothing
    // of the message but the last status.
    EXPECT_EQ(dialog.results.size(), 2u);
    EXPECT_TRUE(dialog.shown.empty());
    EXPECT_EQ(status.Message(), FromCp1251(MsgIndexFilesMissing()));

    dialog.visible = false;  // no search dialog showing: the message dialog tells it
    ShowIndexMessage(TIndexMessageKind::Plain, MsgIndexFilesMissing());
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0], std::make_pair(0, MsgIndexFilesMissing()));

    o.dialog = nullptr;  // no dialog at all: the status line
    ShowIndexMessage(TIndexMessageKind::Plain, MsgIndexFilesMissing());
    EXPECT_EQ(status.Message(), FromCp1251(MsgIndexFilesMissing()));
}

TEST_F(FindTxtTest, BadIndexBadPagesAndHugeWordsGiveNoHitsOrAMessage) {
    book->Write("run/keywords.idx", std::string("\xFF\x00\r\r\n", 5) + std::string(5000, '\xEE'));
    book->Write("run/index.idx", "99999999999999999999:-1:abc\r\n::::\r\n");
    book->Write("run/files.idx", std::string(3, '\0'));
    book->Write("run/bad.htm", std::string("<meta charset=utf-8>\xC3\x28\xF0\x28\x8C\xBC<script>", 32));
    search.reset();
    CloseContainer();
    Make();
    FakeDialog dialog;
    o.dialog = &dialog;
    search->SetSearchMode(IPageSearch::TSearchMode::Index);
    for (const QString& word : {U("планета"), QString(10000, QChar(0x0416)), QString(10000, QChar('<'))}) {
        Type(word);
        search->FindNext(1);
        EXPECT_TRUE(search->IsSearchIdle());
        EXPECT_FALSE(IsBusy());
    }
    search->SetSearchScope(true);
    Type(QString(10000, QChar(0x0416)));
    search->FindNext(1);
    EXPECT_EQ(status.Message(), U("Текст не найден"));
    o.dialog = nullptr;
}

TEST_F(FindTxtTest, ASearchAskedForDuringAWalkStopsIt) {
    for (int i = 0; i < 300; ++i) book->Write("run/w/w" + std::to_string(i) + ".htm", Page("w", "<p>пусто</p>"));
    search.reset();
    CloseContainer();
    Make();
    search->SetSearchScope(true);
    Type(U("нигде"));
    int requests = 0;
    QTimer again;
    again.setInterval(0);
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (!search->IsSearchIdle() && requests++ == 0) search->FindNext(1);
    });
    again.start();
    search->FindNext(1);
    again.stop();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(search->IsSearchIdle());
    EXPECT_GE(search->PagePosition(), 0);  // stopped inside the list, not run past it
    EXPECT_FALSE(IsBusy());
}

TEST_F(FindTxtTest, TheThesaurusWindowLooksForTheEntryMarkFirst) {
    book->Write("run/terms.htm", Page("Термины", "<p>Слово комета в тексте.</p><p>~ комета: малое тело.</p>"));
    pane.NavigateTo(program + "terms.htm");
    search.reset();
    RFindTxtSetup thesaurus = setup;
    thesaurus.thesaurusWindow = true;
    search = std::make_unique<TFindTxtHtml>(std::vector<RFindTxt>{catalogueField}, thesaurus);
    EXPECT_EQ(search->FieldEdit(1)->parentWidget(), &window);
    Type(U("комета"));
    search->FindNext(1);
    EXPECT_EQ(Selected(), U("~ комета"));
    // Once found, the word itself is searched on: nothing after the mark, so from the top again.
    // A new word looks for its mark first again.
    search->FindNext(1);
    EXPECT_EQ(Selected(), U("комета"));
    EXPECT_EQ(pane.viewer.ActiveViewer()->SelStart(), 6);
    Type(U("тело"));
    Type(U("комета"));
    search->FindNext(1);
    EXPECT_EQ(Selected(), U("~ комета"));
}

TEST_F(FindTxtTest, FieldsLiveOnTheDialogAndEnterRunsItsSearchCommand) {
    QLineEdit* edit = search->FieldEdit(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->parentWidget(), &window);  // no dialog yet: on the window, where the book puts it
    EXPECT_EQ(edit->geometry(), QRect(16, 34, 274, 22));
    EXPECT_EQ(edit->font().pixelSize(), 21);
    EXPECT_EQ(edit->toolTip(), U("Слово для поиска"));
    EXPECT_FALSE(edit->isHidden());  // its screen is current

    // Without a dialog Enter searches at once.
    Type(U("комета"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Selected(), U("Комета"));

    FakeDialog dialog;
    search.reset();
    search = std::make_unique<TFindTxtHtml>(std::vector<RFindTxt>{catalogueField}, setup);
    edit = search->FieldEdit(1);
    Type(U("комета"));
    o.dialog = &dialog;  // the dialog arrives after the fields, before the events run
    EXPECT_EQ(edit->parentWidget(), &window);
    QApplication::processEvents();
    EXPECT_EQ(edit->parentWidget(), &dialog.window);
    EXPECT_FALSE(edit->isHidden());
    EXPECT_EQ(edit->geometry(), QRect(16, 34, 274, 22));
    QTest::keyClick(edit, Qt::Key_Enter);
    ASSERT_EQ(dialog.commands.size(), 1u);
    EXPECT_EQ(dialog.commands[0], std::make_pair(std::string("findnext1"), std::string("no")));
    edit->show();
    dialog.window.show();
    search->FindFieldsEnter();  // Enter in a pane reaches the visible field
    EXPECT_EQ(dialog.commands.size(), 2u);

    search->HideFields(true);
    EXPECT_TRUE(edit->isHidden());
    search->HideFields(false);
    EXPECT_FALSE(edit->isHidden());
    screen = 2;  // another screen: the field goes
    search->ShowScreenFields();
    EXPECT_TRUE(edit->isHidden());
    // The skin lays transparent hit controls over the window at every screen switch: the field
    // comes back on top of them, so a click reaches it.
    QWidget cover(&dialog.window);
    cover.setGeometry(0, 0, 400, 100);
    cover.show();
    screen = 1;
    search->ShowScreenFields();
    EXPECT_FALSE(edit->isHidden());
    EXPECT_EQ(dialog.window.childAt(QPoint(20, 40)), edit);

    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), edit->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    EXPECT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), std::make_pair(-1, -1));

    // Typing a new word resets the walk and the results.
    search->SetSearchMode(IPageSearch::TSearchMode::Index);
    Type(U("планета"));
    search->FindNext(1);
    EXPECT_FALSE(search->LastResultFiles().empty());
    Type(U("планеты"));
    EXPECT_TRUE(search->LastResultFiles().empty());
    EXPECT_EQ(search->PagePosition(), -1);
    o.dialog = nullptr;
}

}  // namespace
}  // namespace eb
