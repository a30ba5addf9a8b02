#pragma once
// Makes a bird's body look alive on top of its physics and its state
// machine. It measures the three phases of a flap (build-up, stroke,
// finish) in frames of the wing animations once, scales the wings so that
// a flap takes exactly the flight's flap duration, and tells the state
// machine when each phase ends ("buildupFlapFinished", "doTheFlapFinished",
// "finishFlapFinished"): without it a flap never gets past its build-up.
// It also bends head, neck, legs and feet toward the steering direction
// (and toward the ground in a dive), mirrors the bird when it steers the
// other way, can drive the wings from the ragdoll wings' joints, shows the
// wing contrails after a stroke and the body contrail at high speed, sizes
// the fire of a burning bird, switches the effects under "dynamicEffects",
// hides and shows the bird and swaps its sprites to a "gold" or "ice"
// variant.
//
// Everything a bird lacks (a part node, an animator, a joint, a particle
// system, a sibling) is skipped. Parts, siblings and effects are held by
// pool handle and checked at every use: a part removed in the editor or a
// sibling destroyed first is simply missing from then on.
#include <string>
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class AnimationController;
class Box2dBody;
class Box2dRevoluteJoint;
class Capacitor;
class Node;
class NodeAnimator;
class ParticleSystem;
class PhysicsAnimator;
class PropertyAnimator;
} // namespace TUL

namespace TulvarGames {

class BirdFlyingMovement;
class BirdStateMachine;
class Pilot;

class BirdAnimator : public TUL::Component {
    TUL_COMPONENT(BirdAnimator, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 successfulFlapDelayFactor = 2.5f;
        TUL::f32 nosediveFactor = 0.35f;
        TUL::f32 flyBendFactor = 2.0f;
        TUL::f32 flipThreshold = 0.5f;
        bool spriteBased = true;
        bool syncWingsToPhysics = false;
        bool resetSyncWingsOnStateChange = true;
        bool alwaysShowBodyContrail = false;
    };

    // The parts that bend, in the order of their joints.
    enum Part : TUL::u32 { Head, Neck, LegBack, LegFront, FootBack, FootFront, PartCount };
    enum Side : TUL::u32 { Back = 0, Front = 1 };

    BirdAnimator() : TUL::Component(&s_componentType) {}

    // Stage 0 forgets every part; stage 2 binds siblings, parts and the
    // flap measure, makes the tasks and switches every effect off; stage 4
    // collects the wings and colours the contrails.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Cancels and destroys the three tasks, then the base's tear-down.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 4 bends; phase 512 mirrors, ends flap phases, syncs the wings
    // and sets the body contrail and the fire.
    void update(TUL::u32 phase);

    // ---- Effects and looks -------------------------------------------------------
    // One effect node under "dynamicEffects" (all of it for a null name).
    void setDynamicEffectActive(const char* name, bool active, bool renderers, bool particles);
    void showAllEffects(bool active);
    // Every sprite of the bird, and its animation controller's clock.
    void show(bool shown);
    bool shown() const { return m_shown; }
    void goldify() { applySpritePrefix("gold"); }
    void iceify() { applySpritePrefix("ice"); }
    void applySpritePrefix(const char* prefix);
    void clearSpritePrefix();
    const std::string& spritePrefix() const { return m_spritePrefix; }
    bool isBurning() const { return m_isBurning; }

    bool alwaysShowBodyContrail() const { return m_alwaysShowBodyContrail; }
    void setAlwaysShowBodyContrail(bool on);
    // On: asserted again when the task manager next runs (after a
    // "stateChanged" of the same frame), and at once.
    void delaySyncWingsToPhysics(bool on);
    void setSyncWingsToPhysics(bool on);
    bool syncWingsToPhysics() const { return m_syncWingsToPhysics; }
    void setWingContrailAlpha(TUL::f32 alpha);

