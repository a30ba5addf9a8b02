#pragma once
// Shows the physics world for debugging and in the editor: Box2D walks the
// world and calls these operations in physics units; they queue debug
// primitives in game units on the editor's world layer. The physics
// manager creates the one instance with the world, sets its flags and
// deletes it at shutdown.
#include <box2d/box2d.h>
#include "core/Types.h"

namespace TUL {

class Box2dDebugRenderer : public b2Draw {
public:
    // The layer "UI_EDITOR_WORLD".
    static constexpr u32 layer = 52;

    // inverseScale converts physics units to game units (the inverse of
    // the physics scale).
    explicit Box2dDebugRenderer(f32 inverseScale = 1.0f) : s(inverseScale) {}

    void setInverseScale(f32 inverseScale) { s = inverseScale; }
    f32 inverseScale() const { return s; }

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    // A small filled dot; size is taken as the dot's diameter in physics units.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

private:
    f32 s = 1.0f;
};

} // namespace TUL
