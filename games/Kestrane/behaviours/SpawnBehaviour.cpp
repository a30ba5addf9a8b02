/*
 * Ties a spawner's running time to a brain state: enter starts it and leave stops it. The name is
 * the lasting setting, while the handle and the type id are derived from it by setSpawner, both at
 * stage 3 and on a later change of name. With nothing bound, entering and leaving just run the
 * base behaviour.
 */
#include "Kestrane/behaviours/SpawnBehaviour.h"

#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/logic/Spawner.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(SpawnBehaviour, UpdatePhase::None)

void SpawnBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"SpawnBehaviour::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "spawner", "", &Def::spawner, Symbol());
    const PropertyRegistrar<SpawnBehaviour> own{"SpawnBehaviour"};
    // Goes through the setter, so that a name written at run time also binds the new spawner.
    own.rw<Symbol, &SpawnBehaviour::spawner, &SpawnBehaviour::setSpawner>(ValueType::SymbolName, "spawner", "", Symbol());
}

void SpawnBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage != 3) return;
    m_spawner = PoolHandle();
    m_spawnerType = 0;
    setSpawner(m_spawnerName);
}

Spawner* SpawnBehaviour::spawnerComponent() const {
    // The cast holds because setSpawner searches by Spawner's type id before it fills the handle.
    return static_cast<Spawner*>(liveComponent(m_spawnerType, m_spawner));
}

void SpawnBehaviour::setSpawner(Symbol name) {
    m_spawnerName = name;
    // Too early to search the node: the name is only stored, and stage 3 calls here again with it.
    if (m_initStage <= 1 || !m_node) return;
    Component* found =
        m_node->findComponent(static_cast<u16>(Spawner::s_componentType.id), true, name, false, false);
    m_spawner = found ? found->handle() : PoolHandle();
    // The found component's own type id is kept, as it may be a subclass of Spawner.
    m_spawnerType = found ? found->getType()->id : 0;
}

void SpawnBehaviour::enter(void* previousState) {
    if (Spawner* own = spawnerComponent()) own->start();
    Behaviour::enter(previousState);
}

void SpawnBehaviour::leave(void* nextState) {
    if (Spawner* own = spawnerComponent()) own->stop();
    Behaviour::leave(nextState);
}

void SpawnBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    setSpawner(static_cast<const Def*>(def)->spawner);
    CreatureValues::refuseNonFinite(this);
    // Stage 1 does not touch the binding made by setSpawner above.
    if (reinit) onInitStage(nullptr, 1);
}

void SpawnBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    static_cast<Def*>(def)->spawner = m_spawnerName;
}

Component::Def* SpawnBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SpawnBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
