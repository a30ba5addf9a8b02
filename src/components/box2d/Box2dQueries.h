#pragma once
// Queries that physics, AI and editor code share: the other side of a
// contact, the body of a node's parent, a tree's centre of mass, the
// bodies and hinges that hang together, and a ray cast that keeps the
// closest acceptable hit. Game units in and out.
//
//   RaycastCallback ray(eye, target, false, 0xFFFF, 0);
//   if (ray.hit) aimAt(ray.point);
//
// Main thread only; a ray cast must not outlive the world.
#include <set>
#include <vector>
#include <box2d/box2d.h>
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class Box2dBody;
class Box2dFixture;
class Box2dRevoluteJoint;
class Component;
class Node;

namespace Box2dManager {

// The component of the contact's body that is not self's (fixture A's
// side when the contact does not involve self).
Box2dBody* otherBody(const Box2dBody* self, const b2Contact* contact);
Box2dFixture* otherFixture(const Box2dBody* self, const b2Contact* contact);
// Whether the two fixtures' shapes overlap at their bodies' transforms.
bool fixturesOverlap(const b2Contact* contact);
// The body of the parent of the component's node; null for a root or a
// parent without body.
Box2dBody* findBody(const Component* component);
// The mass-weighted mean of the mass centres of the bodies of the node's
// tree; without mass their plain mean, without bodies the node's world
// position.
V2f centerOfMass(Node* node);
// Adds every body reachable from `body` over joints (the start body only
// when a way leads back to it). Without anyNode only joints between a node
// and its parent are followed.
void collectJointedBodies(Box2dBody* body, std::set<Box2dBody*>& bodies, bool anyNode);
// Climbs from the node while one of its joints ties it to its parent.
Node* findJointChainRoot(Node* node);
// The hinges from the node up to `stop` (each hinge's body A leads on);
// ends at a node already passed.
void collectJointChain(std::vector<Box2dRevoluteJoint*>& out, Node* stop, Node* node);

} // namespace Box2dManager

// A ray cast through the world, run by the constructor. The result is the
// closest fixture whose category meets the mask, that is no sensor, not of
// the ignored group (0 ignores none) and, with staticOnly, on a static
// body. A ray of no length, or with an end that is not a number, casts
// nothing.
class RaycastCallback : public b2RayCastCallback {
public:
    RaycastCallback(V2f from, V2f to, bool staticOnly, u16 maskBits, u16 ignoredGroup);

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    u16 maskBits;
    u16 ignoredGroup;
    bool staticOnly;
    b2Vec2 from;
    b2Vec2 to;
    Box2dFixture* hit = nullptr;
    b2Vec2 normal{0.0f, 0.0f};
    V2f point{0.0f, 0.0f};
};

} // namespace TUL
