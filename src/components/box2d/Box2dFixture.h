#pragma once
// The shape of a node's body: Box2D fixtures built from the points of a Path
// (one polygon fixture per convex part, or one circle around the points),
// with their material, their collision filter and their contact events.
//
//   auto* fixture = node->getComponent<Box2dFixture>();
//   fixture->addCollisionMask({FixedSymbol("creature")});   // gameplay only
//   fixture->resetCollisionMask();                          // the level's mask again
//
// The filter has defined words (from the Def, written back by writeDef) and
// current words that gameplay changes; an inactive component puts mask 0 on
// its fixtures. Box2D keeps three filter words, so the fourth, the inverted
// exclude mask, lives here and the world's contact filter reads it through
// the fixture's user data.
//
// Fixtures are made and destroyed through the physics adapter: a rebuild,
// mirror or mass change asked for while the world steps (from a contact
// event, say) runs right after the step, and `fixtures` always lists what
// exists. Main thread only.
#include <vector>
#include <box2d/box2d.h>
#include "componentsystem/Component.h"
#include "components/box2d/Box2dListener.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class NodeFilter;
struct ContactInfo;

class Box2dFixture : public Component {
    TUL_COMPONENT(Box2dFixture, Component)
public:
    // The "ShapeType" names, registered with the fixture's properties.
    static void registerShapeType();

public:
    struct Def : Component::Def {
        f32 density = 0.1f;
        f32 friction = 0.0f;
        f32 restitution = 0.0f;
        bool sensor = false;
        FixedSymbolArray collisionCategory;
        FixedSymbolArray collisionMask;
        FixedSymbolArray excludeMask;
        Symbol pathNode;
        i32 shapeType = b2Shape::e_polygon;
        bool useBeginContactEvent = false;
        bool useEndContactEvent = false;
    };

    // Most convex parts one path gives.
    static constexpr u32 maxParts = 64;

    Box2dFixture();
    // Destroyed with its pool while its fixtures are still in the world:
    // they stay there, owned by nobody (see Box2dBody).
    ~Box2dFixture() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // A component from the pool with the Def applied and no node.
    static Box2dFixture* create(const Def* def);
    // The live component of the handle, or null.
    static Box2dFixture* fromHandle(PoolHandle handle);

    // ---- Material: game values reach Box2D unchanged ----
    // A density or friction that is no number or below 0 is refused with a
    // line (once a level for the fixture and property; the fixture keeps
    // what it had, or its default when the level gives it); one above the
    // largest is taken as the largest. Past those the solver's masses and
    // mixed frictions overflow and the bodies' positions become no number.
    static constexpr f32 maxDensity = 10000.0f;
    static constexpr f32 maxFriction = 1000.0f;
    void setDensity(f32 density);
    f32 density() const { return m_fixtureDef.density; }
    void setFriction(f32 friction);
    f32 friction() const { return m_fixtureDef.friction; }
    // The live fixtures only; the defined friction stays.
    void overrideFriction(f32 friction);
    void resetFriction();
    void setRestitution(f32 restitution);
    f32 restitution() const { return m_fixtureDef.restitution; }
    // Switching on also makes the density 0: a sensor carries no mass.
    void setSensor(bool sensor);
    bool sensor() const { return m_fixtureDef.isSensor; }

    // ---- Shape ----
    void resetFixtures() { createFixtures(true); }
    // Destroys the fixtures and builds them again from the path; only the
    // first build at stage 2 leaves the filter to the activation step.
    void createFixtures(bool withFilter);
    void destroyFixtures();
    // Drops the fixture from `fixtures` without destroying it (Box2D
    // destroyed it with its body).
    void forgetFixture(b2Fixture* fixture);
    // Mirrors every fixture in place: horizontally or vertically.
    void mirror(bool horizontal);
    // A point in game units inside one of the fixtures.
    bool testPoint(const V2f& point) const;

