#pragma once
// Makes a physics object react to the wind of the level's force grid. In
// every fixed step it reads the wind at its node and keeps it as
// appliedForce; an ordinary body is pushed with four times that force at
// its centre of mass, before the world's step. On the bird (a node that
// also carries a BirdFlyingMovement) it pushes nothing: the bird's flying
// and folding movements read appliedForce and fold the wind into their own
// flight.
//
//   <CarriedByWind useInterpolatedForce="true" />
//
// Without interpolation the wind is the cell at the node's own position;
// with it, the bilinear blend of the four cells around the body's
// position, which gives no wind in the grid's last two columns and rows.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "Kestrane/wind/WindCells.h"

namespace TUL {
class ForceGrid;
}

namespace TulvarGames {

class CarriedByWind : public TUL::Component {
    TUL_COMPONENT(CarriedByWind, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool useInterpolatedForce = false;
    };

    CarriedByWind() : TUL::Component(&s_componentType) {}

    // Stage 0 starts afresh (no own Def, no wind, no grid); stage 2 looks
    // for the bird's flying movement; stage 3 binds the grid of the node
    // "forceGrid". A wind component on an inactive node stays active.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    // Switched off, the component finds no wind: its last value would
    // otherwise go on carrying the bird, whose movements read it.
    TUL::u32 applyActive(bool active) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 4, every fixed step.
    void update(TUL::u32 phase);

    // The wind found in the last step; (0, 0) when there was none and
    // while the component is switched off.
    TUL::V2f appliedForce() const { return m_appliedForce; }
    // The grid while it lives, else null.
    TUL::ForceGrid* forceGrid() const;
    bool hasFlyingMovement() const { return m_hasFlyingMovement; }

    bool useInterpolatedForce = false;

private:
    WindGridBinding m_forceGrid;
    bool m_hasFlyingMovement = false;
    TUL::V2f m_appliedForce{0.0f, 0.0f};
};

} // namespace TulvarGames
