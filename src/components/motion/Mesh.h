#pragma once
// A deformable grid for the mesh renderers: columns x rows points in grid
// units, row-major (the point of column c and row r is r x columns + c),
// with one colour per point. The size and centre follow the points'
// bounding box, and with autoCenter the node moves so that its origin is
// the middle of that box while the points keep their place.
//
// Points from a definition or the "points" property are taken as they
// are, so their number may differ from columns x rows: the readers here
// never reach past the points or colours present.
#include <vector>
#include "components/motion/Spatial2d.h"
#include "core/MathTypes.h"

namespace TUL {

class Mesh : public Spatial2d {
    TUL_COMPONENT(Mesh, Spatial2d)
public:
    struct Def : Spatial2d::Def {
        V2u dimensions{2u, 2u};
        V2fArray points;
        bool autoCenter = true;
    };

    // Most points a grid may have; larger dimensions are refused.
    static constexpr u64 maxPoints = u64(1) << 24;

    Mesh() : Spatial2d(&s_componentType) {}

    // Stage 1: a mesh without points builds its grid, then its bounds.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    V2f center() const override { return m_center; }

    V2u dimensions() const { return m_dimensions; }
    // Stores the dimensions; when the number of cells changes the grid is
    // rebuilt regular and white, otherwise the points are kept and read
    // with the new row length.
    void setDimensions(const V2u& dimensions);
    void updateBounds();
    // Overwrites the cell's point when it exists; the bounds are updated
    // either way.
    void setPoint(const V2u& cell, const V2f& point);
    // The cell's point, or (FLT_MAX, FLT_MAX) outside the points.
    V2f pointAt(const V2u& cell) const;
    // The cell's colour, or white outside the colours.
    color4f colourAt(const V2u& cell) const;
    // The cell of the nearest point (the first of equally near ones);
    // (0xFFFFFFFF, 0xFFFFFFFF), which names no cell, for a mesh without
    // points or columns.
    V2u closestCell(const V2f& position) const;

    V2fArray points;
    std::vector<color4f> colours;
    bool autoCenter = true;

private:
    // The index of a cell in 32-bit arithmetic, as the grid is addressed.
    u32 indexOf(const V2u& cell) const { return m_dimensions.x * cell.y + cell.x; }

    V2f m_center{0.0f, 0.0f};
    V2u m_dimensions{2u, 2u};
};

} // namespace TUL
