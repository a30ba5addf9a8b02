#pragma once
// The engine's key numbering. Keyboard state, key signals, key mappings and
// key names in files all use these codes; the window's key table turns the
// window library's key codes into them. Codes 0 to 304 are real keys (the
// input state keeps one entry per code); NONE means "no key" and ANY is a
// wildcard that is never held.
#include "core/Types.h"

namespace TUL::Key {

enum Code : i32 {
    BACKSPACE = 8,
    TAB = 9,
    RETURN = 13,
    ESCAPE = 27,
    SPACE = 32,
    HASH = 35,
    PLUS = 43,
    COMMA = 44,
    MINUS = 45,
    DOT = 46,
    NUM0 = 48, NUM1, NUM2, NUM3, NUM4, NUM5, NUM6, NUM7, NUM8, NUM9,
    // Letters carry the codes of their lower-case characters.
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M,
    N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    DEL = 127,
    UP = 273,
    DOWN = 274,
    RIGHT = 275,
    LEFT = 276,
    INS = 277,
    HOME = 278,
    END = 279,
    PAGE_UP = 280,
    PAGE_DOWN = 281,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
    LALT = 297,
    LCTRL = 298,
    LSHFT = 299,
    RALT = 300,
    RCTRL = 301,
    RSHFT = 302,
    LBRACKET = 303,
    RBRACKET = 304,
    NONE = 305,
    ANY = 9999,
};

// Number of real key codes (0 .. 304): the size of every key-state table.
constexpr u32 codeCount = 305;

static_assert(Z == 122 && NUM9 == 57 && F15 == 296, "key numbering");

} // namespace TUL::Key
