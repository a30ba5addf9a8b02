#pragma once
// A wind brush that strengthens the level's own wind. Once per frame it
// may turn its body, by torque, to face along the static wind at its
// position, and it stamps every grid cell under its fixture; the cells it
// has left behind are ramped up along their own static wind to the brush's
// strength, then held and faded by the grid. Cells without static wind are
// never ramped.
//
//   <node name="kite"><Box2dBody /><Box2dFixture ... />
//     <WindBooster rotationSpeed="150" rotationInertia="0.8" orient="true" targetForce="12" /></node>
//
// Orienting needs the node's body; without one the booster only paints.
#include <set>
#include "Kestrane/wind/WindBrush.h"

namespace TulvarGames {

class WindBooster : public WindBrush {
    TUL_COMPONENT(WindBooster, WindBrush)
public:
    struct Def : WindBrush::Def {
        TUL::f32 rotationSpeed = 150.0f;
        TUL::f32 rotationInertia = 0.8f;
        bool orient = true;
    };

    WindBooster() : WindBrush(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 2048.
    void update(TUL::u32 phase);

    // The angle (radians, counter-clockwise from the up axis) that turns
    // the up axis onto the unit direction d.
    static TUL::f32 targetAngle(const TUL::V2f& d);
    // Indices of the cells stamped and not yet handed over to the grid.
    const std::set<TUL::u32>& touchedCells() const { return m_touchedCells; }

    TUL::f32 rotationSpeed = 150.0f;
    TUL::f32 rotationInertia = 0.8f;
    bool orient = true;

protected:
    void forgetCells() override { m_touchedCells.clear(); }

private:
    void turnAlongWind(TUL::ForceGrid& grid);

    // Ordered by index, which is the order of the cells in memory.
    std::set<TUL::u32> m_touchedCells;
};

} // namespace TulvarGames
