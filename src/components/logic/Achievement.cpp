/*
 * Passes unlocking, clearing and the unlocked query on to SteamClient under the component's id,
 * and copies that id between Def and component. A Def is read and written in layers: the Component
 * part, the OnEvent part, then id. The last two sit in helpers that leave the init stages alone.
 */
#include "components/logic/Achievement.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "networking/SteamClient.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Achievement, UpdatePhase::None)

void Achievement::registerProperties() {
    const PropertyRegistrar<Def> defs{"Achievement::Def"};
    defs.field<FixedSymbol>(ValueType::FixedSymbolName, "id", "", &Def::id, FixedSymbol());
    const PropertyRegistrar<Achievement> live{"Achievement"};
    live.field<FixedSymbol>(ValueType::FixedSymbolName, "id", "", &Achievement::id, FixedSymbol());
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<Achievement, &Achievement::clear>("Achievement", "clear", ""));
    pm.registerProperty(new CallbackProperty<Achievement, &Achievement::setAchieved>("Achievement", "achieve", ""));
}

void Achievement::onInitStage(const Component::Def* def, u32 stage) { OnEvent::onInitStage(def, stage); }

void Achievement::release() { OnEvent::release(); }

void Achievement::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    readAchievementDef(*static_cast<const Def*>(def));
    // Runs only after every field is copied; the Def is null because the values are already in the
    // component.
    if (reinit)
        onInitStage(nullptr, 1);
}

void Achievement::readAchievementDef(const Def& def) {
    readEventDef(def);
    id = def.id;
}

void Achievement::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    writeAchievementDef(*static_cast<Def*>(def));
}

void Achievement::writeAchievementDef(Def& def) const {
    writeEventDef(def);
    def.id = id;
}

Component::Def* Achievement::createDef() const {
    // writeDef is virtual, so a subclass with a larger Def must replace createDef too; otherwise
    // its writeDef would write past this smaller object.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Achievement::defaultDef() const {
    // Built at the first call and shared by later ones; it holds the Def's own initial values, not
    // this component's.
    static const Def* defaults = new Def();
    return defaults;
}

void Achievement::onEvent(void*) {}

void Achievement::update(u32) {}

void Achievement::unlock() {
    if (!id.empty())
        SteamClient::unlockAchievement(id);
}

bool Achievement::isAchieved() const { return !id.empty() && SteamClient::isAchievementUnlocked(id); }

void Achievement::clear() {
    if (!id.empty())
        SteamClient::clearAchievement(id);
}

} // namespace TUL
