#pragma once
// Angle wrapping, the signed angle between two directions, and the joining
// of text pieces (property paths such as "Node::Def.name", file paths,
// event keys).
#include <initializer_list>
#include <string>
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

// The same angle in [-pi, pi]: the fmod remainder by twoPi, then one turn
// added or taken away when it lies outside. Both bounds are kept as given.
f32 wrapAngle(f32 radians);
// The signed shortest turn from `from` to `to` (at most half a turn):
// wrapAngle(to - from), the difference taken in f32.
f32 angleDifference(f32 from, f32 to);

// The signed angle (radians) that turns the unit vector `from` onto the unit
// vector `to`: the arc cosine of their dot product, negated where turning
// `from` by it does not give `to` back within 0.01 on both axes. So it lies
// in [-pi, pi], and the half turn is +pi, never -pi. The dot product is
// clamped to [-1, 1] first: rounding puts that of two unit vectors (and a
// vector divided by its own length) a hair past 1 where they are parallel
// or opposite, and arccos has no value there.
f32 signedAngle(const V2f& from, const V2f& to);
// The direction of a unit vector: its signed angle from the x axis (1, 0).
f32 signedAngle(const V2f& unit);

// Appends the texts in order to `destination`, stopping at the first null
// pointer; returns `destination`. The string grows as needed, so no length
// of input can overflow it.
std::string& strcatAll(std::string& destination, std::initializer_list<const char*> texts);
// The texts joined in order, up to the first null pointer.
std::string strcatAll(std::initializer_list<const char*> texts);

} // namespace TUL
