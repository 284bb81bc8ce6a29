// A text field's own edit keys under the Russian layout alone: Qt reports Ctrl+C as Ctrl+С.
#include "platform/edit_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace eb {
namespace {

// The key as the Russian layout reports it: the letter it types, with Ctrl.
bool Press(QObject* field, char16_t letter, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    const QString text(QChar(QChar(letter).toUpper()));
    QKeyEvent press(QEvent::KeyPress, text[0].unicode(), mods, text);
    QApplication::sendEvent(field, &press);
    return press.isAccepted();
}

class EditKeysTest : public ::testing::Test {
protected:
    void SetUp() override { qApp->installEventFilter(&filter_); }
    void TearDown() override { qApp->removeEventFilter(&filter_); }
    LayoutFreeEditKeys filter_;
};

TEST_F(EditKeysTest, SelectCopyCutPasteAndUndoWorkInAFindField) {
    QLineEdit field;
    field.setText(QStringLiteral("океан"));
    QApplication::clipboard()->clear();
    struct Step {
        char16_t key;  // the letter on the key under the Russian layout
        const char* text;
        const char* selected;
        const char* clipboard;
    } steps[] = {
        {u'ф', "океан", "океан", ""},        // Ctrl+A
        {u'с', "океан", "океан", "океан"},   // Ctrl+C
        {u'ч', "", "", "океан"},             // Ctrl+X
        {u'м', "океан", "", "океан"},        // Ctrl+V
        {u'я', "", "", "океан"},             // Ctrl+Z: the paste undone
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QString(QChar(s.key)).toStdString());
        EXPECT_TRUE(Press(&field, s.key));
        EXPECT_EQ(field.text(), QString::fromUtf8(s.text));
        EXPECT_EQ(field.selectedText(), QString::fromUtf8(s.selected));
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(s.clipboard));
    }
}

TEST_F(EditKeysTest, TheFieldClaimsItsEditKeysBeforeTheWindowsShortcuts) {
    QLineEdit field;
    QKeyEvent copy(QEvent::ShortcutOverride, 0x0421, Qt::ControlModifier, QStringLiteral("С"));
    copy.ignore();
    QApplication::sendEvent(&field, &copy);
    EXPECT_TRUE(copy.isAccepted()) << "Ctrl+C is the field's";
    // A key the field does not edit with stays the window's: Ctrl+P prints.
    QKeyEvent print(QEvent::ShortcutOverride, 0x0417, Qt::ControlModifier, QStringLiteral("З"));
    print.ignore();
    QApplication::sendEvent(&field, &print);
    EXPECT_FALSE(print.isAccepted());
}

// Fields that hold the focus and edit through a line inside: a spin box's number and an editable
// combo box's text are selected, copied, replaced from the clipboard and restored by undo, and
// the number follows the text.
TEST_F(EditKeysTest, SpinBoxesAndEditableComboBoxesEditTheirLine) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        std::function<QString(QWidget*)> value;
    } cases[] = {
        {"spin box",
         [] {
             auto s = std::make_unique<QSpinBox>();
             s->setRange(1, 99);
             s->setValue(42);
             return std::unique_ptr<QWidget>(std::move(s));
         },
         [](QWidget* w) { return QString::number(static_cast<QSpinBox*>(w)->value()); }},
        {"double spin box",
         [] {
             auto s = std::make_unique<QDoubleSpinBox>();
             s->setLocale(QLocale::c());
             s->setDecimals(0);
             s->setRange(1, 99);
             s->setValue(42);
             return std::unique_ptr<QWidget>(std::move(s));
         },
         [](QWidget* w) { return QString::number(static_cast<QDoubleSpinBox*>(w)->value()); }},
        {"editable combo box",
         [] {
             auto c = std::make_unique<QComboBox>();
             c->setEditable(true);
             c->addItems({"42", "50"});
             return std::unique_ptr<QWidget>(std::move(c));
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> w = c.make();
        QApplication::clipboard()->clear();
        EXPECT_TRUE(Press(w.get(), u'ф'));  // Ctrl+A
        EXPECT_TRUE(Press(w.get(), u'с'));  // Ctrl+C
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("42"));
        QApplication::clipboard()->setText(QStringLiteral("17"));
        EXPECT_TRUE(Press(w.get(), u'м'));  // Ctrl+V over the selection
        EXPECT_EQ(c.value(w.get()), QStringLiteral("17"));
        EXPECT_TRUE(Press(w.get(), u'я'));  // Ctrl+Z
        EXPECT_EQ(c.value(w.get()), QStringLiteral("42"));
        EXPECT_TRUE(Press(w.get(), u'ф'));
        EXPECT_TRUE(Press(w.get(), u'ч'));  // Ctrl+X
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("42"));
    }
    // A combo box that only lists has no text to edit: its keys stay the window's.
    QComboBox list;
    list.addItems({"25%", "50%"});
    QKeyEvent copy(QEvent::ShortcutOverride, 0x0421, Qt::ControlModifier, QStringLiteral("С"));
    copy.ignore();
    QApplication::sendEvent(&list, &copy);
    EXPECT_FALSE(copy.isAccepted());
}

TEST_F(EditKeysTest, AReadOnlyTextIsCopiedButNotCut) {
    QPlainTextEdit text;
    text.setPlainText(QStringLiteral("Марс"));
    text.setReadOnly(true);
    QApplication::clipboard()->clear();
    Press(&text, u'ф');
    Press(&text, u'ч');
    EXPECT_EQ(text.toPlainText(), QStringLiteral("Марс"));
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    Press(&text, u'с');
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Марс"));
}

}  // namespace
}  // namespace eb
