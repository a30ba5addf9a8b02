/*
 * Cuts outlines into convex pieces small enough for Box2D and makes fixtures of them. The main
 * path copies an outline, turns it clockwise, splits it where it touches itself, clips it into
 * triangles and joins these greedily into convex polygons, which are tested before they reach the
 * physics adapter. Two side paths build an outline instead: a hull around loose points, and a
 * trace of the outer edge of an outline that may cross itself, through a graph of linked nodes.
 * Triangles are stored counter-clockwise whatever the winding of their source, and the joining and
 * the tests rely on that. The ear test counter is the one state shared between calls.
 */
#include "utils/ConvexDecomposition.h"
#include "components/box2d/Box2dAdapter.h"

#include <box2d/box2d.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <deque>

namespace TUL::ConvexDecomposition {

namespace {

// Positive when b turns counter-clockwise from a: (1,0) and (0,1) give 1, swapped they give -1.
// For unit vectors it is the sine of the angle between them, and the comparisons with angularSlop
// use it that way.
f32 convexDecompositionCross(const V2f& a, const V2f& b) { return a.x * b.y - a.y * b.x; }
f32 dot(const V2f& a, const V2f& b) { return a.x * b.x + a.y * b.y; }

// The vector divided by its length, unless the length is below epsilon.
V2f normalisedUnlessTiny(const V2f& v) {
    const f32 length = std::sqrt(v.x * v.x + v.y * v.y);
    // A tiny vector comes back as it is, which avoids a division by zero. Its cross products stay
    // near zero, so an ear with such an edge scores as nearly flat.
    if (length < epsilon)
        return v;
    return V2f(v.x / length, v.y / length);
}

i32 convexDecompositionWrapIndex(i32 index, i32 count) {
    // The remainder takes the sign of the index in C++, so -1 with a count of 5 gives -1 here and
    // 4 after the correction. The count must not be zero.
    const i32 r = index % count;
    return r < 0 ? r + count : r;
}

} // namespace

// ---- Triangle ------------------------------------------------------------------

Triangle::Triangle() : x{0.0f, 0.0f, 0.0f}, y{0.0f, 0.0f, 0.0f} {}

// Stores the corners counter-clockwise. For (0,0), (0,1), (1,0) the doubled signed area is 0*0 -
// 1*1 = -1, so the last two are swapped and the corners become (0,0), (1,0), (0,1). Clockwise
// outlines can therefore be clipped while the pieces grown from their triangles have positive
// area.
Triangle::Triangle(f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3) {
    x[0] = x1;
    y[0] = y1;
    if ((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1) > 0.0f) {
        x[1] = x2;
        y[1] = y2;
        x[2] = x3;
        y[2] = y3;
    } else {
        x[1] = x3;
        y[1] = y3;
        x[2] = x2;
        y[2] = y2;
    }
}

void Triangle::set(const Triangle& other) { *this = other; }

// The first four lines reject points outside the bounding box cheaply; the rest finds the point's
// weights u towards corner 2 and v towards corner 1. For (0,0), (4,0), (0,4) and the point (1,1),
// u and v are both 64 / 256 = 0.25 and their sum is 0.5, so it is inside.
bool Triangle::isInside(f32 px, f32 py) const {
    if (px < x[0] && px < x[1] && px < x[2]) return false;
    if (px > x[0] && px > x[1] && px > x[2]) return false;
    if (py < y[0] && py < y[1] && py < y[2]) return false;
    if (py > y[0] && py > y[1] && py > y[2]) return false;

    const f32 vx2 = px - x[0];
    const f32 vy2 = py - y[0];
    const f32 vx1 = x[1] - x[0];
    const f32 vy1 = y[1] - y[0];
    const f32 vx0 = x[2] - x[0];
    const f32 vy0 = y[2] - y[0];

    const f32 dot00 = vx0 * vx0 + vy0 * vy0;
    const f32 dot01 = vx0 * vx1 + vy0 * vy1;
    const f32 dot02 = vx0 * vx2 + vy0 * vy2;
    const f32 dot11 = vx1 * vx1 + vy1 * vy1;
    const f32 dot12 = vx1 * vx2 + vy1 * vy2;
    const f32 denominator = dot00 * dot11 - dot01 * dot01;
    // A degenerate triangle has no inside; its division would only give
    // infinities and NaN.
    if (denominator == 0.0f) return false;
    const f32 u = (dot11 * dot02 - dot01 * dot12) / denominator;
    const f32 v = (dot00 * dot12 - dot01 * dot02) / denominator;
    // The comparisons include the border, so a vertex lying on the edge of a possible ear blocks
    // it just as one inside does.
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
}

// ---- Polygon -------------------------------------------------------------------

Polygon::Polygon(const f32* xs, const f32* ys, i32 n) {
    // Bad input leaves the polygon as a default-constructed one instead of failing.
    if (n <= 0 || !xs || !ys) return;
    count = n;
    x.assign(xs, xs + n);
    y.assign(ys, ys + n);
}

Polygon::Polygon(const V2f* points, i32 n) {
    if (n <= 0 || !points) return;
    count = n;
    x.resize(static_cast<std::size_t>(n));
    y.resize(static_cast<std::size_t>(n));
    for (i32 i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = points[i].x;
        y[static_cast<std::size_t>(i)] = points[i].y;
    }
}

Polygon::Polygon(const Triangle& triangle) : count(3), x(triangle.x, triangle.x + 3), y(triangle.y, triangle.y + 3) {}

// The cached area isn't carried over; the copy works it out when it is asked for.
Polygon::Polygon(const Polygon& other) : count(other.count), x(other.x), y(other.y) {}

Polygon& Polygon::operator=(const Polygon& other) {
    if (this != &other) set(other);
    return *this;
}

Polygon::Polygon(Polygon&& other) noexcept
    : count(other.count), x(std::move(other.x)), y(std::move(other.y)) {
    // The count must follow the vectors that were moved out, because the loops here index x and y
    // by count and not by the vectors' sizes.
    other.count = 0;
    other.m_areaIsSet = false;
}

Polygon& Polygon::operator=(Polygon&& other) noexcept {
    if (this != &other) {
        count = other.count;
        x = std::move(other.x);
        y = std::move(other.y);
        m_areaIsSet = false;
        other.count = 0;
        // A vector that was move-assigned from has an unspecified content, so it is emptied to
        // agree with the count of zero.
        other.x.clear();
        other.y.clear();
        other.m_areaIsSet = false;
    }
    return *this;
}

// The cache is dropped because it belonged to the vertices that were just replaced.
void Polygon::set(const Polygon& other) {
    count = other.count;
    x = other.x;
    y = other.y;
    m_areaIsSet = false;
}

// The signed area, positive for counter-clockwise outlines, kept until a method changes the
// vertices. A change to x, y or count must clear m_areaIsSet, or the old area is returned.
f32 Polygon::area() {
    if (m_areaIsSet) return m_area;
    f32 sum = 0.0f;
    if (count > 0) {
        // The closing edge from the last vertex to the first comes first, then the others. For the
        // square (0,0), (2,0), (2,2), (0,2) the terms are 0, 0, 4 and 4, which halved give an area
        // of 4.
        sum = x[count - 1] * y[0] - x[0] * y[count - 1];
        for (i32 i = 0; i < count - 1; ++i)
            sum += x[i] * y[i + 1] - x[i + 1] * y[i];
    }
    m_area = sum * 0.5f;
    m_areaIsSet = true;
    return m_area;
}

bool Polygon::isCounterClockwise() { return area() > 0.0f; }

// Compares the direction of the turn at each vertex with that at the first. A straight
// continuation counts as a positive turn, so collinear vertices pass in a counter-clockwise
// outline but not in a clockwise one. A star that always turns the same way passes as well, which
// is why usability also asks isSimple.
bool Polygon::isConvex() const {
    bool positive = false;
    for (i32 i = 0; i < count; ++i) {
        const i32 lower = i == 0 ? count - 1 : i - 1;
        const i32 upper = i == count - 1 ? 0 : i + 1;
        const V2f d0(x[i] - x[lower], y[i] - y[lower]);
        const V2f d1(x[upper] - x[i], y[upper] - y[i]);
        const bool turnsPositive = convexDecompositionCross(d0, d1) >= 0.0f;
        if (i == 0)
            positive = turnsPositive;
        else if (positive != turnsPositive)
            return false;
    }
    return true;
}

// Tests each pair of edges once, so the cost grows with the square of the count. Neighbouring
// edges share an endpoint, which segmentsIntersect doesn't count as a crossing.
bool Polygon::isSimple() const {
    for (i32 i = 0; i < count; ++i) {
        const i32 i1 = i + 1 == count ? 0 : i + 1;
        const V2f a0(x[i], y[i]);
        const V2f a1(x[i1], y[i1]);
        for (i32 j = i + 1; j < count; ++j) {
            const i32 j1 = j + 1 == count ? 0 : j + 1;
            if (segmentsIntersect(a0, a1, V2f(x[j], y[j]), V2f(x[j1], y[j1])))
                return false;
        }
    }
    return true;
}

// Returns -1 for a usable polygon, otherwise a number that isUsable turns into a message. A later
// failure overwrites an earlier one, so the number names the last rule found broken, not the
// first.
i32 Polygon::usabilityReason() {
    if (count == 0) return 0;
    i32 reason = -1;
    if (count < 3 || count > maxPolygonVertices) reason = 0;
    if (!isConvex()) reason = 1;
    if (!isSimple()) reason = 2;
    // The area is signed, so a clockwise outline fails here however large it is.
    if (area() < epsilon) reason = 3;

    const std::size_t n = static_cast<std::size_t>(count);
    std::vector<V2f> normals(n);
    for (i32 i = 0; i < count; ++i) {
        const i32 i1 = i + 1 == count ? 0 : i + 1;
        const V2f edge(x[i1] - x[i], y[i1] - y[i]);
        // For a counter-clockwise outline this normal points outwards: an edge along (1,0) at the
        // bottom gives (0,-1). The distance and centroid tests below depend on that.
        normals[static_cast<std::size_t>(i)] = normalisedUnlessTiny(V2f(edge.y, -edge.x));
    }

    // Area-weighted mean of the triangles (origin, v[j], v[j+1]).
    V2f weighted(0.0f, 0.0f);
    f32 areaSum = 0.0f;
    for (i32 j = 0; j < count; ++j) {
        const i32 j1 = j + 1 == count ? 0 : j + 1;
        const V2f a(x[j], y[j]);
        const V2f b(x[j1], y[j1]);
        // The triangles' areas are signed, so the parts lying outside the outline cancel out and
        // the origin may be anywhere, inside the polygon or not.
        const f32 triangleArea = convexDecompositionCross(a, b) / 2.0f;
        weighted += (a + b) * triangleArea / 3.0f;
        areaSum += triangleArea;
    }
    const V2f centroid = weighted / areaSum;

    for (i32 i = 0; i < count; ++i) {
        const i32 p = i == 0 ? count - 1 : i - 1;
        const V2f& np = normals[static_cast<std::size_t>(p)];
        const V2f& ni = normals[static_cast<std::size_t>(i)];
        const f32 c = convexDecompositionCross(np, ni);
        // c is the sine of the turn between two neighbouring edges; a square gives 1, far above
        // the limit. The range is tested before asin because rounding can push c just past 1,
        // where asin has no value; such a turn is close to a right angle and passes.
        if (c < -1.0f || (c <= 1.0f && std::asin(c) <= angularSlop)) {
            reason = 4;
            break;
        }
        const V2f vi(x[i], y[i]);
        for (i32 j = 0; j < count; ++j) {
            // The two ends of edge i lie on its own line, at distance zero, and would fail the
            // test that the others must pass.
            if (j == i || j == (i + 1) % count) continue;
            // Every other vertex has to lie more than linearSlop behind the line of edge i.
            if (dot(ni, V2f(x[j], y[j]) - vi) >= -linearSlop) reason = 5;
        }
        // The centroid must be on the inner side of both edges that meet at this vertex.
        if (dot(np, vi - centroid) < 0.0f || dot(ni, vi - centroid) < 0.0f) reason = 6;
    }
    return reason;
}

bool Polygon::isUsable(bool printErrors) {
    // The tests run in full even when nothing is printed; printErrors only decides whether the
    // reason is put into words.
    const i32 reason = usabilityReason();
    if (reason < 0) return true;
    if (printErrors) {
        std::printf("Found invalid polygon, ");
        switch (reason) {
        case 0: std::printf("must have between 3 and %d vertices.\n", maxPolygonVertices); break;
        case 1: std::printf("must be convex.\n"); break;
        case 2: std::printf("must be simple (cannot intersect itself).\n"); break;
        case 3: std::printf("area is too small.\n"); break;
        case 4: std::printf("sides are too close to parallel.\n"); break;
        case 5: std::printf("polygon is too thin.\n"); break;
        case 6: std::printf("core shape generation would move edge past centroid (too thin).\n"); break;
        default: std::printf("don't know why.\n"); break;
        }
    }
    return false;
}

// Removes vertices at which the outline hardly changes direction, but never goes below three. In
// (0,0), (1,0), (2,0), (2,2) both edges at (1,0) have the direction (1,0), so that vertex goes and
// a triangle remains. Each vertex is judged by its neighbours in the original outline, even when
// one of them has already been marked for removal.
void Polygon::mergeParallelEdges(f32 tolerance) {
    if (count <= 3) return;
    std::vector<bool> drop(static_cast<std::size_t>(count), false);
    i32 remaining = count;
    for (i32 i = 0; i < count; ++i) {
        const i32 lower = i == 0 ? count - 1 : i - 1;
        const i32 upper = i == count - 1 ? 0 : i + 1;
        V2f d0(x[i] - x[lower], y[i] - y[lower]);
        V2f d1(x[upper] - x[i], y[upper] - y[i]);
        const f32 length0 = std::sqrt(d0.x * d0.x + d0.y * d0.y);
        const f32 length1 = std::sqrt(d1.x * d1.x + d1.y * d1.y);
        if (!(length0 > 0.0f)) {
            // A vertex on top of its predecessor adds nothing to the outline.
            if (remaining > 3) {
                drop[static_cast<std::size_t>(i)] = true;
                --remaining;
            }
            continue;
        }
        // Its successor lies on top of it: no direction to test; the
        // successor goes instead.
        if (!(length1 > 0.0f)) continue;
        d0 /= length0;
        d1 /= length1;
        // With unit vectors the cross product is the sine of the turn. It is near zero for a full
        // reversal too, so the dot product must be positive to keep the tip of a spike.
        if (std::fabs(convexDecompositionCross(d0, d1)) < tolerance && dot(d0, d1) > 0.0f && remaining > 3) {
            drop[static_cast<std::size_t>(i)] = true;
            --remaining;
        }
    }
    if (remaining == count) return;
    std::vector<f32> keptX;
    std::vector<f32> keptY;
    keptX.reserve(static_cast<std::size_t>(remaining));
    keptY.reserve(static_cast<std::size_t>(remaining));
    for (i32 i = 0; i < count; ++i) {
        if (drop[static_cast<std::size_t>(i)]) continue;
        keptX.push_back(x[i]);
        keptY.push_back(y[i]);
    }
    x = std::move(keptX);
    y = std::move(keptY);
    count = static_cast<i32>(x.size());
    m_areaIsSet = false;
}

// Joins a triangle to the outline along a shared edge by inserting its third corner, and returns
// null when fewer than two corners match. For (0,0), (1,0), (0,1) and the triangle (1,0), (1,1),
// (0,1), the matches are vertices 1 and 2, and (1,1) goes in after vertex 1. The result may be
// concave; polygonizeTriangles tests that before it accepts it.
std::unique_ptr<Polygon> Polygon::addTriangle(const Triangle& triangle) const {
    i32 firstP = -1;
    i32 firstT = -1;
    i32 secondP = -1;
    i32 secondT = -1;
    for (i32 i = 0; i < count; ++i) {
        for (i32 k = 0; k < 3; ++k) {
            // Exact comparison works because the clipping copies coordinates from one outline
            // without computing new ones.
            if (triangle.x[k] == x[i] && triangle.y[k] == y[i]) {
                if (firstP == -1) {
                    firstP = i;
                    firstT = k;
                } else {
                    secondP = i;
                    secondT = k;
                }
                break;
            }
        }
    }
    // The shared edge is the closing one: the tip goes after the last vertex.
    if (firstP == 0 && secondP == count - 1)
        firstP = count - 1;
    if (secondP == -1)
        return nullptr;

    // Picks the one of the corners 0, 1 and 2 that matched neither end of the shared edge.
    i32 tip = 0;
    if (tip == firstT || tip == secondT) tip = 1;
    if (tip == firstT || tip == secondT) tip = 2;

    auto result = std::make_unique<Polygon>();
    result->count = count + 1;
    result->x.reserve(static_cast<std::size_t>(count + 1));
    result->y.reserve(static_cast<std::size_t>(count + 1));
    for (i32 i = 0; i < count; ++i) {
        result->x.push_back(x[i]);
        result->y.push_back(y[i]);
        if (i == firstP) {
            result->x.push_back(triangle.x[tip]);
            result->y.push_back(triangle.y[tip]);
        }
    }
    return result;
}

std::vector<V2f> Polygon::vertices() const {
    std::vector<V2f> out(static_cast<std::size_t>(count));
    for (i32 i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = V2f(x[i], y[i]);
    return out;
}

void Polygon::reverse() {
    std::reverse(x.begin(), x.end());
    std::reverse(y.begin(), y.end());
    // Reversing the order changes the sign of the area.
    m_areaIsSet = false;
}

// Prints two C arrays that can be pasted into code; the second f in the format is the suffix of a
// float literal, as in 1.500000f.
void Polygon::print() const {
    std::printf("float xv[] = {");
    for (i32 i = 0; i < count; ++i)
        std::printf("%ff,", static_cast<double>(x[i]));
    std::printf("};\nfloat yv[] = {");
    for (i32 i = 0; i < count; ++i)
        std::printf("%ff,", static_cast<double>(y[i]));
    std::printf("};\n");
}

// On success the definition points to a shape allocated here, which the caller has to delete:
// Box2D clones the shape when it creates a fixture and leaves the definition's own alone. On
// failure the definition is unchanged.
bool Polygon::addTo(b2FixtureDef& definition) const {
    if (count < 3) return false;
    std::vector<b2Vec2> kept;
    for (i32 i = 0; i < count; ++i) {
        const i32 next = i + 1 == count ? 0 : i + 1;
        // A vertex equal to its successor would make an edge of no length, so only the last of
        // such a run is kept.
        if (x[i] == x[next] && y[i] == y[next]) continue;
        kept.emplace_back(x[i], y[i]);
    }
    // Box2D aborts on a part it can't take; the physics adapter knows its limits.
    if (!Box2dAdapter::isUsablePolygon(kept.data(), static_cast<i32>(kept.size()))) return false;

    auto* shape = new b2PolygonShape();
    shape->Set(kept.data(), static_cast<int32>(kept.size()));
    shape->m_radius = shapeRadius;
    definition.shape = shape;
    return true;
}

// ---- PolyNode ------------------------------------------------------------------

void PolyNode::addConnection(PolyNode& other) {
    // Links one way only; for an edge both nodes have to be given the other. A link to itself, a
    // duplicate or one beyond maxConnections is ignored without notice.
    if (&other == this || connectedCount >= maxConnections || isConnectedTo(other)) return;
    connected[connectedCount++] = &other;
}

// Removes only this node's side of the link; the other node still has to drop its own.
void PolyNode::removeConnection(PolyNode& other) {
    for (i32 i = 0; i < connectedCount; ++i) {
        if (connected[i] == &other) {
            removeConnectionByIndex(i);
            return;
        }
    }
}

void PolyNode::removeConnectionByIndex(i32 index) {
    if (index < 0 || index >= connectedCount) return;
    // The later links move down one place so that the used entries stay together at the front,
    // where the loops over connectedCount expect them.
    for (i32 i = index; i + 1 < connectedCount; ++i)
        connected[i] = connected[i + 1];
    --connectedCount;
    connected[connectedCount] = nullptr;
}

bool PolyNode::isConnectedTo(const PolyNode& other) const {
    for (i32 i = 0; i < connectedCount; ++i)
        if (connected[i] == &other) return true;
    return false;
}

// Tells whether direction A turns further right than B, both given as sine and cosine against the
// direction of arrival, with right turns having a negative sine. Among right turns the smaller
// cosine is the sharper one; among left turns the larger cosine is the gentler one. A right angle
// to the right (-1, 0) beats straight on (0, 1) because 0 <= 1.
bool isRighter(f32 sinA, f32 cosA, f32 sinB, f32 cosB) {
    if (sinA < 0.0f) return sinB > 0.0f || cosA <= cosB;
    return sinB >= 0.0f && cosA > cosB;
}

namespace {

// Scans the links once and keeps the one turning furthest right. The incoming direction needn't
// have unit length: it scales the sine and cosine of each candidate alike, so their comparison
// stays the same. Null means that skip was the only candidate.
PolyNode* rightestAmong(PolyNode& node, const V2f& inDirection, const PolyNode* skip) {
    PolyNode* best = nullptr;
    f32 bestSin = 0.0f;
    f32 bestCos = 0.0f;
    for (i32 i = 0; i < node.connectedCount; ++i) {
        PolyNode* candidate = node.connected[i];
        if (candidate == skip) continue;
        V2f direction = candidate->position - node.position;
        const f32 length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        // A candidate at the same position keeps a zero direction, which avoids a division by
        // zero.
        if (length > 0.0f) direction /= length;
        const f32 s = convexDecompositionCross(inDirection, direction);
        const f32 c = dot(inDirection, direction);
        if (!best || isRighter(s, c, bestSin, bestCos)) {
            best = candidate;
            bestSin = s;
            bestCos = c;
        }
    }
    return best;
}

} // namespace

PolyNode* PolyNode::rightestConnection(PolyNode* incoming) {
    if (connectedCount == 0 || !incoming) return nullptr;
    // The only link of a node reached from a neighbour is the way back, so a walk turns round at a
    // dead end.
    if (connectedCount == 1) return incoming;
    return rightestAmong(*this, position - incoming->position, incoming);
}

PolyNode* PolyNode::rightestConnection(const V2f& incomingDirection) {
    if (connectedCount == 0) return nullptr;
    // Arriving from a point that isn't a node: a single leg is followed.
    if (connectedCount == 1) return connected[0];
    return rightestAmong(*this, incomingDirection, nullptr);
}

// ---- Decomposition -------------------------------------------------------------

bool segmentsIntersect(const V2f& a0, const V2f& a1, const V2f& b0, const V2f& b1, V2f* point) {
    // Touching at a shared endpoint is no crossing. Neighbouring edges rely on this, and so does
    // traceEdge, where the parts of a split edge meet at the new node and must not be split again.
    if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1) return false;
    // Segments whose bounding boxes are apart on either axis can't cross, which spares the
    // divisions.
    if (std::max(a0.x, a1.x) < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) < std::min(a0.x, a1.x)) return false;
    if (std::max(a0.y, a1.y) < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) < std::min(a0.y, a1.y)) return false;
    const f32 denominator = (b1.y - b0.y) * (a1.x - a0.x) - (b1.x - b0.x) * (a1.y - a0.y);
    // Parallel segments count as not crossing, even when they overlap.
    if (std::fabs(denominator) < epsilon) return false;
    // ua and ub are how far along each segment the lines meet. For (0,0)-(2,2) and (0,2)-(2,0) the
    // denominator is -8 and both are -4 / -8 = 0.5, so the crossing is (1,1).
    const f32 ua = ((b1.x - b0.x) * (a0.y - b0.y) - (b1.y - b0.y) * (a0.x - b0.x)) / denominator;
    const f32 ub = ((a1.x - a0.x) * (a0.y - b0.y) - (a1.y - a0.y) * (a0.x - b0.x)) / denominator;
    // Both must lie strictly between the ends, so a segment that merely touches the other with its
    // end doesn't cross it. The point is written only after this test.
    if (!(ua > 0.0f && ua < 1.0f && ub > 0.0f && ub < 1.0f)) return false;
    if (point) *point = V2f(a0.x + ua * (a1.x - a0.x), a0.y + ua * (a1.y - a0.y));
    return true;
}

