#pragma once
// Behaviours that act through the node's Navigate. NavigateBehaviour is the
// base of every behaviour that steers a creature: it binds the Navigate and
// replaces its current useRouter while the behaviour's brain state lasts.
// NavigateToBehaviour sends the creature to a fixed point when its state is
// entered; DeadBehaviour stops it there. ConfigureNavigateBehaviour changes
// the Navigate's path-finder use and near-target distance for the state's
// duration and can stop the creature on entry.
//
// The settings are applied even when the activation is refused (the brain
// is in a sub-state), since the brain still is in the state they belong to.
#include "components/ai/Behaviour.h"
#include "core/MathTypes.h"

namespace TUL {

class Navigate;

class NavigateBehaviour : public Behaviour {
    TUL_ABSTRACT_COMPONENT(NavigateBehaviour, Behaviour)
public:
    struct Def : Behaviour::Def {
        bool useRouter = false;
    };

    explicit NavigateBehaviour(const ComponentType* type) : Behaviour(type) {}

    // Stage 2 also binds the node's Navigate (derived classes count).
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    virtual void navigateTo(const V2f& target);

    // The bound Navigate while it lives; a missing one is reported once.
    Navigate* navigate();

    bool useRouter = false;

private:
    PoolHandle m_navigate;
    u32 m_navigateType = 0;
    bool m_reportedNoNavigate = false;
};

class NavigateToBehaviour : public NavigateBehaviour {
    TUL_COMPONENT(NavigateToBehaviour, NavigateBehaviour)
public:
    struct Def : NavigateBehaviour::Def {
        V2f target{0.0f, 0.0f};
    };

    NavigateToBehaviour() : NavigateBehaviour(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;

    V2f target{0.0f, 0.0f};
};

class DeadBehaviour : public NavigateBehaviour {
    TUL_COMPONENT(DeadBehaviour, NavigateBehaviour)
public:
    struct Def : NavigateBehaviour::Def {};

    DeadBehaviour() : NavigateBehaviour(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
};

class ConfigureNavigateBehaviour : public Behaviour {
    TUL_COMPONENT(ConfigureNavigateBehaviour, Behaviour)
public:
    struct Def : Behaviour::Def {
        bool usePathfinder = true;
        bool stop = false;
        f32 targetReachedDistance = -1.0f;
    };

    ConfigureNavigateBehaviour() : Behaviour(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    Navigate* navigate();

    bool usePathfinder = true;
    bool stop = false;
    f32 targetReachedDistance = -1.0f;

private:
    PoolHandle m_navigate;
    u32 m_navigateType = 0;
    bool m_reportedNoNavigate = false;
};

} // namespace TUL
