#pragma once
// A small record that names an editor object: its kind (0 material by name,
// 1 node by full dotted path, 2 node template by name, 3 component by
// component path, 4 property by property path) and the name. It holds no
// pointer, so it stays safe when the object goes; whoever shows the object
// looks it up by name again.
#include "core/Symbol.h"
#include "core/Types.h"

namespace Gwen::Controls {

struct HeldObjectRef {
    TUL::u32 kind = 0;
    TUL::Symbol name;
};

} // namespace Gwen::Controls
