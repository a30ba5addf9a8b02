#pragma once
// The creature components that tests use by their game names, from the
// game's own classes.
#include "Kestrane/creatures/FlyToPosition.h"

namespace KestraneTest {

using TulvarGames::FlyToPosition;

} // namespace KestraneTest
