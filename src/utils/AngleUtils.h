#pragma once
// Angle wrapping and the joining of text pieces (property paths such as
// "Node::Def.name", file paths, event keys).
#include <initializer_list>
#include <string>
#include "core/Types.h"

namespace TUL {

// The same angle in [-pi, pi]: the fmod remainder by twoPi, then one turn
// added or taken away when it lies outside. Both bounds are kept as given.
f32 wrapAngle(f32 radians);
// The signed shortest turn from `from` to `to` (at most half a turn):
// wrapAngle(to - from), the difference taken in f32.
f32 angleDifference(f32 from, f32 to);

// Appends the texts in order to `destination`, stopping at the first null
// pointer; returns `destination`. The string grows as needed, so no length
// of input can overflow it.
std::string& strcatAll(std::string& destination, std::initializer_list<const char*> texts);
// The texts joined in order, up to the first null pointer.
std::string strcatAll(std::initializer_list<const char*> texts);

} // namespace TUL
