#pragma once
// The payload of the contact events "onBeginContact", "onEndContact",
// "onPreSolveCollision" and "onPostSolveCollision". The listener builds one
// on its stack for each send: it is valid only during the listeners' call,
// who copy what they keep. The own body is the body of the own fixture.
class b2Contact;
class b2Fixture;
struct b2ContactImpulse;

namespace TUL {

class Box2dBody;
class Box2dFixture;

struct ContactInfo {
    // Fills the last five fields from the two fixtures and their user data
    // (components; null where a fixture or body has none).
    ContactInfo(b2Fixture* own, b2Fixture* other);

    b2Contact* contact = nullptr;
    // Post-solve: Box2D's impulses of the contact; null in the other events.
    const b2ContactImpulse* impulse = nullptr;
    Box2dBody* otherBody = nullptr;
    Box2dFixture* otherFixture = nullptr;
    Box2dFixture* ownFixture = nullptr;
    b2Fixture* otherB2Fixture = nullptr;
    b2Fixture* ownB2Fixture = nullptr;
};

} // namespace TUL
