#pragma once
// A navigate behaviour that sends its creature home while its brain state
// lasts and keeps trying until it arrives. Home is a node (named by "home",
// or the spawner that made the creature) or, without one, the creature's
// initial position. It can follow a moving home every frame, plans again
// 0.1 s after an unreachable route, and starts over whenever the creature
// stops short of home.
//
// The home node is held by its handle: a level may destroy the spawner
// while the creature lives, and a home that is gone counts as none.
#include "components/ai/NavigateBehaviours.h"
#include "memory/PoolHandle.h"

namespace TUL {

class NavigateHomeBehaviour : public NavigateBehaviour {
    TUL_COMPONENT(NavigateHomeBehaviour, NavigateBehaviour)
public:
    struct Def : NavigateBehaviour::Def {
        Symbol home;
        bool updateTarget = false;
        V2f initialPosition{0.0f, 0.0f};
        bool useSpawnPosition = true;
    };

    NavigateHomeBehaviour() : NavigateBehaviour(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;
    void update(u32 phase);

    void setHome(Symbol name);
    // The bound node's own name, else the name last given.
    Symbol home() const;
    // The home node's pivot in the world while it lives, else initialPosition.
    V2f homePosition() const;
    Node* homeNode() const;

    void onSpawned(void* spawner);
    void onRouted(void* navigate);
    void onStopMoving(void* navigate);

    V2f initialPosition{0.0f, 0.0f};
    bool updateTarget = false;
    bool useSpawnPosition = true;

    PoolHandle retryTask() const { return m_retryTask; }

private:
    Symbol m_home;
    PoolHandle m_homeNode;
    PoolHandle m_retryTask;
};

} // namespace TUL
