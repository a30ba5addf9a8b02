#include "components/box2d/Box2dListener.h"

#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/ContactInfo.h"
#include "core/EventManager.h"

namespace TUL {

bool collisionRule(const CollisionFilter& a, const CollisionFilter& b) {
    if (a.groupIndex != 0 && a.groupIndex == b.groupIndex) return false;
    if ((a.categoryBits & b.notExcluded) != a.categoryBits) return false;
    if ((b.categoryBits & a.notExcluded) != b.categoryBits) return false;
    if ((a.maskBits & b.categoryBits) == 0) return false;
    return (b.maskBits & a.categoryBits) != 0;
}

namespace {
u32 s_preSolveSenders = 0;
u32 s_postSolveSenders = 0;
} // namespace

void changeSolveEventSenders(bool preSolve, int change) {
    u32& senders = preSolve ? s_preSolveSenders : s_postSolveSenders;
    senders = static_cast<u32>(static_cast<int>(senders) + change);
}

u32 solveEventSenders(bool preSolve) { return preSolve ? s_preSolveSenders : s_postSolveSenders; }

namespace {

template <class T> T* userComponent(uintptr_t pointer) { return reinterpret_cast<T*>(pointer); }

Box2dFixture* box2dListenerFixtureComponent(b2Fixture* fixture) {
    return userComponent<Box2dFixture>(fixture->GetUserData().pointer);
}

Box2dBody* box2dListenerBodyComponent(b2Fixture* fixture) {
    return userComponent<Box2dBody>(fixture->GetBody()->GetUserData().pointer);
}

// Fixtures (or their bodies) whose component has given them up are not
// reported.
bool isOwned(b2Fixture* fixture) {
    return fixture->GetUserData().pointer != 0 && fixture->GetBody()->GetUserData().pointer != 0;
}

void sendContact(Symbol key, b2Contact* contact, const b2ContactImpulse* impulse, b2Fixture* own, b2Fixture* other) {
    if (key.empty()) return;
    ContactInfo info(own, other);
    info.contact = contact;
    info.impulse = impulse;
    EventManager::instance().sendKey(key, &info, PayloadKind::Contact);
}

// Begin and end contact: fixture A's event, then fixture B's. A listener of
// the first may release the second's component, so its key is read late.
template <Symbol (Box2dFixture::*Key)() const> void sendFixtureEvents(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    if (!isOwned(a) || !isOwned(b)) return;
    sendContact((box2dListenerFixtureComponent(a)->*Key)(), contact, nullptr, a, b);
    if (!isOwned(a) || !isOwned(b)) return;
    sendContact((box2dListenerFixtureComponent(b)->*Key)(), contact, nullptr, b, a);
}

// Pre- and post-solve: body A's event, then body B's, each only while the
// contact is touching and enabled (a listener of the first side may have
// disabled it for this step).
template <Symbol (Box2dBody::*Key)() const> void sendBodyEvents(b2Contact* contact, const b2ContactImpulse* impulse) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    if (!isOwned(a) || !isOwned(b)) return;
    if (contact->IsTouching() && contact->IsEnabled())
        sendContact((box2dListenerBodyComponent(a)->*Key)(), contact, impulse, a, b);
    if (!isOwned(a) || !isOwned(b)) return;
    if (contact->IsTouching() && contact->IsEnabled())
        sendContact((box2dListenerBodyComponent(b)->*Key)(), contact, impulse, b, a);
}

} // namespace

ContactInfo::ContactInfo(b2Fixture* own, b2Fixture* other)
    : otherBody(userComponent<Box2dBody>(other->GetBody()->GetUserData().pointer)),
      otherFixture(box2dListenerFixtureComponent(other)),
      ownFixture(box2dListenerFixtureComponent(own)),
      otherB2Fixture(other),
      ownB2Fixture(own) {}

} // namespace TUL

using namespace TUL;

void Box2dListener::SayGoodbye(b2Joint* joint) {
    // A gear dropped while its coupled joint went may be queued for
    // destruction and still be destroyed here by Box2D.
    Box2dAdapter::jointGone(joint);
    if (Box2dJoint* owner = userComponent<Box2dJoint>(joint->GetUserData().pointer)) owner->jointGoodbye();
}

void Box2dListener::SayGoodbye(b2Fixture* fixture) {
    if (Box2dFixture* owner = box2dListenerFixtureComponent(fixture)) owner->forgetFixture(fixture);
}

void Box2dListener::BeginContact(b2Contact* contact) {
    sendFixtureEvents<&Box2dFixture::beginContactEventKey>(contact);
}

void Box2dListener::EndContact(b2Contact* contact) { sendFixtureEvents<&Box2dFixture::endContactEventKey>(contact); }

void Box2dListener::PreSolve(b2Contact* contact, const b2Manifold* /*oldManifold*/) {
    if (s_preSolveSenders == 0) return;
    sendBodyEvents<&Box2dBody::preSolveEventKey>(contact, nullptr);
}

void Box2dListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
    if (s_postSolveSenders == 0) return;
    sendBodyEvents<&Box2dBody::postSolveEventKey>(contact, impulse);
}

bool Box2dListener::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const Box2dFixture* ownerA = box2dListenerFixtureComponent(fixtureA);
    const Box2dFixture* ownerB = box2dListenerFixtureComponent(fixtureB);
    // A fixture given up during a step is about to go.
    if (!ownerA || !ownerB) return false;
    const b2Filter& wordsA = fixtureA->GetFilterData();
    const b2Filter& wordsB = fixtureB->GetFilterData();
    const CollisionFilter a{wordsA.categoryBits, wordsA.maskBits, ownerA->notExcludedBits(), wordsA.groupIndex};
    const CollisionFilter b{wordsB.categoryBits, wordsB.maskBits, ownerB->notExcludedBits(), wordsB.groupIndex};
    return collisionRule(a, b);
}