void reverseVertices(f32* xs, f32* ys, i32 count) {
    if (!xs || !ys || count <= 1) return;
    std::reverse(xs, xs + count);
    std::reverse(ys, ys + count);
}

namespace {
// The work of the ear clipping, for the tests that bound it.
u64 earTestsDone = 0;
} // namespace

// The count runs on through the whole program and isn't reset, so the work of one call is the
// difference between two readings.
u64 earTests() { return earTestsDone; }

// A vertex of a clockwise outline is an ear when it doesn't turn inwards and no other vertex lies
// in the triangle with its neighbours. A vertex that coincides with a corner of that triangle can
// block it, which is why triangulate splits pinched outlines first. The counter rises even for a
// call that is refused.
bool isEar(i32 index, const f32* xs, const f32* ys, i32 count) {
    ++earTestsDone;
    if (index < 0 || index >= count || count < 3) return false;
    const i32 lower = index == 0 ? count - 1 : index - 1;
    const i32 upper = index == count - 1 ? 0 : index + 1;
    const V2f d0(xs[index] - xs[lower], ys[index] - ys[lower]);
    const V2f d1(xs[upper] - xs[index], ys[upper] - ys[index]);
    // A reflex vertex of a clockwise outline.
    if (convexDecompositionCross(d0, d1) > 0.0f) return false;
    const Triangle ear(xs[index], ys[index], xs[upper], ys[upper], xs[lower], ys[lower]);
    for (i32 j = 0; j < count; ++j) {
        if (j == index || j == lower || j == upper) continue;
        if (ear.isInside(xs[j], ys[j])) return false;
    }
    return true;
}

