#include "platform/SFML/KeyTable.h"

#include <array>
#include "platform/Keys.h"

namespace TUL {
namespace {

using KeyTableTable = std::array<u32, sf::Keyboard::KeyCount>;

// Built from the key names, so the numbering of the window library doesn't
// matter. Keypad digits are left out: they are no arrow keys, whatever
// their position on the pad suggests. Insert gets its own code instead of
// doubling as Return.
KeyTableTable buildTable() {
    KeyTableTable table{};
    for (int i = 0; i < 26; ++i) {
        table[sf::Keyboard::A + i] = Key::A + i;
    }
    for (int i = 0; i < 10; ++i) {
        table[sf::Keyboard::Num0 + i] = Key::NUM0 + i;
    }
    for (int i = 0; i < 12; ++i) {
        table[sf::Keyboard::F1 + i] = Key::F1 + i;
    }
    table[sf::Keyboard::Backspace] = Key::BACKSPACE;
    table[sf::Keyboard::Tab] = Key::TAB;
    table[sf::Keyboard::Enter] = Key::RETURN;
    table[sf::Keyboard::Insert] = Key::INS;
    table[sf::Keyboard::Escape] = Key::ESCAPE;
    table[sf::Keyboard::Space] = Key::SPACE;
    table[sf::Keyboard::Add] = Key::PLUS;
    table[sf::Keyboard::Equal] = Key::PLUS;
    table[sf::Keyboard::Comma] = Key::COMMA;
    table[sf::Keyboard::Subtract] = Key::MINUS;
    table[sf::Keyboard::Hyphen] = Key::MINUS;
    table[sf::Keyboard::Period] = Key::DOT;
    table[sf::Keyboard::Delete] = Key::DEL;
    table[sf::Keyboard::Up] = Key::UP;
    table[sf::Keyboard::Down] = Key::DOWN;
    table[sf::Keyboard::Right] = Key::RIGHT;
    table[sf::Keyboard::Left] = Key::LEFT;
    table[sf::Keyboard::Home] = Key::HOME;
    table[sf::Keyboard::End] = Key::END;
    table[sf::Keyboard::PageUp] = Key::PAGE_UP;
    table[sf::Keyboard::PageDown] = Key::PAGE_DOWN;
    table[sf::Keyboard::LAlt] = Key::LALT;
    table[sf::Keyboard::LControl] = Key::LCTRL;
    table[sf::Keyboard::LSystem] = Key::LCTRL;
    table[sf::Keyboard::LShift] = Key::LSHFT;
    table[sf::Keyboard::RAlt] = Key::RALT;
    table[sf::Keyboard::RControl] = Key::RCTRL;
    table[sf::Keyboard::RSystem] = Key::RCTRL;
    table[sf::Keyboard::RShift] = Key::RSHFT;
    table[sf::Keyboard::LBracket] = Key::LBRACKET;
    table[sf::Keyboard::RBracket] = Key::RBRACKET;
    return table;
}

} // namespace

u32 translateKey(sf::Keyboard::Key key) {
    static const KeyTableTable table = buildTable();
    if (key < 0 || key >= sf::Keyboard::KeyCount) {
        return 0;
    }
    return table[key];
}

} // namespace TUL
