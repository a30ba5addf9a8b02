/*
 * Checks two scalar widths at compile time.
 */
#include "core/Types.h"

// The language leaves double's size open.
static_assert(sizeof(TUL::u64) == 8 && sizeof(TUL::f64) == 8, "fixed-width types");
