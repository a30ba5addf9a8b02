/*
 * Owns the single b2World with its debug renderer and listener, and keeps the physics state in
 * file-level variables shared by the free functions. Stepping does nothing until init has made the
 * world, and shutdown detaches the components still attached before deleting it. During a step
 * Box2D calls back into the listener, and changes queued in the adapter meanwhile are flushed once
 * the step returns. Gravity and contact points cross between game and physics units through
 * s_scale and its stored inverse. A reset forgets the world body and restarts the group numbers,
 * but destroys no object of the world.
 */
#include "components/box2d/Box2dManager.h"

#include <cmath>
#include "components/box2d/Box2dAdapter.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dDebugRenderer.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dNodePhysicsLink.h"
#include "components/box2d/ContactInfo.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "memory/IdPool.h"
#include "platform/Logger.h"

namespace TUL::Box2dManager {

namespace {

b2World* s_world = nullptr;
Box2dDebugRenderer* s_debugRenderer = nullptr;
Box2dListener* s_listener = nullptr;
f32 s_scale = 1.0f;
// Must equal 1 / s_scale, or conversions to and from physics units would not cancel out;
// setPhysicsScale and shutdown write both together.
f32 s_inverseScale = 1.0f;
i32 s_velocityIterations = 6;
i32 s_positionIterations = 6;
u32 s_debugDrawFlags = 0;
IdPool s_collisionGroups;
// The world body's component, checked at each use: its node may be gone.
PoolHandle s_worldBody;
// A static b2Body without owner, made between steps at each reset: the
// world body asked for inside a step (where Box2D makes no bodies) takes
// it, so that it has its b2Body at once.
b2Body* s_spareWorldBody = nullptr;

const EnumDescriptor* categories() { return EnumDescriptor::find(ValueType::CollisionCategory); }

template <class T, auto Getter, auto Setter>
void registerSetting(u32 code, const char* name, const T& defaultValue) {
    PropertyManager& properties = PropertyManager::instance();
    // A second start-up in one process finds the settings registered.
    if (properties.findProperty("Box2dManager", name)) return;
    properties.registerProperty(
        new NamespaceProperty<T, Getter, Setter>(code, "Box2dManager", name, "", true, defaultValue));
}

// The name must be one given to registerSetting: "gravity" becomes the path
// "Box2dManager.gravity".
void bindSetting(const char* name, const char* section) {
    const std::string path = std::string("Box2dManager.") + name;
    ConfigurationManager::instance().registerProperty(name, path.c_str(), nullptr, section, true, true);
}

} // namespace

void init() {
    if (s_world) return;
    registerSetting<bool, &drawShapes, &setDrawShapes>(ValueType::Bool, "drawShapes", false);
    registerSetting<bool, &drawJoints, &setDrawJoints>(ValueType::Bool, "drawJoints", false);
    registerSetting<bool, &drawCenterOfMass, &setDrawCenterOfMass>(ValueType::Bool, "drawCenterOfMass", false);
    registerSetting<V2f, &gravity, &setGravity>(ValueType::Vec2f, "gravity", V2f(0.0f, -9.81f));
    registerSetting<bool, &continuousPhysics, &setContinuousPhysics>(ValueType::Bool, "continuousPhysics", false);
    registerSetting<bool, &subStepping, &setSubStepping>(ValueType::Bool, "subStepping", false);
    registerSetting<i32, &positionIterations, &setPositionIterations>(ValueType::I32, "positionIterations", 6);
    registerSetting<i32, &velocityIterations, &setVelocityIterations>(ValueType::I32, "velocityIterations", 6);
    registerSetting<f32, &physicsScale, &setPhysicsScale>(ValueType::F32, "physicsScale", 1.0f);

    s_world = new b2World(b2Vec2(0.0f, -9.81f));
    s_debugRenderer = new Box2dDebugRenderer(s_inverseScale);
    s_world->SetDebugDraw(s_debugRenderer);
    s_listener = new Box2dListener();
    s_world->SetDestructionListener(s_listener);
    s_world->SetContactListener(s_listener);
    s_world->SetContactFilter(s_listener);
    s_world->SetAllowSleeping(true);
    s_debugDrawFlags = 0;
    s_debugRenderer->SetFlags(0);
    s_velocityIterations = 6;
    s_positionIterations = 6;
    s_collisionGroups.init(collisionGroupCount);
    s_worldBody = PoolHandle();

    // Binding waits until the world exists and the defaults above are set: setGravity,
    // setContinuousPhysics and setSubStepping drop their value without a world, and iteration
    // counts or draw flags set earlier would be overwritten.
    bindSetting("drawShapes", "debugDraw");
    bindSetting("drawJoints", "debugDraw");
    bindSetting("drawCenterOfMass", "debugDraw");
    bindSetting("gravity", "physics");
    bindSetting("continuousPhysics", "physics");
    bindSetting("subStepping", "physics");
    bindSetting("positionIterations", "physics");
    bindSetting("velocityIterations", "physics");
    bindSetting("physicsScale", "physics");
    Box2dNodePhysicsLink::install();
}

void shutdown() {
    Box2dNodePhysicsLink::uninstall();
    Box2dAdapter::clear();
    // Components that outlive the world must not reach its objects again.
    if (s_world) {
        // These walks call GetNext after the owner has been told, so attachJoint(nullptr),
        // forgetFixture and attachB2Body(nullptr) must leave the Box2D object in its list.
        for (b2Joint* joint = s_world->GetJointList(); joint; joint = joint->GetNext())
            if (auto* owner = reinterpret_cast<Box2dJoint*>(joint->GetUserData().pointer)) owner->attachJoint(nullptr);
        for (b2Body* body = s_world->GetBodyList(); body; body = body->GetNext()) {
            for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
                if (auto* owner = reinterpret_cast<Box2dFixture*>(fixture->GetUserData().pointer))
                    owner->forgetFixture(fixture);
            if (auto* owner = reinterpret_cast<Box2dBody*>(body->GetUserData().pointer)) owner->attachB2Body(nullptr);
        }
    }
    // The world holds plain pointers to the renderer and the listener, so it goes before them. The
    // spare body belongs to the world and is freed with it, hence its pointer is only cleared.
    delete s_world;
    s_world = nullptr;
    s_spareWorldBody = nullptr;
    delete s_debugRenderer;
    s_debugRenderer = nullptr;
    delete s_listener;
    s_listener = nullptr;
    s_worldBody = PoolHandle();
    s_collisionGroups.clear();
    s_scale = 1.0f;
    s_inverseScale = 1.0f;
}

b2World* world() { return s_world; }
Box2dListener* listener() { return s_listener; }
b2Draw* debugRenderer() { return s_debugRenderer; }

void step(f32 dt) {
    if (!s_world) return;
    // Contact listeners run inside b2World::Step, so a step requested from one finds the world
    // locked and is turned away here.
    if (s_world->IsLocked() || Box2dAdapter::isDeferring()) {
        TUL_LOG_ERROR("physics step refused: the world is already stepping");
        return;
    }
    s_world->Step(dt, s_velocityIterations, s_positionIterations);
    Box2dAdapter::flush();
}

void drawDebugData() {
    if (s_world) s_world->DebugDraw();
}

// Changes one bit and hands the renderer the whole set: with shapes on (1), switching joints on
// gives 3, and switching shapes off then leaves 2.
void setDebugDrawFlag(bool on, u32 bit) {
    if (on)
        s_debugDrawFlags |= bit;
    else
        s_debugDrawFlags &= ~bit;
    if (s_debugRenderer) s_debugRenderer->SetFlags(s_debugDrawFlags);
}

u32 debugDrawFlags() { return s_debugDrawFlags; }
void setDrawShapes(bool on) { setDebugDrawFlag(on, drawShapeBit); }
bool drawShapes() { return (s_debugDrawFlags & drawShapeBit) != 0; }
void setDrawJoints(bool on) { setDebugDrawFlag(on, drawJointBit); }
bool drawJoints() { return (s_debugDrawFlags & drawJointBit) != 0; }
void setDrawCenterOfMass(bool on) { setDebugDrawFlag(on, drawCenterOfMassBit); }
bool drawCenterOfMass() { return (s_debugDrawFlags & drawCenterOfMassBit) != 0; }

// The world is not told of the counts; step passes them on each call, so a change counts from the
// next step.
void setVelocityIterations(i32 count) { s_velocityIterations = count; }
i32 velocityIterations() { return s_velocityIterations; }
void setPositionIterations(i32 count) { s_positionIterations = count; }
i32 positionIterations() { return s_positionIterations; }

void setContinuousPhysics(bool on) {
    if (s_world) s_world->SetContinuousPhysics(on);
}
bool continuousPhysics() { return s_world && s_world->GetContinuousPhysics(); }
void setSubStepping(bool on) {
    if (s_world) s_world->SetSubStepping(on);
}
bool subStepping() { return s_world && s_world->GetSubStepping(); }

void setGravity(V2f value) {
    if (!s_world) return;
    if (!std::isfinite(value.x) || !std::isfinite(value.y)) {
        TUL_LOG_ERROR("gravity (%f %f) refused: not a finite vector", static_cast<double>(value.x),
                      static_cast<double>(value.y));
        return;
    }
    s_world->SetGravity(b2Vec2(value.x * s_scale, value.y * s_scale));
}

V2f gravity() {
    if (!s_world) return V2f(0.0f, 0.0f);
    const b2Vec2 g = s_world->GetGravity();
    return V2f(g.x * s_inverseScale, g.y * s_inverseScale);
}

// The inverse is tested separately because a tiny scale can be finite and positive while 1 / scale
// overflows: 1e-39 would give infinity.
void setPhysicsScale(f32 scale) {
    // A scale of 0 or below, or not finite, would break every conversion
    // (infinite inverse, mirrored units, NaN).
    if (!std::isfinite(scale) || scale <= 0.0f || !std::isfinite(1.0f / scale)) {
        TUL_LOG_ERROR("physics scale %f refused: it must be a finite value above 0", static_cast<double>(scale));
        return;
    }
    if (s_world) {
        // Uses the old inverse, so it must run before s_scale and s_inverseScale are replaced.
        // Going from scale 1 to 0.5, a stored -10 becomes -5, which gravity() still reads as -10.
        const b2Vec2 g = s_world->GetGravity();
        s_world->SetGravity(b2Vec2(g.x * s_inverseScale * scale, g.y * s_inverseScale * scale));
    }
    s_scale = scale;
    s_inverseScale = 1.0f / scale;
    if (s_debugRenderer) s_debugRenderer->setInverseScale(s_inverseScale);
}

f32 physicsScale() { return s_scale; }
f32 inversePhysicsScale() { return s_inverseScale; }

Box2dBody* worldBodyComponent() {
    return Actions::liveComponent<Box2dBody>(s_worldBody);
}

// Returns the cached component's body while that component lives, otherwise builds node and
// component anew; null if either cannot be made. The handle is stored before the node is
// initialised, so a nested call during initialisation finds this component instead of making a
// second one.
b2Body* worldBody() {
    if (Box2dBody* cached = worldBodyComponent()) return cached->b2body();
    s_worldBody = PoolHandle();
    Node* node = NodeUtils::createNode("worldBody", Symbol());
    if (!node) return nullptr;
    auto* body = static_cast<Box2dBody*>(NodeUtils::addComponent(node, Box2dBody::s_componentType.id));
    if (!body) return nullptr;
    s_worldBody = body->handle();
    if (!body->b2body() && s_spareWorldBody) {
        // Asked for inside a step: the spare body is the world body now;
        // the creation queued for the component finds it there.
        body->setBody(s_spareWorldBody);
        s_spareWorldBody = nullptr;
    }
    Box2dAdapter::setType(body, b2_staticBody);
    node->initialize(nullptr);
    return body->b2body();
}

void reset() {
    s_worldBody = PoolHandle();
    s_collisionGroups.reset();
    if (s_world && !s_spareWorldBody && !s_world->IsLocked()) {
        // The definition's default type is static and its user data is empty, so shutdown's walk
        // finds no owner on an unused spare. A spare left from an earlier reset is kept, and none
        // is made while the world is locked.
        b2BodyDef def;
        def.awake = false;
        s_spareWorldBody = s_world->CreateBody(&def);
    }
}

u16 fetchCollisionGroup() {
    if (s_collisionGroups.capacity() == 0) s_collisionGroups.init(collisionGroupCount);
    const u32 id = s_collisionGroups.fetchId();
    if (id == IdPool::invalidId) return 0;
    // Shifts the pool's ids up by one, so id 0 becomes group 1. Zero stays free to report failure,
    // and in Box2D it means no group.
    return static_cast<u16>(id + 1);
}

u16 collisionCategoryBits(Symbol name) {
    const EnumDescriptor* table = categories();
    if (!table || name.empty()) return 0;
    const FixedSymbol fixed = FixedSymbol::find(name.c_str());
    if (fixed.empty()) return 0;
    // Box2D's category words have 16 bits; higher bits of an enumeration value are cut off here.
    return static_cast<u16>(table->valueOf(fixed));
}

// Values 2 and 8 give 10; unknown names add nothing and repeated ones change nothing.
u16 collisionCategoryMask(const std::vector<FixedSymbol>& names) {
    u16 mask = 0;
    for (const FixedSymbol& name : names)
        mask = static_cast<u16>(mask | collisionCategoryBits(name));
    return mask;
}

// Existing entries of out are kept. One shared bit is enough, so mask 2 lists a name of value 2
// and also one of value 6: turning names into a mask and back can yield more names.
void collisionCategoryNames(std::vector<FixedSymbol>& out, u16 mask) {
    const EnumDescriptor* table = categories();
    if (!table || mask == 0) return;
    for (const auto& [name, value] : table->entries())
        if ((value & mask) != 0) out.push_back(name);
}

namespace {
b2WorldManifold worldManifold(const ContactInfo& info) {
    b2WorldManifold manifold;
    info.contact->GetWorldManifold(&manifold);
    return manifold;
}
} // namespace

b2Vec2 contactNormal(const ContactInfo& info) {
    const b2Vec2 normal = worldManifold(info).normal;
    // Box2D's normal points from fixture A to fixture B. When the own fixture is B it is negated:
    // (0, 1) becomes (0, -1).
    return info.ownB2Fixture == info.contact->GetFixtureA() ? normal : -normal;
}

V2f contactPoint(const ContactInfo& info, u32 index) {
    const u32 count = static_cast<u32>(info.contact->GetManifold()->pointCount);
    // Box2D fills only the first pointCount points, so an index past them yields (0, 0), which a
    // caller cannot tell from a contact at the origin.
    if (index >= count || index >= static_cast<u32>(b2_maxManifoldPoints)) return V2f(0.0f, 0.0f);
    return fromPhysics(worldManifold(info).points[index]);
}

V2f localContactPoint(const ContactInfo& info, const Box2dBody* body) {
    if (!body || !body->b2body()) return V2f(0.0f, 0.0f);
    // The body's transform is in physics units, so the point is moved into the local frame first
    // and scaled to game units afterwards.
    return fromPhysics(body->b2body()->GetLocalPoint(worldManifold(info).points[0]));
}

} // namespace TUL::Box2dManager
