#pragma once
// Fire sources of the levels.
//
// Torch follows the Burnable of its own node ("onIgnition" / "onExtinction"
// set its isBurning), shows it (its own sprite tinted while it burns, the
// particle systems of the direct children "startUpEffect", "smokeEffect",
// "glowEffect" and "fireEffect" switched by thresholds on the fire level)
// and passes the fire on through the trigger named "fireTrigger": while it
// burns, every node that stays inside and carries an active Burnable is
// lit or fed, with the torch as igniter. A node leaving the trigger puts
// out its parent's Burnable when that one has extinguishOutOfFire set,
// burning torch or not. Its own changes go out on its node as
// "onFireStart" and "onFireStop" (payload: the torch's node).
//
// Setting the torch's isBurning directly changes only the torch, never its
// Burnable.
//
// Cresset is a torch that gives its fire away: once it has lit a node it
// puts out its own Burnable, so it lights one thing per fire of its own. A
// re-initialised cresset starts unlit.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
class Trigger;
} // namespace TUL

namespace TulvarGames {

class Torch : public TUL::Component {
    TUL_COMPONENT(Torch, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool isBurning = false;
        TUL::V4f burnedBlendColor{0.0f, 0.0f, 0.0f, 1.0f};
        TUL::f32 startSmokeFX = 0.7f;
        TUL::f32 startFireFX = 1.0f;
        TUL::f32 startGlowFX = 0.9f;
        TUL::f32 startStartUpFX = 0.5f;
    };

    Torch() : Torch(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Whether a Burnable was lit.
    virtual bool igniteNode(TUL::Node* node);
    // The look, once per frame.
    virtual void updateEffects();

    void update(TUL::u32 phase);

    bool isBurning() const { return m_isBurning; }
    void setIsBurning(bool burning);
    // Handler of "fireTrigger_onExit".
    void extinguishOutOfFire(TUL::Node* leaving);

    // The bound trigger while it lives, or null.
    TUL::Trigger* trigger() const;
    TUL::color4f unburntColor() const { return m_unburntColor; }

    TUL::V4f burnedBlendColor{0.0f, 0.0f, 0.0f, 1.0f};
    TUL::f32 startSmokeFX = 0.7f;
    TUL::f32 startFireFX = 1.0f;
    TUL::f32 startGlowFX = 0.9f;
    TUL::f32 startStartUpFX = 0.5f;

protected:
    explicit Torch(const TUL::ComponentType* type) : TUL::Component(type) {}

private:
    void bindEvents();

    bool m_isBurning = false;
    TUL::PoolHandle m_trigger;
    TUL::PoolHandle m_sprite;
    TUL::color4f m_unburntColor{0.0f, 0.0f, 0.0f, 0.0f};
    TUL::Symbol m_fireStartKey;
    TUL::Symbol m_fireStopKey;
};

class Cresset : public Torch {
    TUL_COMPONENT(Cresset, Torch)
public:
    struct Def : Torch::Def {};

    Cresset() : Torch(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool igniteNode(TUL::Node* node) override;
};

} // namespace TulvarGames
