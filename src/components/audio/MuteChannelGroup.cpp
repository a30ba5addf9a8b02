#include "components/audio/MuteChannelGroup.h"

#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/FMod/SoundManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MuteChannelGroup, UpdatePhase::None)

void MuteChannelGroup::registerProperties() {
    const PropertyRegistrar<Def> defs{"MuteChannelGroup::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "channelGroup", "", &Def::channelGroup, Symbol());
    defs.field<bool>(ValueType::Bool, "activeInPause", "", &Def::activeInPause, false);
    // Writing the live fields only stores them: the group follows at the
    // next pause change.
    const PropertyRegistrar<MuteChannelGroup> own{"MuteChannelGroup"};
    own.field<Symbol>(ValueType::SymbolName, "channelGroup", "", &MuteChannelGroup::channelGroup, Symbol());
    own.field<bool>(ValueType::Bool, "activeInPause", "", &MuteChannelGroup::activeInPause, false);
}

void MuteChannelGroup::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 4) return;
    applyMute();
    EventManager& events = EventManager::instance();
    if (Event* toggled = events.getEvent(Symbol("pauseToggled")); toggled && !toggled->isConnected(this)) {
        toggled->connect(this, &MuteChannelGroup::pauseToggledThunk);
        events.addListener(this, toggled);
    }
}

// The base release disconnects "pauseToggled"; the group keeps the mute
// flag it has, so a level that unloads in the pause does not blare.
void MuteChannelGroup::release() { Component::release(); }

void MuteChannelGroup::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    channelGroup = own->channelGroup;
    activeInPause = own->activeInPause;
    if (reinit) onInitStage(nullptr, 1);
}

void MuteChannelGroup::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->channelGroup = channelGroup;
    own->activeInPause = activeInPause;
}

Component::Def* MuteChannelGroup::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MuteChannelGroup::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void MuteChannelGroup::applyMute() {
    const bool paused = MotionClock::engine().isPaused();
    SoundManager::instance().setGroupMute(channelGroup, paused != activeInPause);
}

// The payload is the engine object; the flag is read from the engine the
// components run on instead.
void MuteChannelGroup::pauseToggledThunk(void* listener, void*) {
    static_cast<MuteChannelGroup*>(listener)->applyMute();
}

} // namespace TUL