    const std::vector<b2Fixture*>& fixtures() const { return m_fixtures; }
    // Only the adapter adds fixtures, as it makes them.
    void addLiveFixture(b2Fixture* fixture) { m_fixtures.push_back(fixture); }
    // The body bound at stage 2, while that component lives.
    Box2dBody* body() const;
    V2f shapeSize() const { return m_shapeSize; }
    Symbol pathNode;
    i32 shapeType = b2Shape::e_polygon;

    // ---- Collision filter ----
    void setCollisionCategory(const FixedSymbolArray& names);
    void setCollisionCategoryBits(u16 bits);
    void addCollisionCategory(const FixedSymbolArray& names);
    void removeCollisionCategory(const FixedSymbolArray& names);
    // Mode 0 adds the bits, 1 removes them, 2 replaces the word; any other
    // changes nothing. The filter is applied again in every case.
    void modifyCollisionCategory(u16 bits, i32 mode);
    void resetCollisionCategory();
    void setCollisionMask(const FixedSymbolArray& names);
    void setCollisionMaskBits(u16 bits);
    void addCollisionMask(const FixedSymbolArray& names);
    void removeCollisionMask(const FixedSymbolArray& names);
    void replaceCollisionMask(const FixedSymbolArray& names);
    void modifyCollisionMask(u16 bits, i32 mode);
    void resetCollisionMask();
    void setExcludeMask(const FixedSymbolArray& names);
    void setExcludeMaskBits(u16 excluded);
    void addExcludeMask(const FixedSymbolArray& names);
    void removeExcludeMask(const FixedSymbolArray& names);
    // Mode 0 excludes the bits too, 1 no longer excludes them, 2 excludes
    // exactly them.
    void modifyExcludeMask(u16 bits, i32 mode);
    void resetExcludeMask();
    void setGroupIndex(i16 group);

    FixedSymbolArray collisionCategory() const;
    FixedSymbolArray collisionMask() const;
    FixedSymbolArray excludeMask() const;
    u16 collisionCategoryBits() const { return m_categoryBits; }
    u16 collisionMaskBits() const { return m_maskBits; }
    u16 notExcludedBits() const { return m_notExcludedBits; }
    // The current words with the defined group; the current mask also while
    // inactive.
    CollisionFilter filter() const;
    // Puts the current filter on the live fixtures (mask 0 while inactive).
    void applyFilter();

    // ---- Contact events ----
    // On: the node event "onBeginContact", or "<name>_onBeginContact" for a
    // named component, which the world's contact listener sends.
    void setUseBeginContactEvent(bool on);
    bool useBeginContactEvent() const { return !m_beginContactEvent.empty(); }
    void setUseEndContactEvent(bool on);
    bool useEndContactEvent() const { return !m_endContactEvent.empty(); }
    Symbol beginContactEventKey() const { return m_beginContactEvent; }
    Symbol endContactEventKey() const { return m_endContactEvent; }
    // Vetoes, for this step, a contact of this component's fixtures with a
    // node that the bound node filter rejects.
    void filterPreSolveContact(ContactInfo* info);
    NodeFilter* nodeFilter() const;

private:
    // The value the material takes: `value` when it is usable, the largest
    // when it is above it, else `kept`; each but the first said.
    f32 checkedMaterial(const char* property, f32 value, f32 largest, f32 kept) const;

    b2FixtureDef makeDef() const;
    void rebuild(bool withFilter);
    void mirrorNow(bool horizontal);
    void addFixture(const b2Shape& shape);
    void reportMissingPath();
    void connectEditEvents();
    void bindNodeFilter();
    Symbol contactEvent(bool on, const char* name) const;
    template <class F> void forEachLive(F&& apply);
    void updateMass();

    PoolHandle m_body;
    b2FixtureDef m_fixtureDef;
    // The defined fourth word, which b2Filter lacks.
    u16 m_definedNotExcludedBits = 0xFFFF;
    std::vector<b2Fixture*> m_fixtures;
    V2f m_shapeSize{0.0f, 0.0f};
    u16 m_categoryBits = 0;
    u16 m_maskBits = 0;
    u16 m_notExcludedBits = 0;
    Symbol m_beginContactEvent;
    Symbol m_endContactEvent;
    PoolHandle m_nodeFilter;
};

} // namespace TUL