// Finds the first two vertices, not directly following each other, that are closer than
// pinchDistance on both axes, and cuts the outline there into two loops. With 6 vertices and a
// pinch at 1 and 4, outA gets 1, 2, 3 and outB gets 4, 5, 0. The outputs are left alone when it
// returns false.
bool resolvePinchPoint(const Polygon& in, Polygon& outA, Polygon& outB) {
    const i32 n = in.count;
    if (n < 3) return false;
    i32 first = -1;
    i32 second = -1;
    for (i32 i = 0; i < n && first < 0; ++i) {
        for (i32 j = i + 1; j < n; ++j) {
            if (j == i + 1) continue;  // coinciding neighbours are no pinch
            if (std::fabs(in.x[i] - in.x[j]) < pinchDistance && std::fabs(in.y[i] - in.y[j]) < pinchDistance) {
                first = i;
                second = j;
                break;
            }
        }
    }
    if (first < 0) return false;
    const i32 sizeA = second - first;
    if (sizeA == n) return false;
    const i32 sizeB = n - sizeA;
    std::vector<f32> ax(static_cast<std::size_t>(sizeA)), ay(static_cast<std::size_t>(sizeA));
    std::vector<f32> bx(static_cast<std::size_t>(sizeB)), by(static_cast<std::size_t>(sizeB));
    for (i32 k = 0; k < sizeA; ++k) {
        const i32 from = convexDecompositionWrapIndex(first + k, n);
        ax[static_cast<std::size_t>(k)] = in.x[from];
        ay[static_cast<std::size_t>(k)] = in.y[from];
    }
    for (i32 k = 0; k < sizeB; ++k) {
        // The second loop runs past the end of the outline to the vertex before first, so its
        // indices have to wrap.
        const i32 from = convexDecompositionWrapIndex(second + k, n);
        bx[static_cast<std::size_t>(k)] = in.x[from];
        by[static_cast<std::size_t>(k)] = in.y[from];
    }
    outA = Polygon(ax.data(), ay.data(), sizeA);
    outB = Polygon(bx.data(), by.data(), sizeB);
    return true;
}

