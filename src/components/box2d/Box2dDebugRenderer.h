#pragma once
// STAND-IN for the physics debug renderer until the resources land: it
// takes the world's draw calls and the flag word and draws nothing.
#include <box2d/box2d.h>

namespace TUL {

class Box2dDebugRenderer : public b2Draw {
public:
    void DrawPolygon(const b2Vec2*, int32, const b2Color&) override {}
    void DrawSolidPolygon(const b2Vec2*, int32, const b2Color&) override {}
    void DrawCircle(const b2Vec2&, float, const b2Color&) override {}
    void DrawSolidCircle(const b2Vec2&, float, const b2Vec2&, const b2Color&) override {}
    void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color&) override {}
    void DrawTransform(const b2Transform&) override {}
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}
};

} // namespace TUL
