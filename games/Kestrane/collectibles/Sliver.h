#pragma once
// A sliver: a collectible with an identity (its node's UniqueObject), so
// that the unique-object records remember every sliver across levels and
// saves. Collecting one consumes its identity; a SliverDispenser brings the
// last consumed one back at its own position, and such a sliver is
// emitted toward the player's next goal, steers into an altar it touches
// (whose SliverContainer stores it), and after `dispenseTimeout` homes to
// the player. The attraction, the flight and the collection are those of
// every Dispensible.
//
// An altar is a node with a sensor fixture of the category "altar", a
// direct child "sliverCollisionPath" that slivers steer to, and a
// SliverContainer fed by the node's trigger.
#include "Kestrane/gameplay/Dispensible.h"

namespace TUL {
class UniqueObject;
class UniqueObjectContainer;
} // namespace TUL

namespace TulvarGames {

class Sliver : public Dispensible {
    TUL_COMPONENT(Sliver, Dispensible)
public:
    struct Def : Dispensible::Def {
        TUL::f32 dispenseTimeout = 0.8f;
        TUL::f32 emissionSpeed = 50.0f;
        TUL::f32 emissionVariance = 5.0f;
    };

    static constexpr TUL::u16 altarCategory = 64;

    Sliver() : Dispensible(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void onDispensed(TUL::Node* dispenser) override;
    void collect(TUL::Node* collector) override;
    void onBeginContact(const TUL::ContactInfo& contact) override;
    void settle() override;
    void flyTo(TUL::Node* collector, bool homing) override;
    void update(TUL::u32 phase) override;

    // Handler of the altar's "consumerFilled" (payload: its container).
    void onConsumerFilled(TUL::UniqueObjectContainer* container);
    // The homing task's body: home to the player's node.
    void homeToPlayer();

    TUL::UniqueObject* uniqueObject() const;
    TUL::PoolHandle homingTask() const { return m_homingTask; }

    TUL::f32 dispenseTimeout = 0.8f;
    TUL::f32 emissionSpeed = 50.0f;
    TUL::f32 emissionVariance = 5.0f;
    // Set when a dispenser emitted the sliver; cleared at stage 4.
    bool wasDispensed = false;

private:
    // Consumes the node's unique object, when it has one.
    void consumeIdentity();

    TUL::PoolHandle m_uniqueObject;
    TUL::PoolHandle m_homingTask;
};

} // namespace TulvarGames
