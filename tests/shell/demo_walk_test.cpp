// The demo book in the main window, walked as a reader walks it: the controls clicked where the
// skin draws them, and what comes back read off the window, the status line and the files written.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <filesystem>

#include "content/pane/HtmlFrame.h"
#include "content/popup/PopupWin.h"
#include "dialogs/CoolDialog.h"
#include "html/htmlengine.h"
#include "html/htmlviewer.h"
#include "install/Extractor.h"
#include "install/PathInputBox.h"
#include "html/frameviewer.h"
#include "owners/Owners.h"
#include "platform/qtext.h"
#include "shell_fixture.h"
#include "store/text1251.h"

// Texts and rectangles in failure messages as the reader would read and measure them.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
}

namespace eb::test {
namespace {

namespace fs = std::filesystem;

// Where the demo's skin puts its controls (the description's vx, vy plus a few pixels inside).
const QPoint kRead(127, 430);           // «Читать», screen 1
const QPoint kStandardWindow(748, 166);  // ☐ «Обычное окно», screen 2
const QPoint kSaveCopy(604, 66);         // «Сохранить копию страницы», screen 2
const QPoint kFind(394, 66);             // ⌕ «Поиск по книге», screen 2
const QPoint kAddFavorite(478, 66);      // «Добавить страницу в избранное», screen 2
const QPoint kShowFavorites(436, 66);    // «Избранное», screen 2
const QPoint kDeleteFavorite(520, 66);   // «Убрать страницу из избранного», screen 2
const QPoint kGallery(297, 430);         // «Галерея», screen 1
const QPoint kGalleryBack(394, 62);      // «Назад», screen 3
const QPoint kGalleryHome(436, 62);      // «Начало галереи», screen 3
const QPoint kUnpack(724, 529);          // «Распаковать архив в папку», screen 3
const QPoint kInstallFonts(760, 529);    // «Установить шрифты показанной страницы», screen 3
const QPoint kBackToBook(640, 62);       // «К книге», screen 3
const QPoint kToGallery(748, 350);       // «Галерея и материалы», screen 2
const QPoint kReadme(474, 58);           // «Открыть файл с описанием материалов», screen 3

class DemoWalk : public OwnersTest {
protected:
    std::unique_ptr<TMainForm> OpenDemo() {
        auto f = MakeForm(fs::path(EB_DEMO_BOOK) / "run", {}, Services());
        EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        // The start clip (which the fake device cannot open) gives way to the window at its
        // own timer; then the window opens.
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->isVisible(); }));
        ticks_.RunUntilIdle();
        return f;
    }

    static std::string Shown(TMainForm& f) {
        const std::string file = LowerCase1251(f.HtmlPane()->CurrentFile());
        const auto sep = file.find_last_of("\\/");
        return sep == std::string::npos ? file : file.substr(sep + 1);
    }

    static QTreeWidget* VisibleTree(TMainForm& f) {
        for (QTreeWidget* t : f.findChildren<QTreeWidget*>())
            if (t->isVisible()) return t;
        return nullptr;
    }

    // A click on the tree's row of that caption, its chapter opened first.
    static void ClickTreeItem(QTreeWidget& tree, const QString& caption) {
        const auto found = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
        QTreeWidgetItem* item = found.front();
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
        tree.scrollToItem(item);
        const QPoint at = tree.visualItemRect(item).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    // Whether what the reader sees at that point of the window belongs to the widget.
    static bool OnTop(TMainForm& f, QWidget* w, QPoint at) {
        for (QWidget* c = f.childAt(at); c; c = c->parentWidget())
            if (c == w) return true;
        return false;
    }

    // Answers the next save dialog with that file (an empty one: cancelled); returns what it
    // proposed.
    static std::shared_ptr<QString> AnswerSaveDialog(const QString& file) {
        auto proposed = std::make_shared<QString>();
        auto answer = std::make_shared<std::function<void()>>();
        *answer = [file, proposed, answer] {
            QFileDialog* d = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) d = fd;
            if (!d) {
                QTimer::singleShot(10, *answer);
                return;
            }
            const QStringList chosen = d->selectedFiles();
            *proposed = chosen.isEmpty() ? QString() : QFileInfo(chosen.front()).fileName();
            if (file.isEmpty()) {
                d->reject();
            } else {
                // As the reader does it: the folder chosen, the name typed into the name field.
                d->setDirectory(QFileInfo(file).absolutePath());
                auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name) name->setText(QFileInfo(file).fileName());
                else d->selectFile(file);
                QMetaObject::invokeMethod(d, "accept");
            }
            *answer = nullptr;  // the chain ends
        };
        QTimer::singleShot(0, *answer);
        return proposed;
    }

    // Keys as the window system delivers them: to the window that has the focus.
    static void Type(const QString& text) {
        for (const QChar c : text) {
            QWindow* w = QGuiApplication::focusWindow();
            ASSERT_NE(w, nullptr);
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_A, QString(c), Qt::NoModifier);
        }
    }
    static QLineEdit* VisibleField(QWidget& dialog) {
        for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }

    // A click on the first run of page text holding that word, in the frame named (or the page).
    static bool ClickText(TMainForm& f, const QString& word, const char* frame = nullptr) {
        html::TFrameViewer* v = f.HtmlPane()->CurrentViewer();
        html::THTMLViewer* doc = v ? (frame ? v->FrameByName(frame) : v->ActiveViewer()) : nullptr;
        if (!doc) return false;
        for (const auto& run : doc->Document()->Runs())
            if (run.text.contains(word)) {
                QTest::mouseClick(doc->viewport(), Qt::LeftButton, {},
                                  run.rect.center() - QPoint(0, doc->VScrollBarPosition()));
                QApplication::processEvents();
                return true;
            }
        return false;
    }

    QAction* Collapse(TMainForm& f) { return f.StandardToolBar()->actions().back(); }  // «Свернуть»
};

