#pragma once
// Brings the dead player back when a life is left. The coin orb dispenser
// hands over the ring of orbs it threw; from then on, on every fixed step,
// the orbs are tied to the bird on their ropes and circle it, the ropes
// grow and shrink, the orbs' glow turns from cyan to red, and a lift
// raises the bird. At `sequenceStart` the revival sequence runs on real
// time: a white flash, the orbs vanish, the bird is put back where it
// started to fall and is told "recover", "revive", "refreshHealthbar";
// the game hears "playerRevived", the player is invincible for 2 s and
// sound, camera and time scale go back to normal.
//
// The director sits on the player's node and works on its root, where the
// Health, the DamageDirector, the bird's body and the "collision" sound
// live. A timing is (when the phase starts after startRecover, how long its
// ramp lasts).
//
// The orbs and their parts are held by handle: an orb that goes while the
// director animates it (its life time, a purge) is skipped and dropped.
// The revival sequence finds the director by handle, and a release removes
// a running one. Main thread only.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
} // namespace TUL

namespace TulvarGames {

class RevivalDirector : public TUL::Component {
    TUL_COMPONENT(RevivalDirector, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 duration = 20.0f;
        TUL::V2f rotationTiming{1.0f, 1.0f};
        TUL::f32 maxRotationSpeed = 1.0f;
        TUL::V2f liftTiming{1.0f, 1.0f};
        TUL::f32 maxLiftSpeed = 10.0f;
        TUL::f32 liftForce = 10.0f;
        TUL::V2f firstRopeShrinkTiming{10.0f, 10.0f};
        TUL::f32 ropeLengthStart = 3.0f;
        TUL::V2f finalRopeShrinkTiming{1.0f, 1.0f};
        TUL::f32 ropeLengthMiddle = 7.0f;
        TUL::V2f fadeToRedTiming{5.0f, 5.0f};
        TUL::f32 sequenceStart = 10.0f;
    };

    // One orb as startRecover found it; a missing part is a null handle.
    struct Orb {
        TUL::PoolHandle node;
        TUL::PoolHandle body;
        TUL::PoolHandle rope;
        TUL::PoolHandle pusherTrigger;
        TUL::PoolHandle glow;
        TUL::PoolHandle triangle;
    };

    // Ropes shorter than this no longer push the orbs around.
    static constexpr TUL::f32 pusherRopeLength = 3.0f;

    RevivalDirector() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Removes a running revival sequence first: it calls back into the
    // director.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Takes the orbs in order (appending to those it animates already) and
    // starts the clock again.
    void startRecover(const std::vector<TUL::Node*>& orbs);
    // Phase 8: one step of the animation.
    void update(TUL::u32 phase);
    // Does nothing while one runs.
    void startRevivalSequence();
    // Deactivates and destroys the orbs that still live; empties the list.
    void destroyOrbs();
    // Idle until the next startRecover.
    void reset();
    // The steps of the revival sequence that work on the bird.
    void stopBird();
    void returnBird();
    void makeInvincible();

    // The squared and the linear ramp of the phase [a, b] at time t.
    static TUL::f32 squaredRamp(TUL::f32 a, TUL::f32 b, TUL::f32 t);
    static TUL::f32 linearRamp(TUL::f32 a, TUL::f32 b, TUL::f32 t);

    TUL::f32 startTime() const { return m_startTime; }
    TUL::f32 rotationSpeed() const { return m_rotationSpeed; }
    TUL::V4f glowColor() const { return m_glowColor; }
    TUL::V4f triangleColor() const { return m_triangleColor; }
    TUL::PoolHandle revivalSequence() const { return m_revivalSequence; }
    const std::vector<Orb>& orbs() const { return m_orbs; }
    // The root's body while it lives.
    TUL::Box2dBody* rootBody() const;
    TUL::Node* rootNode() const;

    TUL::f32 duration = 20.0f;
    TUL::V2f rotationTiming{1.0f, 1.0f};
    TUL::f32 maxRotationSpeed = 1.0f;
    TUL::V2f liftTiming{1.0f, 1.0f};
    TUL::f32 maxLiftSpeed = 10.0f;
    TUL::f32 liftForce = 10.0f;
    TUL::V2f firstRopeShrinkTiming{10.0f, 10.0f};
    TUL::f32 ropeLengthStart = 3.0f;
    TUL::V2f finalRopeShrinkTiming{1.0f, 1.0f};
    TUL::f32 ropeLengthMiddle = 7.0f;
    TUL::V2f fadeToRedTiming{5.0f, 5.0f};
    TUL::f32 sequenceStart = 10.0f;

private:
    void attachRope(TUL::Node* root, TUL::Component* rope);
    // Removes records whose orb node went.
    void dropDeadOrbs();

    TUL::f32 m_startTime = 0.0f;
    TUL::f32 m_rotationStart = 0.0f, m_rotationEnd = 0.0f;
    TUL::f32 m_firstRopeStart = 0.0f, m_firstRopeEnd = 0.0f;
    TUL::f32 m_finalRopeStart = 0.0f, m_finalRopeEnd = 0.0f;
    TUL::f32 m_fadeStart = 0.0f, m_fadeEnd = 0.0f;
    TUL::f32 m_liftStart = 0.0f, m_liftEnd = 0.0f;
    TUL::f32 m_rotationSpeed = 0.0f;
    TUL::V4f m_glowColor{0.0f, 1.0f, 0.9294f, 0.1882f};
    TUL::V4f m_triangleColor{0.3333f, 1.0f, 0.9333f, 1.0f};
    TUL::PoolHandle m_revivalSequence;
    TUL::PoolHandle m_rootBody;
    std::vector<Orb> m_orbs;
};

} // namespace TulvarGames
