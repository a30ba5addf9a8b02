#pragma once
// The one physics world of the process: its settings, the fixed step, the
// unit conversion between game units and physics units, the static world
// body, collision-group numbers and collision categories by name.
//
// Game units (node positions, properties, event payloads) times the physics
// scale are physics units; angles are radians on both sides and unit
// normals are never scaled.
//
//   Box2dManager::init();                       // engine start-up
//   Box2dManager::step(1.0f / 180.0f);          // every fixed step
//   b2Vec2 p = Box2dManager::toPhysics(V2f(3.0f, 4.0f));
//   Box2dManager::shutdown();
//
// Every change of the world that Box2D refuses while it steps goes through
// Box2dAdapter (see there); step() runs what was queued right after the
// world's step returns. Main thread only.
#include <vector>
#include <box2d/box2d.h>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"

class Box2dListener;

namespace TUL {

class Box2dBody;
class EnumDescriptor;
struct ContactInfo;

namespace Box2dManager {

// Box2D's draw flag bits.
inline constexpr u32 drawShapeBit = 1;
inline constexpr u32 drawJointBit = 2;
inline constexpr u32 drawCenterOfMassBit = 16;
// Collision group numbers run from 1 to this.
inline constexpr u32 collisionGroupCount = 10000;

// Registers the settings, creates the world, its debug renderer and its
// listener, and binds the settings to "Options.xml". A second call while a
// world exists does nothing.
void init();
// Deletes the world (with whatever it still holds, unreported), the debug
// renderer, then the listener; drops what the adapter still queued.
void shutdown();
// The world; null before init and after shutdown.
b2World* world();
// The contact listener, contact filter and destruction listener.
Box2dListener* listener();
// The draw interface handed to the world; null before init.
b2Draw* debugRenderer();

// One world step of dt seconds with the iteration counts, then the changes
// queued during it. Refused (one log line) while the world is stepping.
void step(f32 dt);
// Has the world draw itself through the debug renderer.
void drawDebugData();

void setDebugDrawFlag(bool on, u32 bit);
u32 debugDrawFlags();
void setDrawShapes(bool on);
bool drawShapes();
void setDrawJoints(bool on);
bool drawJoints();
void setDrawCenterOfMass(bool on);
bool drawCenterOfMass();

void setVelocityIterations(i32 count);
i32 velocityIterations();
void setPositionIterations(i32 count);
i32 positionIterations();
// The world's flags; nothing (false) without a world.
void setContinuousPhysics(bool on);
bool continuousPhysics();
void setSubStepping(bool on);
bool subStepping();

// World gravity in game units. A non-finite component is refused (logged,
// the old gravity stays); nothing without a world.
void setGravity(V2f gravity);
// (0, 0) without a world.
V2f gravity();
// Only finite scales above 0 are taken (anything else is logged and the
// old scale stays): the world's gravity keeps its value in game units.
void setPhysicsScale(f32 scale);
f32 physicsScale();
f32 inversePhysicsScale();

inline b2Vec2 toPhysics(const V2f& v) {
    const f32 s = physicsScale();
    return b2Vec2(v.x * s, v.y * s);
}
inline V2f fromPhysics(const b2Vec2& v) {
    const f32 s = inversePhysicsScale();
    return V2f(v.x * s, v.y * s);
}

// The static body of the root node "worldBody", made on first use after a
// reset (and again when its node was destroyed). Inside a step, right after
// a reset, it still yields a body: the one the reset set aside for it.
b2Body* worldBody();
// The world body's component, or null when none is made.
Box2dBody* worldBodyComponent();
// Forgets the world body and restarts the collision-group numbers; sets a
// static b2Body aside for the next world body (kept until one takes it).
void reset();
// A number from 1 to 10000 not handed out since the last reset; 0 (after
// the pool's fatal report) when all are taken.
u16 fetchCollisionGroup();

// The value of the name in the "CollisionCategory" enumeration; 0 for an
// unknown name or without the enumeration.
u16 collisionCategoryBits(Symbol name);
u16 collisionCategoryMask(const std::vector<FixedSymbol>& names);
// Appends, in the enumeration's order, every name whose value shares a bit
// with the mask.
void collisionCategoryNames(std::vector<FixedSymbol>& out, u16 mask);

// Contact geometry for the listeners of contact events (valid during the
// event call only): the unit normal from the own fixture toward the other,
// a world contact point in game units, and world point 0 in the body's
// local frame in game units.
b2Vec2 contactNormal(const ContactInfo& info);
V2f contactPoint(const ContactInfo& info, u32 index);
V2f localContactPoint(const ContactInfo& info, const Box2dBody* body);

} // namespace Box2dManager
} // namespace TUL
