/*
 * Keeps a terrain's cost and the name of the grid it belongs to, and reports a name that leads to
 * no CollisionGrid. The check runs at stage 3 for a name that came earlier, and at once for a name
 * set later, so both paths end in checkGridName.
 */
#include "components/ai/Terrain.h"

#include "components/ai/CollisionGrid.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/Node.h"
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

void Terrain::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 3) checkGridName();
}

void Terrain::setCollisionGrid(Symbol gridNodePath) {
    m_collisionGrid = gridNodePath;
    // Before stage 3 the name is only stored, as the grid's node may not be there yet. The name is
    // kept even when the check fails, because appliesTo compares names and needs no grid object.
    if (m_initStage >= 3) checkGridName();
}

void Terrain::checkGridName() const {
    // A name that matches no grid ties the fixtures to none: every grid
    // passes them over, walls and all, and creatures plan through them.
    if (m_collisionGrid.empty()) return;
    // Two things can fail here, a missing node and a node without a CollisionGrid, and both give
    // the same report.
    const Node* holder = Node::find(m_collisionGrid);
    if (holder && holder->getComponent<CollisionGrid>()) return;
    DataChecks::reportOnce(this, "collisionGrid", m_collisionGrid.c_str(), "names no node with a CollisionGrid",
                           "no grid marks this terrain's fixtures");
}

void Terrain::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    cost = def.cost;
    // This goes through the setter so that a definition read after stage 3 has its grid name
    // checked as well.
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
