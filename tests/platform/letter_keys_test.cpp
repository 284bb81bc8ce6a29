// Letter keys known by the key, not by the character the layout types on it.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/letter_keys.h"

namespace eb {
namespace {

TEST(LetterKeysTest, ALetterKeyIsKnownByItsPlaceUnderANonLatinLayout) {
    struct RCase {
        const char* what;
        int key;
        std::uint32_t scan, virtualKey;
        const char16_t* platform;
        int expected;
    } cases[] = {
        // X and Wayland: the keycode tells the key (Russian, Greek, Ukrainian letters).
        {"Я on the Z key", 0x42F, 52, 0x6d1, u"xcb", Qt::Key_Z},
        {"Е on the T key", 0x415, 28, 0x6c5, u"xcb", Qt::Key_T},
        {"Ш on the I key", 0x428, 31, 0x6db, u"wayland", Qt::Key_I},
        {"З on the P key", 0x417, 33, 0x6da, u"xcb", Qt::Key_P},
        {"А on the F key", 0x410, 41, 0x6c1, u"xcb", Qt::Key_F},
        {"Ф on the A key", 0x424, 38, 0x6c6, u"xcb", Qt::Key_A},
        {"Ζ on the Z key", 0x396, 52, 0x7d6, u"xcb", Qt::Key_Z},
        {"І on the S key", 0x406, 39, 0x6b6, u"xcb", Qt::Key_S},
        // A Latin layout names its own letters, wherever they lie.
        {"French A on the Q place", Qt::Key_A, 24, 'a', u"xcb", Qt::Key_A},
        {"German Z on the Y place", Qt::Key_Z, 29, 'z', u"xcb", Qt::Key_Z},
        // A sign on a letter's place stays that sign.
        {"Dvorak apostrophe on the Q place", Qt::Key_Apostrophe, 24, '\'', u"xcb", Qt::Key_Apostrophe},
        // A letter key outside the letter rows is not made a letter.
        {"Х beside P", 0x425, 34, 0x6c8, u"xcb", 0x425},
        // Windows: the virtual key.
        {"Windows З", 0x417, 25, 'P', u"windows", Qt::Key_P},
        // No native codes (offscreen, other platforms): the standard Russian layout.
        {"offscreen Я", 0x42F, 0, 0, u"offscreen", Qt::Key_Z},
        {"offscreen lower-case я", 0x44F, 0, 0, u"offscreen", Qt::Key_Z},
        {"offscreen Ь", 0x42C, 0, 0, u"offscreen", Qt::Key_M},
        {"xcb without a keycode", 0x428, 0, 0, u"xcb", Qt::Key_I},
        {"offscreen Greek", 0x396, 0, 0, u"offscreen", 0x396},
        // Keys that are no letters pass as they are.
        {"F1", Qt::Key_F1, 67, 0xffbe, u"xcb", Qt::Key_F1},
        {"Escape", Qt::Key_Escape, 9, 0xff1b, u"xcb", Qt::Key_Escape},
        {"Home", Qt::Key_Home, 0, 0, u"offscreen", Qt::Key_Home},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(LayoutFreeKey(c.key, c.scan, c.virtualKey, QStringView(c.platform)), c.expected) << c.what;
}

TEST(LetterKeysTest, AnEventIsReadWithThePlatformItCameFrom) {
    // The tests run offscreen: no native codes, the Russian layout's places.
    QKeyEvent ctrlZe(QEvent::KeyPress, 0x417, Qt::ControlModifier, QStringLiteral("з"));
    EXPECT_EQ(LayoutFreeKey(ctrlZe), Qt::Key_P);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(LayoutFreeKey(plain), Qt::Key_P);
}

}  // namespace
}  // namespace eb