// Cuts a clockwise outline into triangles and returns how many; results needs room for count - 2.
// Bad input gives 0, and -1 means that no triangle could be cut. The outline must be clockwise
// because isEar takes positive turns for reflex vertices.
i32 triangulate(const f32* xs, const f32* ys, i32 count, Triangle* results) {
    if (count < 3 || !xs || !ys || !results) return 0;

    Polygon outline(xs, ys, count);
    Polygon loopA;
    Polygon loopB;
    // Each loop is smaller than the outline, so the recursion ends. The two loops together have as
    // many vertices as the outline and yield fewer triangles than it would, so their results fit
    // into the same array.
    if (resolvePinchPoint(outline, loopA, loopB)) {
        std::vector<Triangle> trianglesA(static_cast<std::size_t>(std::max(loopA.count, 1)));
        std::vector<Triangle> trianglesB(static_cast<std::size_t>(std::max(loopB.count, 1)));
        const i32 countA = triangulate(loopA.x.data(), loopA.y.data(), loopA.count, trianglesA.data());
        const i32 countB = triangulate(loopB.x.data(), loopB.y.data(), loopB.count, trianglesB.data());
        if (countA == -1 || countB == -1) return -1;
        for (i32 i = 0; i < countA; ++i) results[i] = trianglesA[static_cast<std::size_t>(i)];
        for (i32 i = 0; i < countB; ++i) results[countA + i] = trianglesB[static_cast<std::size_t>(i)];
        return countA + countB;
    }

    std::vector<f32> wx(xs, xs + count);
    std::vector<f32> wy(ys, ys + count);
    std::vector<Triangle> made;
    made.reserve(static_cast<std::size_t>(count - 2));
    i32 n = count;
    // Each pass cuts off one ear and so removes one vertex. A pass tests each remaining vertex
    // against the others, so the work can grow with the cube of the count; decomposeConvex
    // therefore limits the count beforehand.
    while (n > 3) {
        i32 earIndex = -1;
        // Scores are never negative, so the first ear found always replaces this start value.
        f32 bestScore = -10.0f;
        for (i32 i = 0; i < n; ++i) {
            if (!isEar(i, wx.data(), wy.data(), n)) continue;
            const i32 lower = convexDecompositionWrapIndex(i - 1, n);
            const i32 upper = convexDecompositionWrapIndex(i + 1, n);
            const V2f d1 = normalisedUnlessTiny(V2f(wx[upper] - wx[i], wy[upper] - wy[i]));
            const V2f d2 = normalisedUnlessTiny(V2f(wx[i] - wx[lower], wy[i] - wy[lower]));
            const V2f d3 = normalisedUnlessTiny(V2f(wx[lower] - wx[upper], wy[lower] - wy[upper]));
            // The score is the smallest sine among the triangle's three angles, so the fattest ear
            // is cut first. A right triangle with equal legs scores about 0.71, while a flat one
            // scores near 0 and is cut only when nothing better is left.
            const f32 score =
                std::min(std::fabs(convexDecompositionCross(d1, d2)), std::min(std::fabs(convexDecompositionCross(d2, d3)), std::fabs(convexDecompositionCross(d3, d1))));
            if (score > bestScore) {
                bestScore = score;
                earIndex = i;
            }
        }
        if (earIndex == -1) {
            // Out of ears (collinear remainders): what was cut so far is kept.
            for (std::size_t i = 0; i < made.size(); ++i) results[i] = made[i];
            return made.empty() ? -1 : static_cast<i32>(made.size());
        }
        const i32 under = earIndex == 0 ? n - 1 : earIndex - 1;
        const i32 over = earIndex == n - 1 ? 0 : earIndex + 1;
        // The triangle has to be stored before the vertex is erased, since erasing shifts the
        // indices behind it.
        made.emplace_back(wx[earIndex], wy[earIndex], wx[over], wy[over], wx[under], wy[under]);
        wx.erase(wx.begin() + earIndex);
        wy.erase(wy.begin() + earIndex);
        --n;
    }
    // The last three vertices need no ear test; they are the remaining triangle.
    made.emplace_back(wx[1], wy[1], wx[2], wy[2], wx[0], wy[0]);
    for (std::size_t i = 0; i < made.size(); ++i) results[i] = made[i];
    return static_cast<i32>(made.size());
}

