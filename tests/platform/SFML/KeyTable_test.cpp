/*
 * Checks the translation of SFML keys to the engine's key codes, where 0 means that a key has no
 * code. A table of single keys fixes the individual pairs, and loops over key ranges then cover
 * the keypad digits, the letters and the bounds of the result.
 */
#include <gtest/gtest.h>

#include "platform/Keys.h"
#include "platform/SFML/KeyTable.h"

namespace {

using sf::Keyboard;
namespace Key = TUL::Key;

struct Case {
    Keyboard::Key key;
    TUL::u32 code;
};

TEST(KeyTable, TranslatesKeysByName) {
    // Some codes are written as numbers to pin their values: 109, 122 and 57 are the characters m,
    // z and 9. Several keys share a code, such as Add and Equal or the control and system keys, so
    // a code can't be turned back into one key.
    const Case cases[] = {
        {Keyboard::A, Key::A},  // the window library's code 0
        {Keyboard::M, 109},
        {Keyboard::Z, 122},
        {Keyboard::Num0, Key::NUM0},
        {Keyboard::Num9, 57},
        {Keyboard::F1, Key::F1},
        {Keyboard::F12, 293},
        {Keyboard::Backspace, Key::BACKSPACE},
        {Keyboard::Tab, Key::TAB},
        {Keyboard::Enter, Key::RETURN},
        {Keyboard::Insert, Key::INS},
        {Keyboard::Escape, Key::ESCAPE},
        {Keyboard::Space, Key::SPACE},
        {Keyboard::Add, Key::PLUS},
        {Keyboard::Equal, Key::PLUS},
        {Keyboard::Comma, Key::COMMA},
        {Keyboard::Subtract, Key::MINUS},
        {Keyboard::Hyphen, Key::MINUS},
        {Keyboard::Period, Key::DOT},
        {Keyboard::Delete, Key::DEL},
        {Keyboard::Up, Key::UP},
        {Keyboard::Down, Key::DOWN},
        {Keyboard::Right, Key::RIGHT},
        {Keyboard::Left, Key::LEFT},
        {Keyboard::Home, Key::HOME},
        {Keyboard::End, Key::END},
        {Keyboard::PageUp, Key::PAGE_UP},
        {Keyboard::PageDown, Key::PAGE_DOWN},
        {Keyboard::LAlt, Key::LALT},
        {Keyboard::LControl, Key::LCTRL},
        {Keyboard::LSystem, Key::LCTRL},
        {Keyboard::LShift, Key::LSHFT},
        {Keyboard::RAlt, Key::RALT},
        {Keyboard::RControl, Key::RCTRL},
        {Keyboard::RSystem, Key::RCTRL},
        {Keyboard::RShift, Key::RSHFT},
        {Keyboard::LBracket, Key::LBRACKET},
        {Keyboard::RBracket, Key::RBRACKET},
        // Keys without an engine code.
        {Keyboard::Menu, 0},
        {Keyboard::Semicolon, 0},
        {Keyboard::Quote, 0},
        {Keyboard::Slash, 0},
        {Keyboard::Backslash, 0},
        {Keyboard::Tilde, 0},
        {Keyboard::Multiply, 0},
        {Keyboard::Divide, 0},
        {Keyboard::F13, 0},
        {Keyboard::F15, 0},
        {Keyboard::Pause, 0},
        {Keyboard::Unknown, 0},
        {Keyboard::KeyCount, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TUL::translateKey(c.key), c.code) << "window key " << static_cast<int>(c.key);
    }
}

TEST(KeyTable, KeypadDigitsAreNotArrowKeys) {
    for (int k = Keyboard::Numpad0; k <= Keyboard::Numpad9; ++k) {
        EXPECT_EQ(TUL::translateKey(static_cast<Keyboard::Key>(k)), 0u) << "keypad " << (k - Keyboard::Numpad0);
    }
}

TEST(KeyTable, EveryLetterAndEveryCodeFitsTheKeyState) {
    // Letters follow their order in the alphabet: C is 2 after A and gives 97 + 2 = 99, a
    // lower-case c.
    for (int k = Keyboard::A; k <= Keyboard::Z; ++k) {
        EXPECT_EQ(TUL::translateKey(static_cast<Keyboard::Key>(k)), static_cast<TUL::u32>('a' + k - Keyboard::A));
    }
    // Starts at -1, which is Keyboard::Unknown, and includes KeyCount, one past the last real key.
    // Both must give a code below the limit too, so a plain table lookup without a range check
    // wouldn't do.
    for (int k = -1; k <= Keyboard::KeyCount; ++k) {
        EXPECT_LT(TUL::translateKey(static_cast<Keyboard::Key>(k)), Key::codeCount);
    }
}

} // namespace
