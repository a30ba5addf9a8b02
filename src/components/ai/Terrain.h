#pragma once
// Turns the fixtures of its node from obstacles into terrain for the
// collision grids: a cell whose square a fixture overlaps gets the
// terrain's cost instead of the blocking value, and the fixtures of a body
// that is not static count for the grids at all. It does nothing by
// itself; the grids read it while they mark their cells, so a new cost
// shows at the next marking ("refresh", or a re-marking around a mover).
//
//   <node name="mud"><Box2dBody bodyType="static" /><Box2dFixture ... />
//       <Terrain cost="180" collisionGrid="level.collisionGrid" /></node>
//
// A cost above 199 still counts as blocked for the grid's neighbourhood
// rule; a cost below 100 makes a cell dearer for a search, not cheaper.
// The grid is named by its node's full dotted name, never held: a grid
// that goes with its level leaves nothing dangling here.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class Terrain : public Component {
    TUL_COMPONENT(Terrain, Component)
public:
    struct Def : Component::Def {
        u8 cost = 100;
        Symbol collisionGrid;
    };

    Terrain() : Component(&s_componentType) {}

    // Stage 3 checks that a named grid is there.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The full dotted name of the one grid's node this terrain marks; the
    // empty name marks every grid.
    Symbol collisionGrid() const { return m_collisionGrid; }
    // A name that is set once the level runs and matches no grid's node is
    // said, once a level.
    void setCollisionGrid(Symbol gridNodePath);
    bool appliesTo(Symbol gridNodePath) const { return m_collisionGrid.empty() || m_collisionGrid == gridNodePath; }

    // The value a covered cell takes (the largest of the terrains over it).
    u8 cost = 100;

private:
    void checkGridName() const;

    Symbol m_collisionGrid;
};

} // namespace TUL
