#pragma once
// A small record that names an editor object: its kind (0 material by name,
// 1 node by full dotted path, 2 node template by name, 3 component by
// component path, 4 property by property path) and the name. It holds no
// pointer, so it stays safe when the object goes; whoever shows the object
// looks it up by name again.
#include "core/Symbol.h"
#include "core/Types.h"
#include "ui/tulved/gwen/Structures.h"

namespace Gwen::Controls {

struct HeldObjectRef {
    TUL::u32 kind = 0;
    TUL::Symbol name;
};

// How the editor's lists show and store each kind: the finder's row
// prefix, the stack's stored marker and the row colour. A kind past the
// table has none of them.
struct HeldObjectKindLook {
    const char* prefix;
    const char* marker;
    Color color;
};

inline const HeldObjectKindLook* heldObjectKindLook(TUL::u32 kind) {
    static constexpr HeldObjectKindLook looks[] = {
        {"[M] ", "#MATERIAL#", Color(178, 32, 38, 255)},  {"[N] ", "#NODE#", Color(188, 55, 177, 255)},
        {"[T] ", "#TEMPLATE#", Color(44, 166, 38, 255)},  {"[C] ", "#COMPONENT#", Color(44, 32, 178, 255)},
        {"[P] ", "#PROPERTY#", Color(178, 178, 38, 255)},
    };
    return kind < sizeof looks / sizeof looks[0] ? &looks[kind] : nullptr;
}

} // namespace Gwen::Controls