// Grows convex polygons greedily: it starts from the first unused triangle and adds others as long
// as the outline stays convex and within maxPolygonVertices. The return value counts the pieces
// found even beyond maxPolygons, when they aren't stored, so a caller must limit it before reading
// results.
i32 polygonizeTriangles(const Triangle* triangles, i32 count, Polygon* results, i32 maxPolygons) {
    if (count <= 0 || !triangles) return 0;
    std::vector<bool> taken(static_cast<std::size_t>(count), false);
    for (i32 i = 0; i < count; ++i) {
        const Triangle& t = triangles[i];
        // Triangles with two equal corners have no area; marking them as taken keeps them out of
        // the pieces.
        if ((t.x[0] == t.x[1] && t.y[0] == t.y[1]) || (t.x[1] == t.x[2] && t.y[1] == t.y[2]) ||
            (t.x[0] == t.x[2] && t.y[0] == t.y[2]))
            taken[static_cast<std::size_t>(i)] = true;
    }

    i32 produced = 0;
    while (true) {
        i32 first = -1;
        for (i32 i = 0; i < count; ++i) {
            if (!taken[static_cast<std::size_t>(i)]) {
                first = i;
                break;
            }
        }
        if (first < 0) break;
        taken[static_cast<std::size_t>(first)] = true;
        Polygon current(triangles[first]);

        // Goes over the triangles twice, because one that shared no edge with the piece at first
        // may fit after the piece has grown.
        for (i32 visit = 0; visit < 2 * count; ++visit) {
            const i32 index = visit % count;
            if (taken[static_cast<std::size_t>(index)]) continue;
            std::unique_ptr<Polygon> merged = current.addTriangle(triangles[index]);
            if (!merged || merged->count > maxPolygonVertices) continue;
            if (merged->isConvex()) {
                current = std::move(*merged);
                taken[static_cast<std::size_t>(index)] = true;
            }
        }

        if (produced < maxPolygons && results) {
            // This has to wait until the piece is finished: addTriangle finds shared edges by
            // exact vertices, and a vertex dropped earlier could no longer be matched.
            current.mergeParallelEdges(angularSlop);
            if (current.count >= 3) results[produced] = current;
        }
        if (current.count >= 3) ++produced;
    }
    return produced;
}

