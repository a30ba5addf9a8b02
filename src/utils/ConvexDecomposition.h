#pragma once
// Convex decomposition of simple polygons for physics shapes and filled
// drawings. An outline is cut at its pinch points (where it touches
// itself), triangulated by ear clipping, and its triangles are merged
// greedily into convex pieces of at most maxPolygonVertices vertices; the
// pieces then lose vertices between nearly parallel edges.
//
//   ConvexDecomposition::Polygon outline(xs, ys, count);
//   ConvexDecomposition::Polygon pieces[64];
//   i32 found = ConvexDecomposition::decomposeConvex(&outline, pieces, 64);
//   // found: 0 (fewer than 3 vertices), -1 (no triangle), else the number of
//   // pieces; only the first 64 are stored.
//
// Polygons come back counter-clockwise (positive area, y up). Also here:
// the usability test for a Box2D polygon shape, a convex hull of a point
// cloud, a tracer for the outer edge of a self-intersecting outline, and
// shape and fixture helpers for Box2D bodies.
//
// Nothing keeps state between calls but a count of the work done; main
// thread only; nothing is logged.
#include <memory>
#include <vector>
#include "core/MathTypes.h"
#include "core/Types.h"

struct b2FixtureDef;

namespace TUL {
class Box2dBody;
class Box2dFixture;
} // namespace TUL

namespace TUL::ConvexDecomposition {

// Largest vertex count of a result polygon and of a usable polygon.
inline constexpr i32 maxPolygonVertices = 8;
// 2 degrees in radians: merging of parallel edges, "too close to parallel",
// splitting of thin triangles.
inline constexpr f32 angularSlop = 0.0349065885f;
// "polygon is too thin".
inline constexpr f32 linearSlop = 0.005f;
// Smallest area, denominator and normalisable length.
inline constexpr f32 epsilon = 1.1920929e-7f;
// Two vertices closer than this on both axes form a pinch point.
inline constexpr f32 pinchDistance = 0.001f;
// Tracer nodes whose squared distance is at most this are merged.
inline constexpr f32 mergeDistanceSquared = 1.4210855e-14f;
// The ear clipping tests every remaining vertex against every candidate ear
// for each ear it cuts: its work grows with the cube of the vertices (1000
// take a second, 3000 half a minute). Outlines drawn for a level have a
// few dozen; decomposeConvex refuses longer ones.
inline constexpr i32 maxTriangulatedVertices = 512;
// Skin radius of the Box2D polygon shapes made by Polygon::addTo.
inline constexpr f32 shapeRadius = 0.01f;

// Three points stored counter-clockwise (point 1 of the constructor first).
class Triangle {
public:
    Triangle();
    Triangle(f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3);
    Triangle(const Triangle& other) = default;
    Triangle& operator=(const Triangle& other) = default;

    void set(const Triangle& other);
    // Points on an edge or a corner count as inside.
    bool isInside(f32 px, f32 py) const;

    f32 x[3];
    f32 y[3];
};

class Polygon {
public:
    Polygon() = default;
    Polygon(const f32* xs, const f32* ys, i32 count);
    Polygon(const V2f* points, i32 count);
    explicit Polygon(const Triangle& triangle);
    Polygon(const Polygon& other);
    Polygon& operator=(const Polygon& other);
    Polygon(Polygon&& other) noexcept;
    Polygon& operator=(Polygon&& other) noexcept;

    // Copies the other polygon; clears the cached area.
    void set(const Polygon& other);

    // Signed shoelace area, cached; positive means counter-clockwise.
    f32 area();
    bool isCounterClockwise();
    // Every vertex turns the same way (a polygon without vertices counts).
    bool isConvex() const;
    // No two edges cross (edges that only share an end point don't).
    bool isSimple() const;
    // Whether Box2D can make a polygon shape of it; with printErrors the
    // reason of a refusal goes to standard output.
    bool isUsable(bool printErrors = false);
    // The reason code of isUsable: -1 usable, else 0 to 6.
    i32 usabilityReason();
    // Drops vertices between edges whose directions differ by less than the
    // tolerance (radians), and vertices that coincide with their
    // predecessor; at least 3 vertices stay. Polygons of 3 or fewer
    // vertices stay as they are.
    void mergeParallelEdges(f32 tolerance);
    // The polygon with the triangle joined along a shared edge, or null
    // when fewer than two vertices are shared.
    std::unique_ptr<Polygon> addTriangle(const Triangle& triangle) const;
    std::vector<V2f> vertices() const;
    void reverse();
    // Writes the vertices as two C arrays to standard output.
    void print() const;
    // Makes a Box2D polygon shape (radius shapeRadius) of the vertices,
    // leaving out vertices equal to their successor, and stores it in the
    // definition's shape field; the caller owns it. False, storing nothing,
    // when the vertices don't make a shape Box2D accepts (fewer than 3 or
    // more than 8 distinct points, or no area): Box2D would abort the
    // process on them.
    bool addTo(b2FixtureDef& definition) const;

