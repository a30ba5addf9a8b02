#pragma once
// Turns the contacts of its node's body into at most one named node event
// per fixed step. Before the solver it notes, per fixture pair and contact
// point, how fast the two bodies approach along the contact normal; after
// the solver it sums, per other body, the normal impulse times that speed
// (the impact strength) and keeps a squash accumulator of single-point
// contacts pressing from opposite sides. After the step (phase 16) the
// candidates are tested in the order their bodies first reported, and the
// first one accepted is sent with a CollisionImpact as payload:
//
//   <CollisionEvent threshold="2" minInterval="0.2" event="hit"/>
//   <BreakOnCollision/>                       <!-- listens to "hit" -->
//
// CollisionEventSpecific measures alike and accepts by its own rule: a
// threshold for hits against bodies at rest, a direction with a tolerance,
// and squashes that the minimum interval does not hold back.
//
// The contact handlers run inside the world's step and only record; the
// event goes out after the step, so its listeners may change the world.
// A node without a body leaves the component inert (logged once).
#include <utility>
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

class b2Body;
class b2Fixture;

namespace TUL {

class Box2dBody;
class NodeFilter;
struct ContactInfo;

// The payload of a collision-event component's event. Listeners get a
// pointer to the sender's last-impact record, valid while the event is
// being sent.
struct CollisionImpact {
    // Box2D impulse units times game units per second.
    f32 strength = 0.0f;
    // The step time of the step in which the impact was accepted.
    f32 time = 0.0f;
    // World point 0 of the first contact with the other body in the step,
    // game units.
    V2f point{0.0f, 0.0f};
    // Unit normal of that contact, from the own fixture toward the other.
    V2f normal{0.0f, 0.0f};
    // The other body's component; null once the step's send is over.
    Box2dBody* other = nullptr;
};

class CollisionEvent : public Component {
    TUL_COMPONENT(CollisionEvent, Component)
public:
    struct Def : Component::Def {
        f32 minInterval = 0.5f;
        f32 threshold = 0.2f;
        f32 squashThreshold = 0.0f;
        f32 squashAngle = -0.5f;
        Symbol event = FixedSymbol("collision");
        bool done = false;
        bool once = false;
    };

    // Impulses above this are the solver's failures, not hits.
    static constexpr f32 impulseLimit = 1e9f;

    CollisionEvent() : CollisionEvent(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // True when the candidate must not fire; normal is the candidate's.
    virtual bool rejectsImpact(const CollisionImpact& candidate, const V2f& normal);
    // Tests the step's candidates, sends the event for the first accepted
    // one and empties the step's tables.
    virtual void processImpacts();

    // Phase 16, after the world's step.
    void update(u32 phase);

    // Contact handlers (node events "onPreSolveCollision" and
    // "onPostSolveCollision"; payload a ContactInfo).
    void onPreSolve(const ContactInfo& info);
    void onPostSolve(const ContactInfo& info);

    // The body bound at stage 2 while it lives, or null.
    Box2dBody* body() const;
    NodeFilter* filter() const;
    const CollisionImpact& lastImpact() const { return m_lastImpact; }
    f32 squashAccumulator() const { return m_squash; }

    f32 minInterval = 0.5f;
    f32 threshold = 0.2f;
    f32 squashThreshold = 0.0f;
    f32 squashAngle = -0.5f;
    Symbol event = FixedSymbol("collision");
    bool done = false;
    bool once = false;

protected:
    explicit CollisionEvent(const ComponentType* type) : Component(type) {}
    void readOwnDef(const Def& def);
    void writeOwnDef(Def& def) const;

    struct Candidate {
        // Identity only: the b2Body is not looked at after the step.
        const b2Body* key = nullptr;
        PoolHandle other;
        f32 strength = 0.0f;
        V2f normal{0.0f, 0.0f};
        V2f point{0.0f, 0.0f};
    };
    struct ApproachSpeeds {
        f32 values[2] = {0.0f, 0.0f};
    };
    // The approach speeds of one pair of fixtures in contact this step.
    struct Approach {
        const b2Fixture* own = nullptr;
        const b2Fixture* other = nullptr;
        ApproachSpeeds speeds;
    };

    void subscribe(bool on);
    bool admitsOther(const ContactInfo& info) const;

    PoolHandle m_body;
    PoolHandle m_filter;
    f32 m_squash = 0.0f;
    V2f m_previousNormal{1.0f, 0.0f};
    // Emptied every step and filled again by the step's contacts: a list
    // keeps its room (a few pairs, searched in turn), where a map would
    // allocate an entry for every pair of every step.
    std::vector<Approach> m_approach;
    Approach* findApproach(const b2Fixture* own, const b2Fixture* other);
    // In the order the other bodies first reported in the step.
    std::vector<Candidate> m_impacts;
    CollisionImpact m_lastImpact;
};

class CollisionEventSpecific : public CollisionEvent {
    TUL_COMPONENT(CollisionEventSpecific, CollisionEvent)
public:
    struct Def : CollisionEvent::Def {
        f32 thresholdStationary = -1.0f;
        f32 directionTolerance = 0.3f;
        V2f direction{0.0f, 0.0f};
    };

    CollisionEventSpecific() : CollisionEvent(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    bool rejectsImpact(const CollisionImpact& candidate, const V2f& normal) override;

    // As it was set; the test uses its normalised copy ((0, 0) stays).
    V2f direction() const { return m_direction; }
    void setDirection(V2f direction);
    V2f normalizedDirection() const { return m_normalizedDirection; }

    f32 thresholdStationary = -1.0f;
    f32 directionTolerance = 0.3f;

private:
    V2f m_direction{0.0f, 0.0f};
    V2f m_normalizedDirection{0.0f, 0.0f};
};

} // namespace TUL
