#include "components/box2d/Box2dAdapter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"

namespace TUL::Box2dAdapter {

namespace {

struct Request {
    // The components the request works for; it is dropped when one of them
    // is gone. Null handles check nothing.
    PoolHandle owner;
    PoolHandle second;
    // The Box2D object a destruction request targets, so that the request
    // can be cancelled when Box2D destroys the object with its body first.
    const void* target = nullptr;
    bool cancelled = false;
    // A whole operation (runUnlocked): it runs as if no step were going on,
    // so its own changes act at once and it may step the world itself.
    bool whole = false;
    std::function<void()> run;
};

std::vector<Request> s_queue;
// The owners' handlers of the joints made by createLooseJoint.
std::map<const b2Joint*, JointGoneHandler> s_looseJoints;
// Calls of this adapter in progress (Box2D calls the listener from inside
// some of them).
u32 s_depth = 0;
// The queue is being run; what is queued meanwhile joins that run.
bool s_draining = false;

bool isAlive(PoolHandle handle) {
    if (handle.isNull()) return true;
    Component* component = ComponentManager::getComponent(handle);
    return component && component->state() != 0;
}

void drain() {
    if (s_draining) return;
    s_draining = true;
    ++s_depth;
    for (std::size_t i = 0; i < s_queue.size(); ++i) {
        Request request = std::move(s_queue[i]);
        if (request.cancelled || !isAlive(request.owner) || !isAlive(request.second)) continue;
        if (request.whole) {
            const u32 depth = s_depth;
            s_depth = 0;
            request.run();
            s_depth = depth;
        } else {
            request.run();
        }
    }
    s_queue.clear();
    --s_depth;
    s_draining = false;
}

void perform(Request request) {
    if (isDeferring()) {
        s_queue.push_back(std::move(request));
        return;
    }
    ++s_depth;
    request.run();
    --s_depth;
    if (s_depth == 0 && !s_queue.empty()) drain();
}

void cancelPendingDestruction(const void* target) {
    for (Request& request : s_queue)
        if (request.target == target) request.cancelled = true;
}

// Box2D gives a dynamic body whose fixtures have no density a mass of 0, and
// such a body ignores gravity and forces; it gets mass 1 instead.
void ensureMass(b2Body* body) {
    if (!body || body->GetType() != b2_dynamicBody || body->GetMass() > 0.0f) return;
    b2MassData data;
    data.mass = 1.0f;
    data.center = body->GetLocalCenter();
    data.I = 0.0f;
    body->SetMassData(&data);
}

// The body's fixtures and joints are destroyed with it; queued destructions
// of them must not run afterwards.
void destroyBodyNow(b2Body* body) {
    b2World* world = Box2dManager::world();
    if (!world) return;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        cancelPendingDestruction(fixture);
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
        cancelPendingDestruction(edge->joint);
    cancelPendingDestruction(body);
    world->DestroyBody(body);
}

// A whole operation of the component: now, or queued as one piece when the
// world steps.
void runWhole(const Component* owner, std::function<void()> run) {
    if (!owner || !run) return;
    if (!isDeferring()) {
        run();
        return;
    }
    Request request;
    request.owner = owner->handle();
    request.whole = true;
    request.run = std::move(run);
    s_queue.push_back(std::move(request));
}

template <class T> T* box2dAdapterComponentOf(uintptr_t pointer) { return reinterpret_cast<T*>(pointer); }

// What a component releasing during a step does at once: nothing reaches
// it through the objects that stay in the world until the step ends.
void giveUp(b2Body* body) {
    body->GetUserData().pointer = 0;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        if (Box2dFixture* owner = box2dAdapterComponentOf<Box2dFixture>(fixture->GetUserData().pointer))
            owner->forgetFixture(fixture);
        fixture->GetUserData().pointer = 0;
    }
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        if (Box2dJoint* owner = box2dAdapterComponentOf<Box2dJoint>(edge->joint->GetUserData().pointer))
            owner->jointGoodbye();
        edge->joint->GetUserData().pointer = 0;
    }
}

} // namespace

bool isDeferring() {
    b2World* world = Box2dManager::world();
    return s_depth > 0 || (world && world->IsLocked());
}

void flush() {
    if (s_depth == 0 && !s_queue.empty()) drain();
}