    i32 count = 0;
    std::vector<f32> x;
    std::vector<f32> y;

private:
    f32 m_area = 0.0f;
    bool m_areaIsSet = false;
};

// One vertex of the edge tracer's graph.
class PolyNode {
public:
    static constexpr i32 maxConnections = 32;

    PolyNode() = default;
    explicit PolyNode(const V2f& position) : position(position) {}

    // Connects this node to the other one (one direction); neither a
    // second connection to the same node, nor one to itself, nor more than
    // maxConnections are added.
    void addConnection(PolyNode& other);
    // Removes the connection to the other node (one direction), if any.
    void removeConnection(PolyNode& other);
    void removeConnectionByIndex(i32 index);
    bool isConnectedTo(const PolyNode& other) const;
    // The connection that turns furthest right when arriving from
    // `incoming`; the incoming node itself when it is the only connection
    // (a dangling leg turns round); null without connections.
    PolyNode* rightestConnection(PolyNode* incoming);
    // The same for an arrival along the direction.
    PolyNode* rightestConnection(const V2f& incomingDirection);

    V2f position{0.0f, 0.0f};
    PolyNode* connected[maxConnections] = {};
    i32 connectedCount = 0;
    bool visited = false;
};

// Whether direction A (sine and cosine against the incoming direction)
// turns further right than direction B.
bool isRighter(f32 sinA, f32 cosA, f32 sinB, f32 cosB);

// Decomposes the polygon (unchanged) into convex pieces; stores at most
// maxPolygons of them in results. Returns the number found: 0 for fewer
// than 3 vertices, -1 when no triangle could be made or the polygon has
// more than maxTriangulatedVertices vertices.
i32 decomposeConvex(const Polygon* polygon, Polygon* results, i32 maxPolygons);
// Ear clipping of a clockwise outline; results has room for count - 2.
// Returns the number of triangles, 0 for fewer than 3 vertices, -1 when
// none could be made.
i32 triangulate(const f32* xs, const f32* ys, i32 count, Triangle* results);
// Greedy merge of the triangles into convex polygons; returns the number
// produced, also those beyond maxPolygons that were not stored.
i32 polygonizeTriangles(const Triangle* triangles, i32 count, Polygon* results, i32 maxPolygons);
// Splits the outline at the first pinch point into two loops.
bool resolvePinchPoint(const Polygon& in, Polygon& outA, Polygon& outB);
// The ear tests (isEar calls) made since the program started: the measure
// of the decomposition's work.
u64 earTests();
// Whether vertex index of the clockwise list is an ear.
bool isEar(i32 index, const f32* xs, const f32* ys, i32 count);
// Whether the segments cross strictly inside both; segments that share an
// end point, touch at an end, or run parallel don't. The crossing point
// goes to `point` when given.
bool segmentsIntersect(const V2f& a0, const V2f& a1, const V2f& b0, const V2f& b1, V2f* point = nullptr);
void reverseVertices(f32* xs, f32* ys, i32 count);

// Convex hull by gift wrapping; empty for fewer than 3 points.
Polygon convexHull(const f32* xs, const f32* ys, i32 count);
Polygon convexHull(const V2f* points, i32 count);
// The outer edge of a possibly self-intersecting outline; empty when none
// can be traced.
Polygon traceEdge(const Polygon* polygon);

// Decomposes the polygon and adds one fixture per usable piece to the
// body, each a copy of the prototype with the piece's shape; thin
// triangles are split into two. The fixtures are the component's, made
// through the physics adapter like its own: its user data, its collision
// words in the game's contact filter, and, asked for inside a step, made
// right after it. Nothing for fewer than 3 vertices. Returns the number of
// pieces given to the adapter.
i32 decomposeConvexAndAddTo(const Polygon* polygon, Box2dFixture* owner, Box2dBody* body,
                            const b2FixtureDef* prototype);

} // namespace TUL::ConvexDecomposition
