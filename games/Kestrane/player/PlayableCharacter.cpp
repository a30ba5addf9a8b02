#include "Kestrane/player/PlayableCharacter.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(PlayableCharacter, UpdatePhase::None)

void PlayableCharacter::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, u32>(ValueType::U32, "PlayableCharacter::Def", "characterID", "min=0 max=4",
                                               true, &Def::characterID, 0u));
    pm.registerProperty(new Property<PlayableCharacter, u32>(ValueType::U32, "PlayableCharacter", "characterID",
                                                             "min=0 max=4", true, &PlayableCharacter::characterID,
                                                             0u));
}

void PlayableCharacter::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    characterID = static_cast<const Def*>(def)->characterID;
    if (reinit) onInitStage(nullptr, 1);
}

void PlayableCharacter::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->characterID = characterID;
}

Component::Def* PlayableCharacter::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PlayableCharacter::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
