#pragma once
// A wind brush that draws wind along its own way: a moving physics object
// stamps the grid cells it passes over and leaves behind it wind that
// points the way it was moving when it first touched each cell.
//
//   <node name="leaf"><Box2dBody /><Box2dFixture ... /><WindDrawer targetForce="8" /></node>
//
// A drawer at rest (or without a body) leaves wind towards +x.
#include <map>
#include "Kestrane/wind/WindBrush.h"

namespace TulvarGames {

class WindDrawer : public WindBrush {
    TUL_COMPONENT(WindDrawer, WindBrush)
public:
    struct Def : WindBrush::Def {};

    WindDrawer() : WindBrush(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 2048.
    void update(TUL::u32 phase);

    // The unit direction of the body's motion; (1, 0) at rest or without
    // a body.
    TUL::V2f direction() const;
    // Cells stamped and not yet handed over to the grid, by index, each
    // with the direction it was first stamped with.
    const std::map<TUL::u32, TUL::V2f>& touchedCells() const { return m_touchedCells; }

protected:
    void forgetCells() override { m_touchedCells.clear(); }

private:
    std::map<TUL::u32, TUL::V2f> m_touchedCells;
};

} // namespace TulvarGames
