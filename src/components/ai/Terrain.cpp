#include "components/ai/Terrain.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Terrain, UpdatePhase::None)

void Terrain::registerProperties() {
    const PropertyRegistrar<Def> defs{"Terrain::Def"};
    defs.field<u8>(ValueType::U8, "cost", "", &Def::cost, 100);
    defs.field<Symbol>(ValueType::ObjectName, "collisionGrid", "", &Def::collisionGrid, Symbol());
    const PropertyRegistrar<Terrain> live{"Terrain"};
    live.field<u8>(ValueType::U8, "cost", "", &Terrain::cost, 100);
    live.rw<Symbol, &Terrain::collisionGrid, &Terrain::setCollisionGrid>(ValueType::ObjectName, "collisionGrid", "",
                                                                          Symbol());
}

void Terrain::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    cost = def.cost;
    setCollisionGrid(def.collisionGrid);
    if (reinit)
        onInitStage(nullptr, 1);
}

void Terrain::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.cost = cost;
    def.collisionGrid = m_collisionGrid;
}

Component::Def* Terrain::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Terrain::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