TEST_F(DemoWalk, LeavingTheStandardWindowKeepsThePageAndTheContentsColumn) {
    auto f = OpenDemo();
    ClickSkin(*f, kRead);
    ticks_.RunUntilIdle();
    ASSERT_EQ(f->CurrentScreen(), 1);
    QTreeWidget* tree = VisibleTree(*f);
    ASSERT_NE(tree, nullptr);
    ClickTreeItem(*tree, QStringLiteral("Юпитер"));
    ASSERT_EQ(Shown(*f), "jupiter.htm");
    const QRect column(tree->mapTo(f.get(), QPoint(0, 0)), tree->size());
    const QRect page(f->HtmlPane()->CurrentViewer()->mapTo(f.get(), QPoint(0, 0)),
                     f->HtmlPane()->CurrentViewer()->size());
    ASSERT_FALSE(column.intersects(page));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ClickSkin(*f, kStandardWindow);
        ASSERT_TRUE(f->InStandardLayout());
        EXPECT_EQ(Shown(*f), "jupiter.htm");
        Collapse(*f)->trigger();
        QApplication::processEvents();
        ticks_.RunUntilIdle();
        ASSERT_FALSE(f->InStandardLayout());
        // The same page, and the contents column beside it where it was, not under the page.
        EXPECT_EQ(Shown(*f), "jupiter.htm");
        EXPECT_EQ(f->CurrentScreen(), 1);
        EXPECT_TRUE(tree->isVisible());
        EXPECT_EQ(QRect(tree->mapTo(f.get(), QPoint(0, 0)), tree->size()), column);
        EXPECT_EQ(QRect(f->HtmlPane()->CurrentViewer()->mapTo(f.get(), QPoint(0, 0)),
                        f->HtmlPane()->CurrentViewer()->size()),
                  page);
        EXPECT_TRUE(OnTop(*f, tree, column.center()));
    }
}

TEST_F(DemoWalk, ACopyOfThePageGoesWhereTheReaderSaysAndAFailedOneSaysSo) {
    auto f = OpenDemo();
    ClickSkin(*f, kRead);
    ticks_.RunUntilIdle();
    ASSERT_EQ(Shown(*f), "start.htm");
    ASSERT_NE(f->StatusLine(), nullptr);
    testsupport::TempDir out;
    const QString target = QString::fromStdString((out.Path() / "копия.htm").string());

    // The reading screen has no path box: the reader is asked, and the copy is the page itself.
    auto proposed = AnswerSaveDialog(target);
    ClickSkin(*f, kSaveCopy);
    EXPECT_EQ(*proposed, QStringLiteral("start.htm"));
    ASSERT_TRUE(QFileInfo::exists(target)) << f->StatusLine()->Message().toStdString();
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("<title>"));
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Файл скопирован"));

    // Cancelled: nothing written, nothing said.
    f->StatusLine()->ClearStatus();
    AnswerSaveDialog(QString());
    ClickSkin(*f, kSaveCopy);
    EXPECT_EQ(f->StatusLine()->Message(), QString());

    // A place that cannot be written (the process folder takes no new files, whoever runs the
    // test): no file, and the status line says the copy was not made.
    const QString blocked = QStringLiteral("/proc/копия.htm");
    AnswerSaveDialog(blocked);
    ClickSkin(*f, kSaveCopy);
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Файл не скопирован"));
    EXPECT_FALSE(QFileInfo::exists(blocked));
}

