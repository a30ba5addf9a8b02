/*
 * Answers spatial and structural questions by walking Box2D's contacts and joint edges together
 * with the node tree, and casts filtered rays. The way from a Box2D object back to its component
 * is the user data pointer; one without an owner yields null or is skipped. The joint walks go
 * from a node to its joint component, on to the live joint and its body A, and back to a node.
 * Nothing is cached, so an answer holds for the moment of the call.
 */
#include "components/box2d/Box2dQueries.h"

#include <cfloat>
#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"

namespace TUL {

namespace {

Box2dBody* box2dQueriesBodyOf(const b2Body* body) {
    return body ? reinterpret_cast<Box2dBody*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

Box2dFixture* fixtureOf(const b2Fixture* fixture) {
    return fixture ? reinterpret_cast<Box2dFixture*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}

// Whether fixture A of the contact sits on self's body.
bool selfIsA(const Box2dBody* self, const b2Contact* contact) {
    // A null self, or one without a Box2D body, counts as not A, so the callers then answer with
    // side A.
    return self && self->b2body() && contact->GetFixtureA()->GetBody() == self->b2body();
}

void collectBodies(const Node* node, std::vector<Box2dBody*>& out) {
    if (!node) return;
    if (auto* body = node->getComponent<Box2dBody>()) out.push_back(body);
    for (const Node* child : node->children()) collectBodies(child, out);
}

} // namespace

namespace Box2dManager {

Box2dBody* otherBody(const Box2dBody* self, const b2Contact* contact) {
    if (!contact) return nullptr;
    return box2dQueriesBodyOf(selfIsA(self, contact) ? contact->GetFixtureB()->GetBody() : contact->GetFixtureA()->GetBody());
}

Box2dFixture* otherFixture(const Box2dBody* self, const b2Contact* contact) {
    if (!contact) return nullptr;
    return fixtureOf(selfIsA(self, contact) ? contact->GetFixtureB() : contact->GetFixtureA());
}

bool fixturesOverlap(const b2Contact* contact) {
    if (!contact) return false;
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    return b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, a->GetBody()->GetTransform(),
                         b->GetBody()->GetTransform());
}

Box2dBody* findBody(const Component* component) {
    // Looks exactly one level up: a body on the component's own node or on a grandparent is not
    // considered.
    const Node* node = component ? component->getNode() : nullptr;
    const Node* parent = node ? node->parent() : nullptr;
    return parent ? parent->getComponent<Box2dBody>() : nullptr;
}

V2f centerOfMass(Node* node) {
    if (!node) return V2f(0.0f, 0.0f);
    std::vector<Box2dBody*> bodies;
    collectBodies(node, bodies);
    V2f weighted(0.0f, 0.0f);
    V2f plain(0.0f, 0.0f);
    f32 mass = 0.0f;
    u32 count = 0;
    for (Box2dBody* body : bodies) {
        if (!body->b2body()) continue;
        const V2f center = body->massCenter();
        const f32 m = body->b2body()->GetMass();
        // Masses 1 at x 0 and 3 at x 4 sum to 12 over 4, which puts the centre at x 3.
        weighted += center * m;
        mass += m;
        plain += center;
        ++count;
    }
    // Static bodies weigh nothing in Box2D: a tree of only those takes the plain mean instead of a
    // division by zero.
    if (mass > 0.0f) return weighted / mass;
    if (count > 0) return plain / static_cast<f32>(count);
    return node->worldPosition();
}

void collectJointedBodies(Box2dBody* body, std::set<Box2dBody*>& bodies, bool anyNode) {
    if (!body || !body->b2body()) return;
    // An explicit stack: long chains must not exhaust the call stack.
    std::vector<Box2dBody*> pending{body};
    while (!pending.empty()) {
        Box2dBody* current = pending.back();
        pending.pop_back();
        const Node* node = current->getNode();
        for (b2JointEdge* edge = current->b2body()->GetJointList(); edge; edge = edge->next) {
            Box2dBody* other = box2dQueriesBodyOf(edge->other);
            if (!other) continue;
            if (!anyNode) {
                const Node* otherNode = other->getNode();
                const bool related = node && otherNode && (otherNode->parent() == node || node->parent() == otherNode);
                if (!related) continue;
            }
            // The set doubles as the visited mark, which ends loops of joints. A neighbour already
            // in it on entry is not followed further.
            if (bodies.insert(other).second) pending.push_back(other);
        }
    }
}

Node* findJointChainRoot(Node* node) {
    const u32 jointType = Box2dJoint::s_componentType.id;
    while (node && node->parent() && jointType != ComponentType::noId) {
        std::vector<Component*> joints;
        ComponentManager::collectComponentsOfBaseType(joints, jointType, node->components());
        bool tied = false;
        for (Component* component : joints) {
            b2Joint* live = static_cast<Box2dJoint*>(component)->joint();
            const Box2dBody* a = live ? box2dQueriesBodyOf(live->GetBodyA()) : nullptr;
            // The parent must be body A; a joint that has it as body B does not tie the node.
            if (a && a->getNode() == node->parent()) {
                tied = true;
                break;
            }
        }
        if (!tied) break;
        node = node->parent();
    }
    return node;
}

void collectJointChain(std::vector<Box2dRevoluteJoint*>& out, Node* stop, Node* node) {
    std::set<const Node*> visited;
    while (node && visited.insert(node).second) {
        auto* hinge = node->getComponent<Box2dRevoluteJoint>();
        if (!hinge || !hinge->joint()) return;
        out.push_back(hinge);
        const Box2dBody* a = box2dQueriesBodyOf(hinge->joint()->GetBodyA());
        Node* next = a ? a->getNode() : nullptr;
        // Tested after the push, so the hinge that leads to `stop` is included: with c hinged to
        // b, b to a, and stop a, the result is c's hinge, then b's.
        if (next == stop) return;
        node = next;
    }
}

} // namespace Box2dManager

RaycastCallback::RaycastCallback(V2f fromPoint, V2f toPoint, bool staticOnlyHits, u16 mask, u16 ignored)
    : maskBits(mask),
      ignoredGroup(ignored),
      staticOnly(staticOnlyHits),
      from(Box2dManager::toPhysics(fromPoint)),
      to(Box2dManager::toPhysics(toPoint)) {
    b2World* world = Box2dManager::world();
    if (!world) return;
    if (std::fabs(toPoint.x - fromPoint.x) < FLT_EPSILON && std::fabs(toPoint.y - fromPoint.y) < FLT_EPSILON) return;
    // Box2D aborts on a ray it cannot measure.
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return;
    // The squared length can underflow to zero although the ends passed the test above, and Box2D
    // asserts on that too.
    if (!((to - from).LengthSquared() > 0.0f)) return;
    // Calls ReportFixture before the constructor returns, so the result fields are final once the
    // object exists.
    world->RayCast(this, from, to);
}

// Returning -1 skips a fixture and leaves the ray as it is; returning the fraction cuts the ray
// there. Box2D reports in no fixed order, but after a hit at 0.8 only nearer ones can follow, so
// the last one accepted is the closest.
float RaycastCallback::ReportFixture(b2Fixture* fixture, const b2Vec2& at, const b2Vec2& surfaceNormal, float fraction) {
    const V2f gamePoint = Box2dManager::fromPhysics(at);
    const b2Filter& filter = fixture->GetFilterData();
    if ((filter.categoryBits & maskBits) == 0 || fixture->IsSensor()) return -1.0f;
    // Only positive group numbers can be ignored.
    if (ignoredGroup != 0 && static_cast<i32>(ignoredGroup) == static_cast<i32>(filter.groupIndex)) return -1.0f;
    if (staticOnly && fixture->GetBody()->GetType() != b2_staticBody) return -1.0f;
    Box2dFixture* owner = fixtureOf(fixture);
    // A fixture that no component owns (about to go) is passed through.
    if (!owner) return -1.0f;
    hit = owner;
    normal = surfaceNormal;
    point = gamePoint;
    return fraction;
}

} // namespace TUL
