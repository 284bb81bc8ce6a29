#pragma once
// Which letter key was pressed, whatever the keyboard layout. Shortcuts such as Ctrl+P name a key
// of the keyboard, not a character: under a Russian layout that key types "З" and Qt reports it
// as such, yet the reader still means Ctrl+P. A layout with Latin letters names its own keys (so
// a French reader's Ctrl+A is the key marked A); any other layout is read by the key's position
// on the keyboard, as Windows' own virtual keys do.
#include <QChar>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStringView>
#include <cstdint>
#include <string>

namespace eb {

namespace letterkeys {

// The letters of the three letter rows, left to right, and what the standard Russian layout
// types on the same keys.
struct RLetterRow {
    std::uint32_t firstKeycode;  // X and Wayland keycode (the kernel's code + 8) of the row's first key
    const char* latin;
    const char16_t* russian;
};
constexpr RLetterRow kRows[] = {
    {24, "QWERTYUIOP", u"ЙЦУКЕНГШЩЗ"},
    {38, "ASDFGHJKL", u"ФЫВАПРОЛД"},
    {52, "ZXCVBNM", u"ЯЧСМИТЬ"},
};

inline bool IsLatinLetterKey(int key) { return key >= Qt::Key_A && key <= Qt::Key_Z; }

// A letter of another script (Cyrillic, Greek, ...): a key that types a sign instead is that
// sign's key, as under a Latin layout with signs on letter places.
inline bool IsOtherLetterKey(int key) { return key > 0x7F && key <= 0xFFFF && QChar(static_cast<char16_t>(key)).isLetter(); }

inline int ByKeycode(std::uint32_t code) {
    for (const RLetterRow& r : kRows) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::char_traits<char>::length(r.latin));
        if (code >= r.firstKeycode && code < r.firstKeycode + n) return r.latin[code - r.firstKeycode];
    }
    return 0;
}

inline int ByRussianLetter(int key) {
    const char16_t upper = QChar(static_cast<char16_t>(key)).toUpper().unicode();
    for (const RLetterRow& r : kRows)
        for (std::size_t i = 0; r.russian[i]; ++i)
            if (r.russian[i] == upper) return r.latin[i];
    return 0;
}

}  // namespace letterkeys

// The Qt key (Qt::Key_A ... Qt::Key_Z) of a letter key, or the event's own key for any other,
// from the parts of an event: platform is the name of the Qt platform that delivered it
// ("xcb", "wayland", "windows", ...), whose native codes tell the key's position; with none
// (offscreen, or a platform whose codes are not known here) a letter of the standard Russian
// layout is read by its place on the keyboard.
inline int LayoutFreeKey(int key, std::uint32_t nativeScanCode, std::uint32_t nativeVirtualKey, QStringView platform) {
    if (letterkeys::IsLatinLetterKey(key) || !letterkeys::IsOtherLetterKey(key)) return key;
    if (platform == u"xcb" || platform.startsWith(u"wayland")) {
        // The keycode is the key's place on the keyboard, whatever group is active.
        if (const int k = letterkeys::ByKeycode(nativeScanCode)) return k;
    } else if (platform == u"windows") {
        // Windows' virtual key already is the layout-free key ('A' ... 'Z').
        if (nativeVirtualKey >= 'A' && nativeVirtualKey <= 'Z') return static_cast<int>(nativeVirtualKey);
    }
    if (const int k = letterkeys::ByRussianLetter(key)) return k;
    return key;
}

// The same for a key event of this application.
inline int LayoutFreeKey(const QKeyEvent& event) {
    return LayoutFreeKey(event.key(), event.nativeScanCode(), event.nativeVirtualKey(), QGuiApplication::platformName());
}

}  // namespace eb