void clear() {
    s_queue.clear();
    // The world goes with its joints: their owners must forget them.
    std::map<const b2Joint*, JointGoneHandler> loose = std::exchange(s_looseJoints, {});
    for (auto& entry : loose)
        if (entry.second) entry.second();
}

u32 pendingCount() { return static_cast<u32>(s_queue.size()); }

void createBody(Box2dBody* owner, const b2BodyDef& def) {
    if (!owner || !Box2dManager::world()) return;
    Request request;
    request.owner = owner->handle();
    request.run = [owner, def] {
        b2World* world = Box2dManager::world();
        if (!world || owner->b2body()) return;
        b2Body* body = world->CreateBody(&def);
        body->GetUserData().pointer = reinterpret_cast<uintptr_t>(owner);
        owner->attachB2Body(body);
        ensureMass(body);
    };
    perform(std::move(request));
}

void destroyBody(Box2dBody* owner) {
    if (!owner) return;
    b2Body* body = owner->b2body();
    owner->attachB2Body(nullptr);
    if (!body) return;
    Request request;
    request.target = body;
    request.run = [body] { destroyBodyNow(body); };
    if (isDeferring()) giveUp(body);
    perform(std::move(request));
}

bool isUsablePolygon(const b2Vec2* points, i32 count) {
    if (!points || count < 3 || count > b2_maxPolygonVertices) return false;
    for (i32 i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    // Box2D's own welding: a point closer than half the linear slop to one
    // already kept is dropped.
    b2Vec2 welded[b2_maxPolygonVertices];
    i32 kept = 0;
    const f32 weldSquared = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (i32 i = 0; i < count; ++i) {
        bool unique = true;
        for (i32 j = 0; j < kept && unique; ++j)
            unique = b2DistanceSquared(points[i], welded[j]) >= weldSquared;
        if (unique) welded[kept++] = points[i];
    }
    if (kept < 3) return false;
    // Hull by gift wrapping over the welded points; collinear points leave
    // no hull, as in Box2D.
    i32 start = 0;
    for (i32 i = 1; i < kept; ++i)
        if (welded[i].x > welded[start].x || (welded[i].x == welded[start].x && welded[i].y < welded[start].y))
            start = i;
    b2Vec2 hull[b2_maxPolygonVertices];
    i32 hullCount = 0;
    i32 current = start;
    for (;;) {
        if (hullCount == b2_maxPolygonVertices) return false;
        hull[hullCount++] = welded[current];
        i32 next = 0;
        for (i32 j = 1; j < kept; ++j) {
            if (next == current) {
                next = j;
                continue;
            }
            const b2Vec2 r = welded[next] - hull[hullCount - 1];
            const b2Vec2 v = welded[j] - hull[hullCount - 1];
            const f32 c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) next = j;
        }
        current = next;
        if (next == start) break;
    }
    if (hullCount < 3) return false;
    f32 twiceArea = 0.0f;
    for (i32 i = 0; i < hullCount; ++i) {
        const b2Vec2& a = hull[i];
        const b2Vec2& b = hull[i + 1 == hullCount ? 0 : i + 1];
        twiceArea += b2Cross(a - hull[0], b - hull[0]);
    }
    return 0.5f * std::fabs(twiceArea) > b2_epsilon;
}

namespace {
template <class Shape> void createFixture(Box2dFixture* owner, Box2dBody* body, const Shape& shape,
                                          const b2FixtureDef& def) {
    if (!owner || !body || !Box2dManager::world()) return;
    Request request;
    request.owner = owner->handle();
    request.second = body->handle();
    request.run = [owner, body, shape, def] {
        b2Body* b2body = body->b2body();
        if (!b2body) return;
        b2FixtureDef made = def;
        made.shape = &shape;
        b2Fixture* fixture = b2body->CreateFixture(&made);
        fixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(owner);
        owner->addLiveFixture(fixture);
        ensureMass(b2body);
    };
    perform(std::move(request));
}
} // namespace

bool createPolygonFixture(Box2dFixture* owner, Box2dBody* body, const b2Vec2* points, i32 count,
                          const b2FixtureDef& def) {
    if (!isUsablePolygon(points, count)) return false;
    b2PolygonShape shape;
    shape.Set(points, count);
    createFixture(owner, body, shape, def);
    return true;
}

void createCircleFixture(Box2dFixture* owner, Box2dBody* body, const b2CircleShape& shape, const b2FixtureDef& def) {
    createFixture(owner, body, shape, def);
}

