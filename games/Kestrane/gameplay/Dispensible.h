#pragma once
// The item that a spawner or dispenser throws out: it floats where it
// comes to rest and flies to the living player who comes near, and is
// collected when it touches the player's body ("dispensibleCollected",
// then its node goes at the end of the frame). Rewards are sibling
// components that hear that event, or subclasses that override single
// steps.
//
// The item's node carries a Box2dBody and a Box2dFixture named
// "environment"; an attracting or collecting node carries the tags
// "player" and "alive". The collector, the player's Health, the body and
// the fixture are held by handle: a collector that dies on the way ends
// the flight and the item floats where it is.
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Box2dFixture;
class Node;
struct ContactInfo;
} // namespace TUL

namespace TulvarGames {

class Health;

class Dispensible : public TUL::Component {
    TUL_COMPONENT(Dispensible, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 acceleration = 0.8f;
        TUL::f32 maxSpeed = 150.0f;
        TUL::f32 forceFactor = 3.0f;
        TUL::f32 gravityScale = 0.1f;
        TUL::f32 spawnTimeout = 1.0f;
        TUL::f32 spawnerSpeedFactor = 40.0f;
        TUL::V2f spawnSpeedRange{10.0f, 30.0f};
        bool ignoreFullyHealed = false;
        bool ignoreLives = false;
    };

    // The game's collision categories the item works with.
    static constexpr TUL::u16 playerCategory = 1;
    static constexpr TUL::u16 environmentCategory = 2;
    static constexpr TUL::u16 dynamicCategory = 32;
    static constexpr TUL::u16 sliverCategory = 128;
    static constexpr TUL::u64 playerTag = GameTag::player;
    static constexpr TUL::u64 aliveTag = GameTag::alive;

    Dispensible() : Dispensible(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    virtual void onDispensed(TUL::Node* dispenser);
    virtual void onSpawned(TUL::Node* spawner);
    virtual void collect(TUL::Node* collector);
    virtual void onBeginContact(const TUL::ContactInfo& contact);
    virtual void settle();
    virtual void flyTo(TUL::Node* collector, bool homing);
    // Phase 8 while active: one step of the flight.
    virtual void update(TUL::u32 phase);

    void launch(const TUL::V2f& velocity, bool collideWithEnvironment);
    void endSpawnPhase();
    void onSleep();
    void onPreSolve(const TUL::ContactInfo& contact);
    bool ignores(TUL::Node* collector);
    static TUL::V2f rotateRandomly(const TUL::V2f& v, TUL::f32 maxDegrees);

    Health* playerHealth() const;
    TUL::Box2dBody* body() const;
    TUL::Box2dFixture* fixture() const;
    // The node the item flies to while it lives; null before flyTo.
    TUL::Node* collector() const;
    TUL::PoolHandle spawnTask() const { return m_spawnTask; }
    // Whether a launch listens for the body falling asleep.
    bool listensForSleep() const;

    TUL::f32 acceleration = 0.8f;
    TUL::f32 maxSpeed = 150.0f;
    TUL::f32 forceFactor = 3.0f;
    TUL::f32 gravityScale = 0.1f;
    TUL::f32 spawnTimeout = 1.0f;
    TUL::f32 spawnerSpeedFactor = 40.0f;
    TUL::V2f spawnSpeedRange{0.0f, 0.0f};
    bool ignoreFullyHealed = false;
    bool ignoreLives = false;
    // The flight mode flyTo was given.
    bool homing = false;

protected:
    explicit Dispensible(const TUL::ComponentType* type) : TUL::Component(type) {}

    // Whether flyTo named a collector (it may have died since).
    bool hasCollector() const { return !m_collector.isNull(); }

private:
    // The end-of-frame half of a collection; the collector may be gone.
    void finishCollection(TUL::PoolHandle collector);
    // Back to floating: the collector went before the item reached it.
    void dropCollector();

    TUL::PoolHandle m_playerHealth;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_fixture;
    TUL::PoolHandle m_collector;
    TUL::PoolHandle m_spawnTask;
    TUL::PoolHandle m_collectTask;
};

} // namespace TulvarGames
