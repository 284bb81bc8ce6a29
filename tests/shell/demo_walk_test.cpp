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
#include "dialogs/CoolDialog.h"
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

class DemoWalk : public OwnersTest {
protected:
    std::unique_ptr<TMainForm> OpenDemo() {
        RStartup st;
        st.programFolder = fs::path(EB_DEMO_BOOK) / "run";
        auto f = std::make_unique<TMainForm>(st, Services());
        f->OnApplicationEnd = [this] { ++appEnds_; };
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

}  // namespace
}  // namespace eb::test