// Returns the number of convex pieces, 0 for fewer than three vertices, or -1 when the outline has
// too many or can't be cut. The number can be larger than maxPolygons. The work is done on a copy,
// so the caller's polygon keeps its order.
i32 decomposeConvex(const Polygon* polygon, Polygon* results, i32 maxPolygons) {
    if (!polygon || polygon->count < 3) return 0;
    if (polygon->count > maxTriangulatedVertices) return -1;
    std::vector<Triangle> triangles(static_cast<std::size_t>(polygon->count - 2));
    Polygon outline(*polygon);
    // The ear clipping works on clockwise outlines.
    if (outline.area() > 0.0f) outline.reverse();
    const i32 made = triangulate(outline.x.data(), outline.y.data(), outline.count, triangles.data());
    if (made < 1) return -1;
    return polygonizeTriangles(triangles.data(), made, results, maxPolygons);
}

// ---- Hull and edge tracing -----------------------------------------------------

Polygon convexHull(const f32* xs, const f32* ys, i32 count) {
    // Walks round the points from the lowest one, each time choosing the point that needs the
    // smallest turn from the last direction. From (0,0) in a square of side 2, the first direction
    // (-1,0) gives (2,0) a dot product of -1, (2,2) about -0.71 and (0,2) 0, so (0,2) is chosen
    // and the hull comes out clockwise.
    if (count < 3 || !xs || !ys) return Polygon();
    i32 start = 0;
    for (i32 i = 1; i < count; ++i)
        if (ys[i] < ys[start]) start = i;

    std::vector<f32> hx;
    std::vector<f32> hy;
    V2f reference(-1.0f, 0.0f);
    i32 current = start;
    // Coinciding points can make the walk circle between them without ever
    // returning to the start; a hull never has more vertices than points.
    for (i32 steps = 0; steps < count; ++steps) {
        i32 chosen = -1;
        // Lower than the dot product of two unit vectors can be, so the first candidate is always
        // accepted.
        f32 bestDot = -2.0f;
        for (i32 i = 0; i < count; ++i) {
            if (i == current) continue;
            V2f direction(xs[i] - xs[current], ys[i] - ys[current]);
            f32 length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
            // A point on top of the current one keeps a zero direction and scores 0; dividing by 1
            // avoids a NaN that would fail the comparison.
            if (length == 0.0f) length = 1.0f;
            direction /= length;
            const f32 d = dot(direction, reference);
            if (d > bestDot) {
                bestDot = d;
                chosen = i;
            }
        }
        if (chosen < 0) break;
        hx.push_back(xs[chosen]);
        hy.push_back(ys[chosen]);
        V2f step(xs[chosen] - xs[current], ys[chosen] - ys[current]);
        f32 length = std::sqrt(step.x * step.x + step.y * step.y);
        if (length == 0.0f) length = 1.0f;
        reference = step / length;
        current = chosen;
        // The start is added to the hull as its last vertex, not its first, so it appears once.
        if (chosen == start) break;
    }
    Polygon hull(hx.data(), hy.data(), static_cast<i32>(hx.size()));
    hull.mergeParallelEdges(angularSlop);
    return hull;
}