void destroyFixture(b2Fixture* fixture) {
    if (!fixture) return;
    Request request;
    request.target = fixture;
    request.run = [fixture] {
        b2Body* body = fixture->GetBody();
        cancelPendingDestruction(fixture);
        body->DestroyFixture(fixture);
        ensureMass(body);
    };
    if (isDeferring()) fixture->GetUserData().pointer = 0;
    perform(std::move(request));
}

void runUnlocked(Box2dFixture* owner, std::function<void()> run) { runWhole(owner, std::move(run)); }

void createJoint(Box2dJoint* owner, Box2dBody* a, Box2dBody* b, JointMaker make) {
    if (!owner || !a || !b || !make || !Box2dManager::world()) return;
    Request request;
    request.owner = owner->handle();
    request.second = a->handle();
    const PoolHandle third = b->handle();
    request.run = [owner, a, b, third, make = std::move(make)] {
        b2World* world = Box2dManager::world();
        Component* other = ComponentManager::getComponent(third);
        if (!world || !other || other->state() == 0 || owner->joint()) return;
        if (!a->b2body() || !b->b2body()) return;
        b2Joint* joint = make(*world, a->b2body(), b->b2body());
        if (!joint) return;
        joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(owner);
        owner->attachJoint(joint);
    };
    perform(std::move(request));
}

void destroyJoint(b2Joint* joint) {
    if (!joint) return;
    s_looseJoints.erase(joint);
    Request request;
    request.target = joint;
    request.run = [joint] {
        cancelPendingDestruction(joint);
        if (b2World* world = Box2dManager::world()) world->DestroyJoint(joint);
    };
    if (isDeferring()) joint->GetUserData().pointer = 0;
    perform(std::move(request));
}

void runUnlocked(Box2dJoint* owner, std::function<void()> run) { runWhole(owner, std::move(run)); }

void jointGone(b2Joint* joint) {
    if (!joint) return;
    cancelPendingDestruction(joint);
    const auto loose = s_looseJoints.find(joint);
    if (loose == s_looseJoints.end()) return;
    JointGoneHandler gone = std::move(loose->second);
    s_looseJoints.erase(loose);
    if (gone) gone();
}

b2Joint* createLooseJoint(const b2JointDef& def, JointGoneHandler gone) {
    b2World* world = Box2dManager::world();
    if (!world || isDeferring() || !def.bodyA || !def.bodyB) return nullptr;
    b2Joint* joint = world->CreateJoint(&def);
    if (joint) s_looseJoints[joint] = std::move(gone);
    return joint;
}

void changeBody(Box2dBody* owner, std::function<void(b2Body*)> change) {
    if (!owner || !change || !Box2dManager::world()) return;
    if (!isDeferring()) {
        // What perform does with a request it need not queue, without
        // wrapping the change in a request of its own: a body is moved or
        // turned many times a frame, and the wrapper is an allocation.
        ++s_depth;
        if (b2Body* body = owner->b2body()) change(body);
        --s_depth;
        if (s_depth == 0 && !s_queue.empty()) drain();
        return;
    }
    Request request;
    request.owner = owner->handle();
    request.run = [owner, change = std::move(change)] {
        if (b2Body* body = owner->b2body()) change(body);
    };
    perform(std::move(request));
}

void runUnlocked(Box2dBody* owner, std::function<void()> run) { runWhole(owner, std::move(run)); }

void resetMassData(Box2dBody* owner) {
    changeBody(owner, [](b2Body* body) {
        body->ResetMassData();
        ensureMass(body);
    });
}

void setTransform(Box2dBody* owner, const b2Vec2& position, f32 angle) {
    changeBody(owner, [position, angle](b2Body* body) { body->SetTransform(position, angle); });
}

void setType(Box2dBody* owner, b2BodyType type) {
    changeBody(owner, [type](b2Body* body) {
        body->SetType(type);
        ensureMass(body);
    });
}

void setEnabled(Box2dBody* owner, bool enabled) {
    changeBody(owner, [enabled](b2Body* body) { body->SetEnabled(enabled); });
}

void setMassData(Box2dBody* owner, const b2MassData& data) {
    changeBody(owner, [data](b2Body* body) {
        body->SetMassData(&data);
        ensureMass(body);
    });
}

} // namespace TUL::Box2dAdapter
