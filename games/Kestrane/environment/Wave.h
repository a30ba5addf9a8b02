#pragma once
// A moving water surface drawn over the top edge of the node's Path: a row
// of columns, each with a height and a vertical velocity, advanced once a
// frame by a damped step of the wave equation with a slope limit, and drawn
// as one triangle strip from the path's top edge up to the column heights.
// Bodies entering or leaving the node's Trigger push the column under them
// by their vertical momentum. The surface only shows: it pushes nothing.
//
//   <Path points="0 0 10 0 10 2 0 2"/>
//   <Trigger/>
//   <Wave columnWidth="0.5" speed="8" damping="0.98"/>
//
// The columns are laid out once, at start; a wave no camera sees keeps its
// state until it is seen again.
#include <vector>
#include "components/rendering/RenderBase2D.h"
#include "core/Rect2f.h"
#include "core/MathTypes.h"

namespace TUL {

class Node;

class Wave : public RenderBase2D {
    TUL_COMPONENT(Wave, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        f32 columnWidth = 1.0f;
        f32 speed = 1.0f;
        f32 noise = 0.1f;
        f32 maxSlope = 10.0f;
        f32 damping = 0.7f;
        f32 forceFactor = 1.0f;
        f32 lineHeight = 0.1f;
        f32 maxDisplacement = 5.0f;
    };

    struct Column {
        f32 height = 0.0f;
        f32 velocity = 0.0f;
        f32 x = 0.0f;
    };

    // The GL primitive of the sort key.
    static constexpr u32 triangleStrip = 5;
    // Propagation beyond this many column widths a second would outrun the
    // explicit step at the longest frame it takes.
    static constexpr f32 maxSpeedPerColumn = 60.0f;
    static constexpr f32 longestStep = 0.016f;
    // Every column is stepped and drawn each frame: a kilometre of water in
    // columns of a tenth stays far inside, while a level's column width of
    // 1e-7 would ask for a hundred million (gigabytes, and a frozen frame).
    static constexpr u32 maxColumns = 16384;

    Wave() : RenderBase2D(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { RenderBase2D::release(); }
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 2048: one step and one strip, for the cameras that see it.
    void update(u32 phase);
    // The simulation of one frame of dt seconds (already capped).
    void simulate(f32 dt);
    // "onEnter" and "onExit": the column under the node takes its push.
    void disturb(Node* intruder);

    f32 columnWidth() const { return m_columnWidth; }
    void setColumnWidth(f32 width);
    f32 speed() const { return m_speed; }
    void setSpeed(f32 speed);
    f32 noise() const { return m_noise; }
    void setNoise(f32 noise) { m_noise = noise; }

    const std::vector<Column>& columns() const { return m_columns; }
    std::vector<Column>& columns() { return m_columns; }
    const Rect2f& restBounds() const { return m_restBounds; }

    f32 maxSlope = 10.0f;
    f32 damping = 0.7f;
    f32 forceFactor = 1.0f;
    f32 lineHeight = 0.1f;
    f32 maxDisplacement = 5.0f;

private:
    void layOutColumns();
    void draw(u32 mask);

    f32 m_columnWidth = 1.0f;
    f32 m_columnWidthSquared = 1.0f;
    f32 m_speed = 1.0f;
    f32 m_speedSquared = 1.0f;
    f32 m_noise = 0.1f;
    Rect2f m_restBounds;
    std::vector<Column> m_columns;
    std::vector<f32> m_nextHeights;
};

} // namespace TUL
