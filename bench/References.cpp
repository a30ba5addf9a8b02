// Compiled with -falign-functions=64 -falign-loops=64, jumps kept inside
// 32-byte blocks, and no loop vectorising: the packed loops stay scalar, as
// one update per object is (CMakeLists.txt).
#include "References.h"

#include <cmath>
#include "utils/MathUtils.h"

namespace KestraneBench::Reference {

using namespace TUL;

void addToPacked(f32* values, u32 count) {
    for (u32 i = 0; i < count; ++i)
        values[i] += fixedStep;
}

void addToRecords(WideRecord* records, u32 count) {
    for (u32 i = 0; i < count; ++i)
        records[i].value += fixedStep;
}

Local makeLocal(f32 x, f32 y, f32 rotation) {
    return Local{x, y, rotation, std::cos(rotation), std::sin(rotation), 1.0f, 1.0f, 0.0f, 0.0f};
}

namespace {

// The engine's composition (parent T R H S), with the kept cosine and sine.
inline Affine compose(const Affine& m, const Local& l) {
    Affine r;
    const f32 tx = m.tx + (l.x * m.a + l.y * m.c);
    const f32 ty = m.ty + (l.x * m.b + l.y * m.d);
    const f32 k = l.cosine, s = l.sine;
    f32 r0x = m.a * k + m.c * s, r0y = m.b * k + m.d * s;
    f32 r1x = m.c * k - m.a * s, r1y = m.d * k - m.b * s;
    if (l.shearX != 0.0f || l.shearY != 0.0f) {
        const f32 h0x = r0x + r1x * l.shearY, h0y = r0y + r1y * l.shearY;
        const f32 h1x = r1x + r0x * l.shearX, h1y = r1y + r0y * l.shearX;
        r0x = h0x, r0y = h0y, r1x = h1x, r1y = h1y;
    }
    r.a = r0x * l.scaleX, r.b = r0y * l.scaleX;
    r.c = r1x * l.scaleY, r.d = r1y * l.scaleY;
    r.tx = tx, r.ty = ty;
    return r;
}

} // namespace

void PlainForest::frame(f32 dx, f32 dy) {
    for (u32 r : rootIndex)
        local[r].x += dx, local[r].y += dy;
    const Affine identity;
    const std::size_t count = local.size();
    for (std::size_t i = 0; i < count; ++i)
        world[i] = compose(parent[i] < 0 ? identity : world[static_cast<std::size_t>(parent[i])], local[i]);
}

std::size_t fillSpriteBatch(f32* out, const M23f* transforms, u32 count, const f32 corners[8], f32 z,
                            const f32* frames, u32 frameCount) {
    // The two triangles of the quad: corners 0 1 2, then 2 1 3.
    static constexpr u32 order[6] = {0, 1, 2, 2, 1, 3};
    f32* const start = out;
    for (u32 i = 0; i < count; ++i) {
        const f32* t = MathUtils::m23Data(transforms[i]);
        const f32* uv = frames + 8 * (i % frameCount);
        f32 x[4], y[4];
        for (u32 j = 0; j < 4; ++j) {
            x[j] = t[0] * corners[2 * j] + t[2] * corners[2 * j + 1] + t[4];
            y[j] = t[1] * corners[2 * j] + t[3] * corners[2 * j + 1] + t[5];
        }
        for (u32 j : order) {
            *out++ = x[j];
            *out++ = y[j];
            *out++ = z;
            *out++ = uv[2 * j];
            *out++ = uv[2 * j + 1];
        }
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace KestraneBench::Reference
