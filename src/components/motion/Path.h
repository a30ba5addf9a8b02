#pragma once
// An ordered list of points in the node's local space, read as a polygon
// (closed) or a polyline (open): the outline that fixtures, path renderers,
// emitters, followers and the editor's path tool work on, and that the
// shape generators write.
//
// After every edit the path keeps its size (the Spatial2d size) and its
// centre equal to the bounding box of its points; optionally it turns open
// paths clockwise (autoreverse) and moves its node so that the node's
// origin is the middle of the points (autoCenter).
//
// Generators that replace all points go through replaceOutline: it
// empties `points`, runs updateBounds, then appendPoints, and sends the
// node event "pathChanged" afterwards.
#include <vector>
#include "components/motion/Spatial2d.h"
#include "core/MathTypes.h"
#include "utils/ConvexDecomposition.h"

namespace TUL {

class Node;

class Path : public Spatial2d {
    TUL_COMPONENT(Path, Spatial2d)
public:
    struct Def : Spatial2d::Def {
        V2fArray points;
        bool closed = true;
        bool autoreverse = false;
        bool autoCenter = false;
    };

    Path() : Path(&s_componentType) {}

    // Stage 1: a path without points gets a small default triangle, then
    // its bounds; it listens to the save events once.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // The fields of the Def; no bounds update of its own (stage 1 does it).
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void setSize(const V2f& size) override;
    V2f center() const override { return m_center; }

    // The per-phase update of the classes that generate their points; the
    // plain path has no phases.
    virtual void update(u32 /*phase*/) {}

    // ---- Point editing (indices outside their range change nothing) --------
    // Appends; returns the new point's index.
    u32 addPoint(const V2f& point);
    void appendPoints(const V2fArray& morePoints);
    // Inserts before the point at index, clamped to 0..count (count
    // appends); returns the index used.
    i32 insertPoint(const V2f& point, i32 index);
    // Inserts next to the nearest point, on the side of its nearer
    // neighbour; on a path without points the point becomes the first one.
    i32 insertPointNearest(const V2f& point);
    // Inserts the midpoint of the edge that ends at point index; 0 when
    // nothing was inserted.
    i32 subdivideEdge(i32 index);
    void removePoint(i32 index);
    // Moves one point; the bounds are refreshed even for a bad index.
    void movePoint(const V2f& delta, i32 index);
    // Overwrites one point without a bounds update.
    void setPoint(const V2f& point, i32 index);

    // ---- Queries --------------------------------------------------------------
    // The point at index modulo the count (-1 is the last one); (0, 0) for
    // a path without points.
    V2f pointAt(i32 index) const;
    // The nearest point (the first of equally near ones); 0xFFFFFFFF without
    // points.
    u32 closestPointIndex(const V2f& position) const;
    // Positive for counter-clockwise points in a y-up frame.
    f32 signedArea() const;
    // Uniform Catmull-Rom through the points, t running over the whole list
    // (segment j covers t from j/n to (j+1)/n; beyond the last point it
    // stays there).
    V2f sampleSpline(f32 t) const;

    // ---- Whole-path operations -------------------------------------------------
    void updateBounds();
    void reverse();
    // Moves the node so that its origin is the middle of the points, the
    // points keeping their place in the parent's space.
    void recenter();
    // Bakes the node's world transform (relative to the reference node,
    // when given) into the points, centres them on the origin, copies them
    // into the owned Def (marked as a template override) and returns the
    // centre, where the caller puts the node.
    V2f bakeTransform(Node* reference);
    // Replaces out with the strictly convex counter-clockwise parts of the
    // polygon; returns their number.
    u32 decomposeConvex(std::vector<ConvexDecomposition::Polygon>& out, u32 maxPolygons);
    // Appends the parts to out, unfiltered; returns their number.
    i32 decomposeConvexPoints(std::vector<ConvexDecomposition::Polygon>& out, i32 maxPolygons);

    // The node's first path (derived classes count), or null.
    static Path* findOn(const Node* node);
    // The live path of a handle, or null once it was freed.
    static Path* fromHandle(PoolHandle handle);
    // The handle of findOn's path, or a null handle: what a generator keeps,
    // since the editor may remove the path first.
    static PoolHandle handleOn(const Node* node);

    // A generator's new outline: the points are replaced by it (with the
    // bounds updates of an emptied, then appended path), then the
    // generator's node hears "pathChanged" with the generator as payload.
    void replaceOutline(const V2fArray& outline, Component* generator);

    // The handler of "userDataSaved" and "transcendingNodeSaved".
    void onUserDataSaved(void* payload);

    V2fArray points;
    bool closed = true;
    bool autoreverse = false;
    bool autoCenter = false;

protected:
    explicit Path(const ComponentType* type) : Spatial2d(type) {}
    // False, reported, for an outline too long to decompose at load.
    bool fitsDecomposition() const;

    V2f m_center{0.0f, 0.0f};
    // Set by the save events: the definitions written for a save leave the
    // size out (it is derived from the points), while the live size stays
    // for bounds, culling and picking. The next size change ends it.
    bool m_sizeLeftOutOfDefs = false;
};

} // namespace TUL
