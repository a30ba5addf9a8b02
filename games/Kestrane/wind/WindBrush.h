#pragma once
// The base of the components that paint dynamic wind into the level's
// force grid as their node's shape passes over it (the booster and the
// drawer). It holds the envelope of the wind left behind: the strength a
// cell reaches, the start-up ramp counted from the brush's last touch of
// the cell, and how long the grid then holds and fades it.
//
//   <WindDrawer targetForce="10" startUpDuration="0.5" sustainDuration="1" decayDuration="1" />
//
// A covered cell is stamped every frame and so gains nothing while the
// brush is on it: the wind builds up behind the brush. Once a cell's ramp
// is complete the brush hands it over to the grid and forgets it.
//
// Without the node "forceGrid" or without a fixture on its own node a brush
// says so once and paints nothing. Remembered cells are dropped when the
// grid goes or lays its cells out anew, and at release.
#include "Kestrane/wind/WindCells.h"
#include "componentsystem/Component.h"
#include "components/fluid/ForceGrid.h"
#include "core/MathTypes.h"
#include "core/Node.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
}

namespace TulvarGames {

class WindBrush : public TUL::Component {
    TUL_ABSTRACT_COMPONENT(WindBrush, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 targetForce = 10.0f;
        TUL::f32 startUpDuration = 0.5f;
        TUL::f32 sustainDuration = 1.0f;
        TUL::f32 decayDuration = 1.0f;
    };

    explicit WindBrush(const TUL::ComponentType* type) : TUL::Component(type) {}
    ~WindBrush() override = default;

    // Stage 0 starts afresh (no grid, no body, no cells); stage 3 binds the
    // grid of the node "forceGrid" and the node's own body.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Marks the grid cell at the position as touched now (its fading held
    // for a second from now) when the position lies inside the node's first
    // fixture and in the grid; false, changing nothing, otherwise.
    bool stampCell(const TUL::V2f& position, TUL::ForceGrid::Cell** out);
    // Raises the cell's dynamic force along the direction (not normalised)
    // to the ramp's progress since the cell's last stamp times targetForce,
    // never weakening it. When the ramp is complete the grid holds the cell
    // for sustainDuration from now and fades it over decayDuration; true
    // then. A direction shorter than 1e-6 changes nothing and is not
    // complete.
    bool rampCell(TUL::ForceGrid::Cell* cell, const TUL::V2f& direction);

    // The bound grid while it lives, else null.
    TUL::ForceGrid* forceGrid() const { return m_grid.grid(); }
    // The node's body bound at stage 3 while it lives, else null.
    TUL::Box2dBody* body() const;

    TUL::f32 targetForce = 10.0f;
    TUL::f32 startUpDuration = 0.5f;
    TUL::f32 sustainDuration = 1.0f;
    TUL::f32 decayDuration = 1.0f;

protected:
    // The grid to paint into this frame, or null. Calls forgetCells first
    // when the remembered cells are of a grid that is gone or was rebuilt.
    TUL::ForceGrid* gridForFrame();
    // Stamps every sample point of the node's world bounds, one grid cell
    // apart, and hands each stamped cell's index to `stamped`.
    template <class Stamped> void stampArea(TUL::ForceGrid& grid, Stamped&& stamped);
    // Drops the remembered cells.
    virtual void forgetCells() = 0;

private:
    WindGridBinding m_grid;
    TUL::PoolHandle m_body;
    bool m_toldNoFixture = false;
    bool m_toldStartUp = false;
};

template <class Stamped> void WindBrush::stampArea(TUL::ForceGrid& grid, Stamped&& stamped) {
    if (!m_node) return;
    forEachSamplePoint(grid, m_node->getWorldBounds(), grid.cellSize, [&](const TUL::V2f& point) {
        TUL::ForceGrid::Cell* cell = nullptr;
        TUL::u32 index = 0;
        if (stampCell(point, &cell) && cellIndex(grid, cell, index)) stamped(index);
    });
}

} // namespace TulvarGames
