#pragma once
// Values a component takes from level data, checked before the component
// sizes memory or a loop by them, or does arithmetic it can't do with
// them (levels come from other players too). A value outside what the
// component can use gives one log line naming the component, the property,
// the node and the value, and the component takes the fallback its caller
// names (its default, or a value that leaves it inert):
//
//   const u32 count = DataChecks::count(this, "subdivisions", def.subdivisions, 0, maxSubdivisions, 120);
//   m_interval = DataChecks::atLeast(this, "interval", def.interval, 0.0f, 1.0f);
//
// Each check runs where the Def is read, so a value is reported once per
// component that reads it. A value refused where it is used (each frame,
// each event) is said with `reportOnce`: once a level for the component
// and property.
#include <initializer_list>
#include <string>
#include <utility>
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {
class Component;
}

namespace TUL::DataChecks {

// The one line: "<type> on node '<node>': <property> <value> <why>; <instead>".
void report(const Component* component, const char* property, const std::string& value, const char* why,
            const std::string& instead);
// The same line, the first time in a level that the component's property
// is refused; later refusals of it in that level stay quiet.
void reportOnce(const Component* component, const char* property, const std::string& value, const char* why,
                const std::string& instead);
// A force (an impulse, a speed) made from the component's values that is
// no finite number is not applied: said once a level, naming the first of
// the values that is not finite, or else the first one (finite values
// whose product overflowed).
void reportForce(const Component* component, std::initializer_list<std::pair<const char*, f32>> values,
                 const std::string& instead);

// A whole number within [low, high]; else reported, and the fallback.
i64 count(const Component* component, const char* property, i64 value, i64 low, i64 high, i64 fallback);
// A size of two sides, each within [0, high]; else one report, and the
// fallback whole.
V2i sides(const Component* component, const char* property, V2i value, i32 high, V2i fallback);
// A number that is finite and within [low, high]; else reported, and the
// fallback.
f32 within(const Component* component, const char* property, f32 value, f32 low, f32 high, f32 fallback);
// A finite number of at least low.
f32 atLeast(const Component* component, const char* property, f32 value, f32 low, f32 fallback);
// A finite number above low.
f32 above(const Component* component, const char* property, f32 value, f32 low, f32 fallback);
// Any finite number.
f32 finite(const Component* component, const char* property, f32 value, f32 fallback);

// The value as the line prints it (its shortest form, the same in any locale).
std::string text(f32 value);

} // namespace TUL::DataChecks
