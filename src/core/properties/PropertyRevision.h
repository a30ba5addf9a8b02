#pragma once
// A number that changes whenever the property registry changes (a property
// registered, the registry cleared): what a lookup by path found before may
// be found otherwise, or freed, after it. Whoever keeps lookups compares it.
#include "core/Types.h"

namespace TUL::PropertyRevision {

u64 current();

} // namespace TUL::PropertyRevision