    // ---- Read by tests and tools -------------------------------------------------
    TUL::u32 flapFrames() const { return m_flapFrames; }
    TUL::u32 doTheFlapFrames() const { return m_doTheFlapFrames; }
    TUL::f32 animationSpeed() const { return m_animationSpeed; }
    TUL::f32 flapDelay() const { return m_flapDelay; }
    // How long after "doTheFlap" begins the flap counts as done: the factor
    // times the stroke of the flap in progress; 0 without one.
    TUL::f32 successfulFlapDelay() const;
    // The animators of one wing side, and of both blurs.
    std::vector<TUL::NodeAnimator*> wingAnimators(Side side) const;
    std::vector<TUL::NodeAnimator*> blurAnimators() const;
    TUL::PhysicsAnimator* ragdollAnimator(Side side) const;
    TUL::NodeAnimator* partAnimator(Part part) const;
    TUL::Box2dRevoluteJoint* partJoint(Part part) const;
    TUL::ParticleSystem* wingContrail(Side side) const;
    TUL::ParticleSystem* bodyContrail() const;
    // The animator whose end closes a flap phase; null without one.
    TUL::NodeAnimator* marker() const;
    TUL::PoolHandle flapFinishedTask() const { return m_flapFinishedTask; }
    TUL::PoolHandle contrailTask() const { return m_contrailTask; }

    // ---- Settings ------------------------------------------------------------------
    TUL::f32 successfulFlapDelayFactor = 2.5f;
    TUL::f32 nosediveFactor = 0.35f;
    TUL::f32 flyBendFactor = 2.0f;
    TUL::f32 flipThreshold = 0.5f;
    bool spriteBased = true;
    bool resetSyncWingsOnStateChange = true;

private:
    // The siblings while they live; null otherwise.
    BirdStateMachine* stateMachine() const;
    Pilot* pilot() const;
    BirdFlyingMovement* flight() const;
    TUL::Box2dBody* body() const;
    TUL::AnimationController* controller() const;
    TUL::Capacitor* capacitor() const;

    void bindSiblings();
    void bindParts();
    void measureFlap();
    void collectWings();
    void bindContrails();
    void connectEvents();

    bool inState(const char* name) const;
    bool currentIs(const char* name) const;
    // The speed given to every wing, blur and ragdoll animator.
    void applyAnimationSpeed();
    // The stroke of the flap in progress, in seconds; 0 without a flap.
    TUL::f32 flapStroke() const;
    void bendPart(TUL::NodeAnimator* animator, TUL::Box2dRevoluteJoint* joint, bool bend, bool positive,
                  TUL::f32 amount);
    void holdPart(TUL::NodeAnimator* animator, TUL::f32 target);
    void bendInFlight();
    void bendInDive();
    void mirror();
    void testFlapPhase();
    void syncWings();
    void updateBodyContrail();
    void updateFire();
    void sendFlapFinished(void* unused);
    // The sprite renderers that swap textures, in the order of their nodes.
    void spriteRenderers(std::vector<TUL::Component*>& out) const;

    void onEnterBuildupFlap(void* payload);
    void onEnterDoTheFlap(void* payload);
    void onExitDoTheFlap(void* payload);
    void onEnterFinishFlap(void* payload);
    void onFlapStarted(void* payload);
    void onHideContrail(void* payload);
    void onShowContrail(void* payload);
    void onEnterDead(void* payload);
    void onExitIdleGround(void* payload);
    void onStartBurning(void* payload);
    void onExitBurn(void* payload);
    void onStateChanged(void* payload);

    bool m_syncWingsToPhysics = false;
    bool m_alwaysShowBodyContrail = false;
    bool m_shown = true;
    bool m_isBurning = false;
    std::string m_spritePrefix;

    TUL::f32 m_animationSpeed = 0.0f;
    TUL::f32 m_flapDelay = 0.0f;
    // Frames of the stroke and of the whole flap, in full width: a long
    // flap is never wrapped.
    TUL::u32 m_doTheFlapFrames = 0;
    TUL::u32 m_flapFrames = 0;

    TUL::PoolHandle m_flapFinishedTask;
    TUL::PoolHandle m_contrailTask;
    TUL::PoolHandle m_syncTask;

    TUL::PoolHandle m_partAnimators[PartCount];
    TUL::PoolHandle m_partJoints[PartCount];
    TUL::PoolHandle m_lengthMarker;
    std::vector<TUL::PoolHandle> m_wingAnimators[2];
    std::vector<TUL::PoolHandle> m_blurAnimators;
    TUL::PoolHandle m_ragdollAnimators[2];
    TUL::PoolHandle m_wingContrails[2];
    TUL::PoolHandle m_bodyContrail;
    TUL::PoolHandle m_fireNode;

    TUL::PoolHandle m_stateMachine;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_flight;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_controller;
    TUL::PoolHandle m_capacitor;
};

} // namespace TulvarGames
