/*
 * Records the volume of each play call in a list and starts no sound itself.
 */
#include "platform/FMod/SoundEvent.h"

#include "componentsystem/ComponentManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SoundEvent, UpdatePhase::None)

void SoundEvent::registerProperties() {}

void SoundEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Only stage 0 empties the list; readDef with reinit runs stage 1, so the recorded volumes
    // outlive a re-read definition.
    if (stage == 0) playedVolumes.clear();
}

void SoundEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // Reinitialising is held back from the base and done once, below.
    Component::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* SoundEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SoundEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SoundEvent::play(f32 volume) { playedVolumes.push_back(volume); }

} // namespace TUL
