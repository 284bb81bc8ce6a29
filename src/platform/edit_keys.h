#pragma once
// Qt's own editing keys of text fields (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z, ...) name keys of
// the keyboard. Under a layout without Latin letters (Russian alone) Qt reports the key by the
// letter it types, and the fields find no such key: their copy, paste, cut, undo and select-all
// do nothing. Installed on the application, this reads such a key by its place on the keyboard
// (see letter_keys.h) and runs the field's edit, so that the edit keys work under any layout.
#include <QObject>

namespace eb {

class LayoutFreeEditKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace eb
