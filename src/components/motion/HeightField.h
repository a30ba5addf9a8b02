#pragma once
// A rippling surface, such as water: a row of columns, each with a height
// offset and a vertical velocity. Every fixed step relaxes each column
// toward its neighbours with damping; once per frame the surface is
// written into the path as triangles that fill the area from the base line
// up to the surface, and "pathChanged" is sent. Bodies that enter or leave
// the root node's trigger ("onEnter", "onExit") disturb the column under
// them in proportion to their vertical speed.
//
// On a child of a node with a plain path it takes that path's width and
// height, and it keeps its own node centred on the parent's origin.
#include <vector>
#include "components/motion/Path.h"

namespace TUL {

class HeightField : public Path {
    TUL_COMPONENT(HeightField, Path)
public:
    struct Def : Path::Def {
        f32 columnWidth = 5.0f;
        f32 height = 20.0f;
        f32 width = 30.0f;
    };

    // The fixed simulation step the wave step assumes.
    static constexpr f32 stepSeconds = 1.0f / 180.0f;
    // Most columns a field may have.
    static constexpr u32 maxColumns = 1u << 16;

    HeightField() : Path(&s_componentType) {}

    // Stage 2: size from the parent's path, columns, the starting bump in
    // the middle, and the root's trigger events.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Phase 16: one wave step; any other phase: rebuildPoints.
    void update(u32 phase) override;

    f32 columnWidth() const { return m_columnWidth; }
    // Stores the column width; from stage 2 on the column count follows:
    // the whole-number width divided by it. A width of 0 or below gives no
    // columns.
    void setColumnWidth(f32 columnWidth);
    // Resizes the columns; existing ones keep their values.
    void setColumnCount(u32 count);
    u32 columnCount() const { return m_columnCount; }
    // The middle column jumps to 3.
    void ripple();
    // The column under the world position takes velocityY / 10, within
    // -4 to 4; positions outside the columns change nothing.
    void rippleAt(const V2f& worldPosition, f32 velocityY);
    // rippleAt with the node's body's position and vertical velocity.
    void rippleAtNode(Node* node);
    void waveStep();
    void rebuildPoints();

    std::vector<f32> heights;
    std::vector<f32> velocities;
    // Changing these takes effect at the next rebuild; the column count
    // only follows setColumnWidth.
    f32 height = 20.0f;
    f32 width = 30.0f;

private:
    void onTriggerEvent(void* payload);

    f32 m_columnWidth = 5.0f;
    u32 m_columnCount = 0;
};

} // namespace TUL
