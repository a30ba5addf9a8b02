#pragma once
// The only way components change the physics world. Box2D refuses (and
// Debian's build aborts on) creating or destroying bodies, fixtures and
// joints, and changing a body's transform, type, activation or mass, while
// the world steps, which is where contact events reach the components.
//
// Between steps every call acts at once. While the world is locked, and
// while one of these calls is itself running (Box2D calls the listener from
// inside some of them), requests are queued and run in request order as
// soon as that ends: right after the world's step returns, before anything
// else of the fixed step. A request whose component is gone by then is
// dropped.
//
// A component released during a step gives its Box2D objects up at once:
// their user data is cleared, so no callback reaches the component any
// more, and they are destroyed after the step. A body made during a step
// gets its b2Body after it; what is asked of that body before then waits in
// the same queue. Main thread only.
#include <functional>
#include <box2d/box2d.h>
#include "core/Types.h"

namespace TUL {

class Box2dBody;
class Box2dFixture;
class Box2dJoint;

namespace Box2dAdapter {

// Makes the joint from the two bodies (both present) in the world.
using JointMaker = std::function<b2Joint*(b2World& world, b2Body* a, b2Body* b)>;

// Gives the component a b2Body made from the definition (its user data is
// the component). Nothing without a world.
void createBody(Box2dBody* owner, const b2BodyDef& def);
// Destroys the component's body, with its fixtures and joints (their
// components are told through the destruction callbacks, or at once when
// the body goes after the step).
void destroyBody(Box2dBody* owner);

// Whether Box2D takes the points (physics units) as a polygon: 3 to 8
// finite points, at least three of them left after Box2D welds points
// closer than half its linear slop, and a hull with an area above its
// epsilon.
bool isUsablePolygon(const b2Vec2* points, i32 count);
// Adds a polygon fixture made of the points (physics units) to the body,
// with the definition's other values; its user data is the fixture
// component, which learns of it through addLiveFixture. False, and nothing
// made, for a part that fails isUsablePolygon.
bool createPolygonFixture(Box2dFixture* owner, Box2dBody* body, const b2Vec2* points, i32 count,
                          const b2FixtureDef& def);
void createCircleFixture(Box2dFixture* owner, Box2dBody* body, const b2CircleShape& shape, const b2FixtureDef& def);
// Destroys one fixture of a fixture component (its user data is cleared at
// once when it goes after the step).
void destroyFixture(b2Fixture* fixture);
// A whole operation of a fixture component (a rebuild, a mirror): now, or
// right after the step as one piece, so that its own changes act at once;
// dropped when the component is gone by then.
void runUnlocked(Box2dFixture* owner, std::function<void()> run);

// Makes the component's joint between the bodies of a and b.
void createJoint(Box2dJoint* owner, Box2dBody* a, Box2dBody* b, JointMaker make);
void destroyJoint(b2Joint* joint);
// A whole operation of a joint component (its creation, which reads the
// bodies' poses): now, or right after the step; dropped when the component
// is gone by then.
void runUnlocked(Box2dJoint* owner, std::function<void()> run);
// Box2D is destroying the joint itself (with one of its bodies): a queued
// destruction of it must not run afterwards, and the owner of a loose
// joint is told.
void jointGone(b2Joint* joint);
// A joint that belongs to no joint component (the mouse picker's), made at
// once from the definition (both bodies set). Null, and nothing made,
// while the world steps or without a world. `gone` runs when Box2D
// destroys the joint with one of its bodies, or when the world goes; the
// owner then forgets the joint and never destroys it. destroyJoint ends
// the watch.
using JointGoneHandler = std::function<void()>;
b2Joint* createLooseJoint(const b2JointDef& def, JointGoneHandler gone);

// Changes of the component's body (physics units, radians).
void setTransform(Box2dBody* owner, const b2Vec2& position, f32 angle);
void setType(Box2dBody* owner, b2BodyType type);
void setEnabled(Box2dBody* owner, bool enabled);
void setMassData(Box2dBody* owner, const b2MassData& data);
// Box2D's own mass data from the fixtures, with the mass of 1 for a dynamic
// body without density.
void resetMassData(Box2dBody* owner);
// Any other change of the component's body that must not happen while the
// world steps; it reads the body as it is when it runs.
void changeBody(Box2dBody* owner, std::function<void(b2Body*)> change);
// Runs the whole operation now, or right after the step when the world is
// stepping (an operation that may step the world itself, or that must see
// the body and its node agree); dropped when the component is gone by then.
void runUnlocked(Box2dBody* owner, std::function<void()> run);

// Whether requests are queued now: the world is stepping, or one of the
// calls above is running.
bool isDeferring();
// Runs what was queued; the manager calls it right after the world's step.
void flush();
// Drops the queue without running it (the world is going).
void clear();
u32 pendingCount();

} // namespace Box2dAdapter
} // namespace TUL
