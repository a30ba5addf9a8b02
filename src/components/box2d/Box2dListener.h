#pragma once
// The one object through which the physics world talks back: the collision
// rule (contact filter), contact events on the nodes of fixture and body
// components, and the destruction callbacks for fixtures and joints that
// Box2D destroys together with their body.
//
// Every body, fixture and joint of the world carries its component in its
// user data; one whose user data is empty (a component that gave its Box2D
// objects up during a step) is skipped by every callback.
#include <box2d/box2d.h>
#include "core/Types.h"

namespace TUL {

// A fixture's four filter words.
struct CollisionFilter {
    u16 categoryBits = 1;
    u16 maskBits = 0xFFFF;
    // The complement of the fixture's exclude mask.
    u16 notExcluded = 0xFFFF;
    i16 groupIndex = 0;
};

// Whether two fixtures with these filters may collide: never in one non-zero
// group (whatever its sign); otherwise each one's categories must lie wholly
// within the other's not-excluded bits and share a bit with the other's
// mask.
bool collisionRule(const CollisionFilter& a, const CollisionFilter& b);

// How many body components send pre-solve (or post-solve) events, kept by
// the body components as their event keys come and go: while none does,
// the solver's callbacks return at once instead of reading the fixtures,
// bodies and components of every touching contact for nobody.
void changeSolveEventSenders(bool preSolve, int change);
u32 solveEventSenders(bool preSolve);

} // namespace TUL

class Box2dListener : public b2DestructionListener, public b2ContactListener, public b2ContactFilter {
public:
    ~Box2dListener() override = default;

    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
