#pragma once
// The sound event component lives with the other audio components.
#include "components/audio/SoundEvent.h"
