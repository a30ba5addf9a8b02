#pragma once
// STAND-IN for the fixture component until the fixture component lands:
// only what the physics world and its listener use. It holds the b2Fixtures
// made through it on the body of its node, its four filter words and its
// begin-/end-contact event records.
#include <vector>
#include "componentsystem/Component.h"
#include "components/box2d/Box2dListener.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"

namespace TUL {

class Box2dBody;

class Box2dFixture : public Component {
    TUL_COMPONENT(Box2dFixture, Component)
public:
    Box2dFixture() : Component(&s_componentType) {}

    void release() override;

    // The body component of the node.
    Box2dBody* body() const;

    // Adds a polygon fixture (points in the node's frame, game units) to
    // the node's body; false when the body is missing or the part refused.
    bool addPolygon(const std::vector<V2f>& points, f32 density);
    // A box of the half size around the node's origin.
    bool addBox(V2f halfSize, f32 density);
    bool addCircle(V2f center, f32 radius, f32 density);

    const std::vector<b2Fixture*>& fixtures() const { return m_fixtures; }
    // Only the adapter adds fixtures.
    void addLiveFixture(b2Fixture* fixture) { m_fixtures.push_back(fixture); }
    // Drops the fixture from the live list (searching from the end), without
    // destroying it; nothing when it isn't there.
    void forgetFixture(b2Fixture* fixture);

    const CollisionFilter& filter() const { return m_filter; }
    // Stores the words and has Box2D filter the live fixtures again.
    void setFilter(const CollisionFilter& filter);
    void setGroupIndex(i16 group);

    // On: the node event "onBeginContact" ("<name>_onBeginContact" for a
    // named component), sent by the contact listener; off: none.
    void setUseBeginContactEvent(bool on);
    bool useBeginContactEvent() const { return !m_beginContactEvent.empty(); }
    void setUseEndContactEvent(bool on);
    bool useEndContactEvent() const { return !m_endContactEvent.empty(); }
    Symbol beginContactEventKey() const { return m_beginContactEvent; }
    Symbol endContactEventKey() const { return m_endContactEvent; }

private:
    b2FixtureDef makeDef(f32 density) const;
    Symbol contactEvent(bool on, const char* name) const;

    std::vector<b2Fixture*> m_fixtures;
    CollisionFilter m_filter;
    Symbol m_beginContactEvent;
    Symbol m_endContactEvent;
};

} // namespace TUL