TEST_F(DemoWalk, WhatTheReaderTypesIntoTheSearchDialogReachesItsField) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Ctrl+F" : "the search button");
        auto f = OpenDemo();
        f->CreateSkinnedDialog();
        ClickSkin(*f, kRead);
        ticks_.RunUntilIdle();
        ASSERT_EQ(f->CurrentScreen(), 1);
        if (byKey)
            QTest::keyClick(f->windowHandle(), Qt::Key_F, Qt::ControlModifier);
        else
            ClickSkin(*f, kFind);
        QWidget* dialog = Owners().dialog ? Owners().dialog->DialogWindow() : nullptr;
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        // Typed at once, while the dialog still fades in, and after.
        Type(QStringLiteral("ок"));
        ticks_.RunUntilIdle();
        Type(QStringLiteral("еан"));
        QLineEdit* field = VisibleField(*dialog);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QStringLiteral("океан"));
        EXPECT_EQ(QApplication::focusWidget(), field);
        Owners().dialog->CloseDialog();
        f.reset();
        Owners() = ROwners{};
    }
}

TEST_F(DemoWalk, AWordOfAnotherPageIsFoundByTheIndexAndThePageModeSearchesTheOpenPage) {
    auto f = OpenDemo();
    f->CreateSkinnedDialog();
    ClickSkin(*f, kRead);
    ticks_.RunUntilIdle();
    QTreeWidget* tree = VisibleTree(*f);
    ASSERT_NE(tree, nullptr);
    ClickTreeItem(*tree, QStringLiteral("Сатурн"));
    ASSERT_EQ(Shown(*f), "saturn.htm");
    auto* dialog = Owners().dialog;
    ASSERT_NE(dialog, nullptr);
    auto search = [&](const QString& word) {
        QTest::keyClick(f->windowHandle(), Qt::Key_F, Qt::ControlModifier);
        ticks_.RunUntilIdle();
        QLineEdit* field = VisibleField(*dialog->DialogWindow());
        ASSERT_NE(field, nullptr);
        field->clear();
        Type(word);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([] { return Owners().pageSearch->IsSearchIdle(); }));
    };

    // «По индексу», the dialog's first mode: the pages that hold the word, the Earth among them.
    search(QStringLiteral("океан"));
    auto* list = dialog->DialogWindow()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    QStringList titles;
    for (int i = 0; i < list->count(); ++i) titles << list->item(i)->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("Земля"))) << titles.join(QStringLiteral(", ")).toStdString();

    // «На странице»: the open page only, as its caption says.
    auto* cool = dynamic_cast<TCoolDialog*>(dialog);
    ASSERT_NE(cool, nullptr);
    const QPoint page = cool->SwitchRects().at(1).center();
    QTest::mouseMove(cool, page);
    QTest::mousePress(cool, Qt::LeftButton, {}, page);
    QTest::mouseRelease(cool, Qt::LeftButton, {}, page);
    ticks_.RunUntilIdle();
    search(QStringLiteral("океан"));
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Текст не найден"));
    EXPECT_EQ(Shown(*f), "saturn.htm");
    search(QStringLiteral("кольца"));
    EXPECT_EQ(f->StatusLine()->Message(), QString());
    EXPECT_EQ(Shown(*f), "saturn.htm");
    dialog->CloseDialog();
}

