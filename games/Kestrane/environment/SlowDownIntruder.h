#pragma once
// Brakes whatever moves too fast inside a volume. With a Trigger of default
// event names on the same node, the nodes that enter are listed in order
// of entry (a node that enters twice is listed twice) and each fixed step
// the body of every listed node that is faster than maxSpeed gets a force
// against its motion, proportional to the excess; birds (nodes with a
// Pilot) are braked harder by birdDampingMultiplier.
//
//   <Box2dFixture pathNode="area" sensor="true"/><Trigger/>
//   <SlowDownIntruder maxSpeed="10" dampFactor="10"/>
//
// Nodes are listed by handle: a node deleted inside the volume leaves with
// a null payload, so its entry can only be found gone at the next step.
#include <vector>
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
} // namespace TUL

namespace TulvarGames {

class SlowDownIntruder : public TUL::Component {
    TUL_COMPONENT(SlowDownIntruder, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 maxSpeed = 10.0f;
        TUL::f32 dampFactor = 10.0f;
        TUL::f32 birdDampingMultiplier = 1.5f;
    };

    SlowDownIntruder() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Also forgets the listed nodes, so a reused component starts empty.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 4: drops the entries of deleted nodes, then brakes the others.
    void update(TUL::u32 phase);

    void addIntruder(TUL::Node* node);
    // Removes the first entry of that node; nothing for an unlisted node.
    void removeIntruder(TUL::Node* node);
    void brakeBody(TUL::Node* node, TUL::Box2dBody* body) const;

    const std::vector<TUL::PoolHandle>& intruders() const { return m_intruders; }

    TUL::f32 maxSpeed = 10.0f;
    TUL::f32 dampFactor = 10.0f;
    TUL::f32 birdDampingMultiplier = 1.5f;

private:
    std::vector<TUL::PoolHandle> m_intruders;
};

} // namespace TulvarGames
