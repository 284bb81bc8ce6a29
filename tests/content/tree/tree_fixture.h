#pragma once
// The contents trees beside a real HTML pane: a fixture book with pages and tree files, a host that
// is both the pane's and the trees' (a real window with the background panel and its splitter),
// and a screen switch in the order the main window runs it.
#include <QTest>

#include <memory>
#include <string>

#include "content/tree/TreeViews.h"
#include "fixture_book.h"
#include "pane_test_host.h"
#include "skin/DockLayout.h"
#include "store/container.h"

namespace eb::treetest {

inline std::string Page(const char* title) {
    return "<html><head><title>" + std::string(title) + "</title></head><body><p>" + title + "</p>" +
           testsupport::NumberedParagraphs("line", 60) + "<p><a name=part>Part</a></p>" +
           testsupport::NumberedParagraphs("more", 60) + "</body></html>";
}

// Lines joined with CR LF, in Windows-1251.
inline std::string TreeText(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += testsupport::Win1251(l) + "\r\n";
    return s;
}

// The contents tree: the secondary one. Pages at the top of the program folder, one in a folder.
inline std::string Contents() {
    return TreeText({"top.htm;Начало", "chapter.htm;Глава", "\tsmall.htm;Малые тела", "\t\tsmall.htm#part;Часть",
                     "\tpages\\deep.htm;Вложенная", "ch2.htm;Глава вторая", "d:\\run\\pages\\abs.htm;Полный путь"});
}
// The index: the main one.
inline std::string Index() { return TreeText({"ch2.htm;Вторая", "top.htm;Начало книги"}); }

class TreeBook {
public:
    TreeBook() {
        book = std::make_unique<testsupport::FixtureBook>(testsupport::FixtureFiles{
            {"run/top.htm", Page("Top")},
            {"run/chapter.htm", Page("Chapter")},
            {"run/small.htm", Page("Small")},
            {"run/ch2.htm", Page("Second")},
            {"run/pages/deep.htm", Page("Deep")},
            {"run/pages/abs.htm", Page("Absolute")},
            {"run/contents.txt", Contents()},
            {"run/index.txt", Index()},
            {"run/elsewhere.htm", Page("Elsewhere")},
        });
        book->Pack(false);
        book->Mount();
    }
    // More files, packed with the others.
    void Add(const testsupport::FixtureFiles& files) {
        CloseContainer();
        for (const auto& [path, bytes] : files) book->Write(path, bytes);
        book->Pack(false);
        book->Mount();
    }
    ~TreeBook() { CloseContainer(); }
    std::unique_ptr<testsupport::FixtureBook> book;
};

// Buttons of the current screen, as the trees see them.
struct TestButton {
    std::string go;
    QString hint;
};

class TreeTestHost : public panetest::TestHost, public TTreeHost {
public:
    TreeTestHost() {
        window.resize(800, 600);
        panelWidget = new QWidget(&window);
        panelWidget->setGeometry(33, 90, 673, 421);
        splitter = new TSplitterBar(panelWidget, QColor(200, 0, 0));
        panelWidget->hide();
        panel = panelWidget;
    }
    QWidget* BackgroundPanel() override { return panel; }
    QWidget* Splitter() override { return splitter; }
    int CurrentScreen() const override { return screen; }
    std::string ProgramFolder() const override { return "d:\\run\\"; }
    int ButtonCount() const override { return static_cast<int>(buttons.size()); }
    std::string ButtonCommand(int i) const override { return buttons.at(static_cast<std::size_t>(i)).go; }
    void SetButtonHint(int i, const QString& h) override { buttons.at(static_cast<std::size_t>(i)).hint = h; }
    void SkinMouseMove(int x, int y) override { TestHost::SkinMouseMove(x, y); }
    void SyncToPage(const std::string& origin) override {
        TestHost::SyncToPage(origin);
        if (column) column->SyncToPage(origin);
    }
    THtmlFrameTree* ActiveTree() override { return column ? column->Active() : nullptr; }

    QWidget* panelWidget;
    TSplitterBar* splitter;
    TTreeColumn* column = nullptr;
    std::vector<TestButton> buttons;
};

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override { Owners() = ROwners{}; }
    void TearDown() override {
        Reset();
        Owners() = ROwners{};
    }
    void Reset() {
        host.column = nullptr;
        column.reset();
        frame.reset();
        host.screen = 0;
    }
    static RTree Tree(const std::string& fn, int vw = 233) {
        RTree t;
        t.vw = vw;
        t.vh = 511;
        t.colorselect = RGBColor(32, 48, 112);
        t.colorselecttext = RGBColor(255, 216, 112);
        t.fn = fn;
        t.screen = 1;
        return t;
    }
    // The pane of the second screen (number 20, over the panel) and the trees; the first screen shows.
    void Make(std::vector<RTree> trees = {Tree("contents.txt"), Tree("index.txt", 153)}) {
        frame = std::make_unique<THtmlFrame>(
            std::vector<RHTML>{panetest::Pane(20, 1, QRect(33, 90, 673, 421), "d:\\run\\top.htm")}, &host);
        column = std::make_unique<TTreeColumn>(&host, trees);
        host.column = column.get();
        QApplication::processEvents();
    }
    void Switch(int screen) {
        host.screen = screen;
        frame->ShowScreenPane();
        if (column->MainTree()) column->MainTree()->ScreenChanged();
        if (column->SecondaryTree()) column->SecondaryTree()->ScreenChanged();
        QApplication::processEvents();
    }
    TTreeViews* Contents() { return column->SecondaryTree(); }
    TTreeViews* Index() { return column->MainTree(); }
    std::string Shown() { return frame->CurrentFile(); }
    void Click(TTreeViews* t, int index) {
        QTreeWidgetItem* item = t->EntryItem(index);
        t->scrollToItem(item);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(item).center());
        QApplication::processEvents();
    }
    QRect PaneRect() { return frame->CurrentViewer()->geometry(); }

    TreeBook book;
    TreeTestHost host;
    std::unique_ptr<THtmlFrame> frame;
    std::unique_ptr<TTreeColumn> column;
};

}  // namespace eb::treetest