// The gallery's materials with the reader's home and temporary folders of the test's own.
class DemoGallery : public DemoWalk {
protected:
    void SetUp() override {
        DemoWalk::SetUp();
        oldHome_ = qgetenv("HOME");
        oldTemp_ = qgetenv("TMPDIR");
        qputenv("HOME", QByteArray::fromStdString(home_.Path().string()));
        qputenv("TMPDIR", QByteArray::fromStdString(temp_.Path().string()));
    }
    void TearDown() override {
        qputenv("HOME", oldHome_);
        if (oldTemp_.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", oldTemp_);
        DemoWalk::TearDown();
    }
    std::unique_ptr<TMainForm> OpenMaterials() {
        auto f = OpenDemo();
        ClickSkin(*f, kGallery);
        ticks_.RunUntilIdle();
        EXPECT_EQ(f->CurrentScreen(), 2);
        EXPECT_EQ(Shown(*f), "index.htm");
        EXPECT_TRUE(ClickText(*f, QStringLiteral("материалов")));
        EXPECT_NE(LowerCase1251(f->HtmlPane()->CurrentFile()).find("files\\index.htm"), std::string::npos);
        return f;
    }
    // The reader types a folder into the path box.
    static QString TypeDestination(const fs::path& folder) {
        auto* x = dynamic_cast<TExtractor*>(Owners().extractor);
        if (!x || x->Boxes().Boxes().empty()) return {};
        QLineEdit* box = x->Boxes().Boxes().front();
        const QString text = QString::fromStdString(folder.string());
        box->setText(text);
        return text;
    }
    testsupport::TempDir home_, temp_, out_;
    QByteArray oldHome_, oldTemp_;
};

TEST_F(DemoGallery, UnpackingCopyingAndInstallingSayWhatTheyDid) {
    auto f = OpenMaterials();
    ASSERT_NE(f->StatusLine(), nullptr);
    ASSERT_FALSE(TypeDestination(out_.Path()).isEmpty());

    // The table copied into the box's folder.
    ASSERT_TRUE(ClickText(*f, QStringLiteral("Скопировать")));
    EXPECT_TRUE(fs::is_regular_file(out_.Path() / "table.txt"));
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Файл скопирован"));

    // The archive listed, then unpacked whole: the folder made is named.
    ASSERT_TRUE(ClickText(*f, QStringLiteral("RAR")));
    ASSERT_TRUE(f->HtmlPane()->IsArchiveListing());
    ClickSkin(*f, kUnpack);
    EXPECT_TRUE(fs::is_directory(out_.Path() / "planets.rar"));
    EXPECT_FALSE(fs::is_empty(out_.Path() / "planets.rar"));
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Распаковано: planets.rar"));

    // Back out of the listing by the gallery's own button, to the font page, and its font installed.
    for (int i = 0; i < 5 && f->HtmlPane()->IsArchiveListing(); ++i) ClickSkin(*f, kGalleryBack);
    ASSERT_FALSE(f->HtmlPane()->IsArchiveListing());
    ASSERT_TRUE(ClickText(*f, QStringLiteral("Шрифт")));
    ClickSkin(*f, kInstallFonts);
    ASSERT_EQ(fonts_.Installed().size(), 1);
    EXPECT_TRUE(fonts_.Installed().front().endsWith(QStringLiteral("Comfortaa-Regular.ttf")));
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Установлено шрифтов: 1"));
    // A page without fonts: the press is answered too.
    ClickSkin(*f, kGalleryHome);
    EXPECT_EQ(Shown(*f), "index.htm");
    ClickSkin(*f, kInstallFonts);
    EXPECT_EQ(fonts_.Installed().size(), 1);
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Шрифтов для установки нет"));
}

TEST_F(DemoGallery, TheGalleryLeavesAnArchiveListingByItsButtonsAndItsPageMenu) {
    auto f = OpenMaterials();
    const std::string materials = f->HtmlPane()->CurrentFile();
    ASSERT_TRUE(ClickText(*f, QStringLiteral("RAR")));
    ASSERT_TRUE(f->HtmlPane()->IsArchiveListing());

    // Leaving the screen and coming back shows the screen's last page: the listing.
    ClickSkin(*f, kBackToBook);
    ticks_.RunUntilIdle();
    ASSERT_EQ(f->CurrentScreen(), 1);
    ClickSkin(*f, kToGallery);
    ticks_.RunUntilIdle();
    ASSERT_EQ(f->CurrentScreen(), 2);
    EXPECT_TRUE(f->HtmlPane()->IsArchiveListing());

    // «Назад» steps out of it to the page it was opened from.
    for (int i = 0; i < 3 && f->HtmlPane()->IsArchiveListing(); ++i) ClickSkin(*f, kGalleryBack);
    EXPECT_FALSE(f->HtmlPane()->IsArchiveListing());
    EXPECT_TRUE(SameText1251(f->HtmlPane()->CurrentFile(), materials)) << f->HtmlPane()->CurrentFile();

    // «Начало галереи» leaves it at once.
    ASSERT_TRUE(ClickText(*f, QStringLiteral("RAR")));
    ASSERT_TRUE(f->HtmlPane()->IsArchiveListing());
    ClickSkin(*f, kGalleryHome);
    EXPECT_FALSE(f->HtmlPane()->IsArchiveListing());
    EXPECT_EQ(Shown(*f), "index.htm");
    EXPECT_NE(LowerCase1251(f->HtmlPane()->CurrentFile()).find("gallery\\"), std::string::npos);

    // And the gallery has the page menu: a right click in the page opens it with those two first.
    ASSERT_TRUE(ClickText(*f, QStringLiteral("материалов")));
    ASSERT_TRUE(ClickText(*f, QStringLiteral("RAR")));
    html::THTMLViewer* bottom = f->HtmlPane()->CurrentViewer()->FrameByName("Bot");
    ASSERT_NE(bottom, nullptr);
    QTest::mouseClick(bottom->viewport(), Qt::RightButton, {}, QPoint(200, 150));
    QApplication::processEvents();
    TPopupWindow* menu = nullptr;
    for (TPopupWindow* p : f->findChildren<TPopupWindow*>())
        if (p->isVisible()) menu = p;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TPopupWindow*>(w); p && p->isVisible()) menu = p;
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (int i = 0; i < menu->ItemCount(); ++i) items << menu->Item(i).Caption();
    EXPECT_EQ(items.mid(0, 2), (QStringList{QStringLiteral("Назад"), QStringLiteral("Начало галереи")}));
}

