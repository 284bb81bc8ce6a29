#include "platform/edit_keys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/letter_keys.h"

namespace eb {

namespace {

enum class TEdit { None, Copy, Cut, Paste, SelectAll, Undo, Redo };

// The field's edit that the key names, as the platform binds the standard keys.
TEdit EditOf(int key, Qt::KeyboardModifiers modifiers) {
    const QKeySequence pressed(QKeyCombination(modifiers & ~Qt::KeypadModifier, static_cast<Qt::Key>(key)));
    const struct {
        QKeySequence::StandardKey standard;
        TEdit edit;
    } edits[] = {{QKeySequence::Copy, TEdit::Copy},   {QKeySequence::Cut, TEdit::Cut},   {QKeySequence::Paste, TEdit::Paste},
                 {QKeySequence::SelectAll, TEdit::SelectAll}, {QKeySequence::Undo, TEdit::Undo}, {QKeySequence::Redo, TEdit::Redo}};
    for (const auto& e : edits)
        if (QKeySequence::keyBindings(e.standard).contains(pressed)) return e.edit;
    return TEdit::None;
}

// Runs the edit on the field, as its own key handling would.
template <typename Field>
void Run(Field* f, TEdit edit, bool readOnly) {
    switch (edit) {
        case TEdit::Copy: f->copy(); break;
        case TEdit::Cut: if (!readOnly) f->cut(); break;
        case TEdit::Paste: if (!readOnly) f->paste(); break;
        case TEdit::SelectAll: f->selectAll(); break;
        case TEdit::Undo: if (!readOnly) f->undo(); break;
        case TEdit::Redo: if (!readOnly) f->redo(); break;
        case TEdit::None: break;
    }
}

bool RunEdit(QObject* o, TEdit edit) {
    if (auto* f = qobject_cast<QLineEdit*>(o)) Run(f, edit, f->isReadOnly());
    else if (auto* t = qobject_cast<QTextEdit*>(o)) Run(t, edit, t->isReadOnly());
    else if (auto* p = qobject_cast<QPlainTextEdit*>(o)) Run(p, edit, p->isReadOnly());
    else return false;
    return true;
}

bool IsTextField(const QObject* o) {
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTextEdit*>(o) || qobject_cast<const QPlainTextEdit*>(o);
}

// The field whose text the keys edit. A spin box (a page number, a font size, the print dialog's
// copies and margins) and an editable combo box hold the focus themselves and hand their keys to
// a line inside; a combo box that only lists has none.
QObject* EditedField(QObject* o) {
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(o))
        return spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (auto* combo = qobject_cast<QComboBox*>(o)) return combo->lineEdit();
    return IsTextField(o) ? o : nullptr;
}

}  // namespace

// The key is not handed on as another event: the window's own keys (which read the key by its
// place themselves) would see it twice.
bool LayoutFreeEditKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (!(k->modifiers() & Qt::ControlModifier)) return false;
    QObject* field = EditedField(watched);
    if (!field) return false;
    const int key = LayoutFreeKey(*k);
    if (key == k->key()) return false;
    const TEdit edit = EditOf(key, k->modifiers());
    if (edit == TEdit::None) return false;
    // The field claims the key before any shortcut of the window, as it does under a Latin layout.
    event->accept();
    if (type == QEvent::KeyPress) RunEdit(field, edit);
    return true;
}

}  // namespace eb
