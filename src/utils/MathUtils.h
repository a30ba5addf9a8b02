#pragma once
// Geometry helpers: the 2x3 affine matrix in the engine's layout, the
// interception point of a chase and the closest of several nodes.
//
// An M23f holds six floats in this order: the first column (a, b), the
// second column (c, d) and the translation (tx, ty); it maps a point p to
// (a*p.x + c*p.y + tx, b*p.x + d*p.y + ty). The helpers below read and
// write that order, so code never depends on how the matrix type arranges
// its rows and columns.
#include <vector>
#include "core/MathTypes.h"

namespace TUL {
class Node;

namespace MathUtils {

static_assert(sizeof(M23f) == 6 * sizeof(f32), "M23f must be six packed floats");

inline f32* m23Data(M23f& m) { return &m[0][0]; }
inline const f32* m23Data(const M23f& m) { return &m[0][0]; }

inline M23f m23(f32 a, f32 b, f32 c, f32 d, f32 tx, f32 ty) {
    M23f m;
    f32* e = m23Data(m);
    e[0] = a;
    e[1] = b;
    e[2] = c;
    e[3] = d;
    e[4] = tx;
    e[5] = ty;
    return m;
}
inline M23f m23Identity() { return m23(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f); }
inline M23f m23(const V2f& c0, const V2f& c1, const V2f& t) { return m23(c0.x, c0.y, c1.x, c1.y, t.x, t.y); }

inline V2f m23Column0(const M23f& m) { return V2f(m23Data(m)[0], m23Data(m)[1]); }
inline V2f m23Column1(const M23f& m) { return V2f(m23Data(m)[2], m23Data(m)[3]); }
inline V2f m23Translation(const M23f& m) { return V2f(m23Data(m)[4], m23Data(m)[5]); }

// The matrix applied to a point.
inline V2f m23Apply(const M23f& m, const V2f& p) {
    const f32* e = m23Data(m);
    return V2f(e[0] * p.x + e[2] * p.y + e[4], e[1] * p.x + e[3] * p.y + e[5]);
}

// The 3x3 form (column-major, last row 0 0 1) and back (elements 0, 1, 3,
// 4, 6 and 7 of the 3x3 matrix).
inline M33f m33FromM23(const M23f& m) {
    const f32* e = m23Data(m);
    return M33f(e[0], e[1], 0.0f, e[2], e[3], 0.0f, e[4], e[5], 1.0f);
}
inline M23f m23FromM33(const M33f& m) { return m23(m[0][0], m[0][1], m[1][0], m[1][1], m[2][0], m[2][1]); }

// Where a chaser moving at the speed of its velocity meets a target that
// keeps its velocity, no farther from the chaser than maxDistanceFactor
// times their current distance. Without a meeting point ahead in time the
// answer is the target's position. Equal speeds are solved as the linear
// case, so no division by zero happens.
void interceptPoint(V2f& out, const V2f& chaserPosition, const V2f& chaserVelocity, const V2f& targetPosition,
                    const V2f& targetVelocity, f32 maxDistanceFactor);

// The candidate whose world position is nearest to the node's; the first of
// equally near ones; null for an empty list. Null candidates are skipped.
Node* closestNode(Node* node, const std::vector<Node*>& candidates);

} // namespace MathUtils
} // namespace TUL