Polygon convexHull(const V2f* points, i32 count) {
    if (count < 3 || !points) return Polygon();
    const Polygon cloud(points, count);
    return convexHull(cloud.x.data(), cloud.y.data(), count);
}

// Returns the outer edge of an outline that may cross itself. It links the vertices as nodes, puts
// a node at each crossing, merges nodes that coincide and then walks round the outside
// counter-clockwise. The result is an empty polygon when too little is left to enclose anything.
Polygon traceEdge(const Polygon* polygon) {
    if (!polygon || polygon->count < 3) return Polygon();
    const i32 n = polygon->count;
    // Each crossing adds a node; n*n bounds them (a simple count of pairs of
    // edges is below that), so a run of float noise can't go on forever.
    const std::size_t capacity = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::deque<PolyNode> nodes;  // stable addresses while growing
    for (i32 i = 0; i < n; ++i)
        nodes.emplace_back(V2f(polygon->x[i], polygon->y[i]));
    for (i32 i = 0; i < n; ++i) {
        // Each edge is linked from both ends, which the splitting and the walk need to follow it
        // either way.
        nodes[static_cast<std::size_t>(i)].addConnection(nodes[static_cast<std::size_t>(convexDecompositionWrapIndex(i + 1, n))]);
        nodes[static_cast<std::size_t>(i)].addConnection(nodes[static_cast<std::size_t>(convexDecompositionWrapIndex(i - 1, n))]);
    }

    // Split crossing edges at their crossing points.
    bool changed = true;
    // Each split changes the links that the loops are running over, so the search starts again
    // from the first node after one.
    while (changed && nodes.size() < capacity) {
        changed = false;
        for (std::size_t i = 0; i < nodes.size() && !changed; ++i) {
            PolyNode& a = nodes[i];
            for (i32 j = 0; j < a.connectedCount && !changed; ++j) {
                PolyNode& b = *a.connected[j];
                for (std::size_t k = 0; k < nodes.size() && !changed; ++k) {
                    PolyNode& c = nodes[k];
                    if (&c == &a || &c == &b) continue;
                    for (i32 l = 0; l < c.connectedCount; ++l) {
                        PolyNode& d = *c.connected[l];
                        if (&d == &b || &d == &a) continue;
                        V2f crossing;
                        if (!segmentsIntersect(a.position, b.position, c.position, d.position, &crossing)) continue;
                        // The old links go before the new ones come, so each of the four ends
                        // loses one and gains one and can't run out of room. The edges a-b and c-d
                        // become a-e, e-b, c-e and e-d.
                        a.removeConnection(b);
                        b.removeConnection(a);
                        c.removeConnection(d);
                        d.removeConnection(c);
                        nodes.emplace_back(crossing);
                        PolyNode& e = nodes.back();
                        for (PolyNode* end : {&a, &c, &b, &d}) {
                            e.addConnection(*end);
                            end->addConnection(e);
                        }
                        changed = true;
                        break;
                    }
                }
            }
        }
    }

    // Merge nodes that lie on top of each other.
    i32 active = static_cast<i32>(nodes.size());
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < nodes.size() && !merged; ++i) {
            PolyNode& keep = nodes[i];
            // A node without links has been merged away already; it stays in the deque but takes
            // no further part.
            if (keep.connectedCount == 0) continue;
            for (std::size_t j = i + 1; j < nodes.size(); ++j) {
                PolyNode& gone = nodes[j];
                if (gone.connectedCount == 0) continue;
                const V2f d = keep.position - gone.position;
                if (d.x * d.x + d.y * d.y > mergeDistanceSquared) continue;
                // Fewer than three nodes can't enclose an area, so there is no outline to return.
                if (active <= 3) return Polygon();
                --active;
                PolyNode* neighbours[PolyNode::maxConnections];
                const i32 neighbourCount = gone.connectedCount;
                std::copy(gone.connected, gone.connected + neighbourCount, neighbours);
                for (i32 m = 0; m < neighbourCount; ++m) {
                    PolyNode* other = neighbours[m];
                    // The neighbour has to forget the merged node, or the walk could still step
                    // onto it. It is then linked to the kept node both ways, unless it is that
                    // node.
                    other->removeConnection(gone);
                    if (other != &keep) {
                        keep.addConnection(*other);
                        other->addConnection(keep);
                    }
                }
                while (gone.connectedCount > 0) gone.removeConnectionByIndex(gone.connectedCount - 1);
                merged = true;
                break;
            }
        }
    }

    // Walk the outer edge, always turning furthest right, from the lowest
    // (then rightmost) node.
    PolyNode* start = nullptr;
    for (PolyNode& node : nodes) {
        // A node with a single link is a dead end and one with none was merged away; neither can
        // begin a loop.
        if (node.connectedCount <= 1) continue;
        if (!start || node.position.y < start->position.y ||
            (node.position.y == start->position.y && node.position.x > start->position.x))
            start = &node;
    }
    if (!start) return Polygon();
    std::vector<V2f> outline;
    outline.push_back(start->position);
    PolyNode* from = start;
    // No link leads below the lowest node, so arriving along (1,0) and turning as far right as
    // possible puts the walk on the outer edge. For a square it leaves the lower right corner
    // upwards.
    PolyNode* next = start->rightestConnection(V2f(1.0f, 0.0f));
    if (!next) return Polygon();
    // A node where edges cross can be passed more than once, so the limit is above the number of
    // nodes. It ends a walk that never comes back to the start.
    const std::size_t limit = 4 * nodes.size();
    while (next && next != start && outline.size() < limit) {
        outline.push_back(next->position);
        PolyNode* arrived = next;
        // The next node depends on where the walk came from, so from may only move on afterwards.
        next = arrived->rightestConnection(from);
        from = arrived;
    }
    return Polygon(outline.data(), static_cast<i32>(outline.size()));
}

