#pragma once
// Tests that empty the enumeration registry put it back as the engine's
// start-up fills it, since every later test reads levels, templates and
// settings through those names.
#include "components/box2d/Box2dFixture.h"
#include "components/fluid/ForceGrid.h"
#include "components/motion/Snap.h"
#include "core/Layer.h"
#include "core/MusicManager.h"
#include "graphics/Renderer2D.h"
#include "core/properties/EnumDescriptor.h"
#include "components/audio/SoundEvent.h"
#include "Kestrane/GameEnums.h"
#include "resources/Animation.h"

namespace TestSupport {

inline void restoreStartupEnumerations() {
    TUL::EnumDescriptor::destroyAll();
    TUL::EnumDescriptor::registerEngineEnums();
    TUL::SoundEvent::registerSoundEnumerations();
    TUL::ForceGrid::registerForceType();
    TUL::MusicManager::registerTimingEnumeration();
    TUL::Layer::registerEnumeration();
    TUL::Animation::registerTypes();
    TUL::Box2dFixture::registerShapeType();
    TUL::Snap::registerStretchMode();
    TUL::Renderer2D::registerWrapMode();
}

} // namespace TestSupport
