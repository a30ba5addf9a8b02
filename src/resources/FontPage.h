#pragma once
// A font draws from the texture registered under the font's own name. The
// font never keeps that texture: it asks for it by name whenever it lays
// out text, so a scene that unloads or replaces the texture can't leave the
// font pointing at a freed one.
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL::FontPage {

struct Size {
    u32 width = 0;
    u32 height = 0;
};

// The pixel size of the page texture of the font (the texture manager's
// lookup, with its fallback to the default texture); zero when there is none.
Size sizeOf(FixedSymbol fontName);
// Marks the page texture persistent, when there is one of the font's name.
void setPersistent(FixedSymbol fontName, bool persistent);

} // namespace TUL::FontPage