TEST_F(DemoGallery, WhatTheSystemCannotOpenIsSaidToHaveFailed) {
    auto f = OpenMaterials();
    ClickSkin(*f, kReadme);
    ASSERT_EQ(shell_.OpenedFiles().size(), 1);
    EXPECT_TRUE(shell_.OpenedFiles().front().endsWith(QStringLiteral("readme.txt")));
    EXPECT_EQ(f->StatusLine()->Message(), QString());
    shell_.SetSucceed(false);
    ClickSkin(*f, kReadme);
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Не удалось открыть файл"));
    ASSERT_TRUE(ClickText(*f, QStringLiteral("Программа")));
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Не удалось запустить программу"));
}

TEST_F(DemoWalk, AddingAFavoriteIsAnswered) {
    auto f = OpenDemo();
    ClickSkin(*f, kRead);
    ticks_.RunUntilIdle();
    ASSERT_NE(f->StatusLine(), nullptr);
    ClickSkin(*f, kAddFavorite);
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Добавлено в избранное"));
    ClickSkin(*f, kAddFavorite);
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Эта страница уже в избранном"));
}

// With no favorites the list has nothing to show: either press says so instead of doing nothing.
TEST_F(DemoWalk, AnEmptyFavoritesListIsAnswered) {
    auto f = OpenDemo();
    ClickSkin(*f, kRead);
    ticks_.RunUntilIdle();
    ASSERT_NE(f->StatusLine(), nullptr);
    const auto shownPopup = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TPopupWindow*>(w) && w->isVisible()) return true;
        for (TPopupWindow* p : f->findChildren<TPopupWindow*>())
            if (p->isVisible()) return true;
        return false;
    };
    for (const QPoint& button : {kShowFavorites, kDeleteFavorite}) {
        f->StatusLine()->ShowStatus(QString());
        ClickSkin(*f, button);
        EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("В избранном нет страниц"));
        EXPECT_FALSE(shownPopup());
    }
    // With one, the list opens and the status line keeps what adding said.
    ClickSkin(*f, kAddFavorite);
    ClickSkin(*f, kShowFavorites);
    EXPECT_TRUE(shownPopup());
    EXPECT_EQ(f->StatusLine()->Message(), QStringLiteral("Добавлено в избранное"));
}

}  // namespace
}  // namespace eb::test