// ---- Box2D fixtures ------------------------------------------------------------

namespace {

// The piece's vertices as addTo keeps them (a vertex equal to its successor
// left out), made a fixture of the component through the physics adapter,
// which checks them against Box2D's limits; its radius is Box2D's polygon
// radius, which is shapeRadius.
bool addPiece(const Polygon& piece, Box2dFixture* owner, Box2dBody* body, const b2FixtureDef* prototype) {
    if (piece.count < 3) return false;
    std::vector<b2Vec2> kept;
    for (i32 i = 0; i < piece.count; ++i) {
        const i32 next = i + 1 == piece.count ? 0 : i + 1;
        if (piece.x[i] == piece.x[next] && piece.y[i] == piece.y[next]) continue;
        kept.emplace_back(piece.x[i], piece.y[i]);
    }
    // The prototype serves several pieces, so its settings are copied and it isn't altered itself.
    b2FixtureDef definition = *prototype;
    definition.shape = nullptr;
    return Box2dAdapter::createPolygonFixture(owner, body, kept.data(), static_cast<i32>(kept.size()), definition);
}

} // namespace

// Returns the number of fixtures created, which can be below the number of pieces because unusable
// ones are left out, or above it because a sliver may become two. Invalid arguments give 0.
i32 decomposeConvexAndAddTo(const Polygon* polygon, Box2dFixture* owner, Box2dBody* body,
                            const b2FixtureDef* prototype) {
    if (!polygon || !owner || !body || !prototype || polygon->count < 3) return 0;

    // An outline of n vertices gives at most n - 2 triangles and no more pieces than triangles, so
    // they all fit.
    const i32 room = polygon->count - 2;
    std::vector<Polygon> pieces(static_cast<std::size_t>(room));
    const i32 found = decomposeConvex(polygon, pieces.data(), room);
    // A failed decomposition returns -1, which stays -1 here, so the loop doesn't run and the
    // result is 0.
    const i32 stored = std::min(found, room);
    i32 created = 0;
    for (i32 p = 0; p < stored; ++p) {
        Polygon& piece = pieces[static_cast<std::size_t>(p)];
        // Larger pieces have already lost their nearly straight corners in mergeParallelEdges.
        // That method leaves triangles alone, so only they can still have one and need the steps
        // below.
        if (piece.count != 3) {
            if (piece.isUsable() && addPiece(piece, owner, body, prototype)) ++created;
            continue;
        }
        bool skip = false;
        bool split = false;
        for (i32 i = 0; i < 3 && !skip && !split; ++i) {
            const i32 lower = i == 0 ? 2 : i - 1;
            const i32 upper = i == 2 ? 0 : i + 1;
            V2f d0(piece.x[i] - piece.x[lower], piece.y[i] - piece.y[lower]);
            V2f d1(piece.x[upper] - piece.x[i], piece.y[upper] - piece.y[i]);
            const f32 length0 = std::sqrt(d0.x * d0.x + d0.y * d0.y);
            const f32 length1 = std::sqrt(d1.x * d1.x + d1.y * d1.y);
            // Two equal corners leave no direction to test and no area, so the triangle is
            // dropped.
            if (length0 == 0.0f || length1 == 0.0f) {
                skip = true;
                break;
            }
            d0 /= length0;
            d1 /= length1;
            // The corner is nearly straight when the sine of its turn is tiny and both edges point
            // the same way; other corners are passed over.
            if (!(std::fabs(convexDecompositionCross(d0, d1)) < angularSlop && dot(d0, d1) > 0.0f)) continue;
            // A sliver: replace it by two triangles around a point raised
            // above the long edge.
            split = true;
            const V2f lowerPoint(piece.x[lower], piece.y[lower]);
            const V2f middle(piece.x[i], piece.y[i]);
            const V2f upperPoint(piece.x[upper], piece.y[upper]);
            const V2f edge = upperPoint - lowerPoint;
            const f32 length = std::sqrt(edge.x * edge.x + edge.y * edge.y);
            if (length == 0.0f) break;
            const V2f e = edge / length;
            // Twice the area divided by the long edge is the triangle's height above that edge.
            // For (0,0), (1,-0.01), (2,0) it is 0.02 / 2 = 0.01.
            const f32 height = 2.0f * piece.area() / length;
            // The piece is counter-clockwise, so this normal leads away from the long edge. In the
            // same example q becomes (1,-0.02), twice as far from the edge as the middle corner.
            const V2f q = middle + V2f(e.y, -e.x) * height;
            Polygon first(Triangle(q.x, q.y, lowerPoint.x, lowerPoint.y, middle.x, middle.y));
            Polygon second(Triangle(q.x, q.y, middle.x, middle.y, upperPoint.x, upperPoint.y));
            // Both halves have to pass the same tests as other pieces, so a sliver can yield two
            // fixtures, one or none.
            if (first.isUsable() && addPiece(first, owner, body, prototype)) ++created;
            if (second.isUsable() && addPiece(second, owner, body, prototype)) ++created;
        }
        // A triangle that was split or dropped must not be added a second time in its original
        // form.
        if (!skip && !split && piece.isUsable() && addPiece(piece, owner, body, prototype)) ++created;
    }
    return created;
}

} // namespace TUL::ConvexDecomposition
