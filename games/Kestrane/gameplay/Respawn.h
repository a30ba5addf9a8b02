#pragma once
// Brings a playable bird back after it died in a chase level.
//
// An offscreen death ("onOffscreenDeath" on the bird's node) hides the bird
// and switches its bodies off; after the level's respawn delay the respawn
// effect shows above the flail (or above the bird carrying it) and follows
// it for indicatingDuration seconds of real time, then sinks towards it
// until a ray test finds room. There the bird reappears with the flail's
// velocity and heading, pulsing, with a glow burst, and "revive" goes out
// on its node. A sudden death (the global "onSuddenDeath") puts the first
// player's character back at its start position, where it reappears at
// rest after a fixed wait.
//
// Outside chase levels only "revive" is heard, which keeps the phase idle.
// Main thread only; the update runs in one fixed-step phase.
#include <box2d/box2d.h>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Event;
class ParticleSystem;
class SpriteRenderer;
} // namespace TUL

namespace TulvarGames {

class Respawn : public TUL::Component, public b2RayCastCallback {
    TUL_COMPONENT(Respawn, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 indicatingDuration = 0.5f;
        TUL::f32 maxPositioningDuration = 0.5f;
        TUL::f32 distance = 10.0f;
        TUL::f32 invincibleDuration = 2.0f;
        TUL::f32 respawnGlowDuration = 0.5f;
        TUL::f32 respawnGlowMaxSize = 50.0f;
    };

    enum Phase : TUL::i32 { Idle = 0, Pending = 1, Indicating = 2, Positioning = 3 };

    // The delay of a respawn that follows the last one closely, and the
    // delay handed to the level as its fallback.
    static constexpr TUL::f32 quickDelay = 0.5f;
    // The wait before a sudden death's character shows at its start.
    static constexpr TUL::f32 startPositionDelay = 2.0f;
    // How far the tested point lies above the point where the bird goes.
    static constexpr TUL::f32 headroom = 3.0f;

    Respawn() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void startRespawn();
    void onOffscreenDeath();
    void onSuddenDeath();
    void respawnAtStartPosition(TUL::f32 delay);
    // The run of the respawn task.
    void beginIndicating();
    void update(TUL::u32 phase);
    // Where the bird comes back near, and the velocity it takes.
    void referencePoint(TUL::V2f& position, TUL::V2f& velocity);
    void updatePositioning();
    void releaseAtStartPosition();
    void completeRespawn(TUL::V2f velocity);
    void onRevive() { m_phase = Idle; }

    // Clears targetFree when the target lies inside a solid fixture the ray
    // reports.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    TUL::i32 phase() const { return m_phase; }
    TUL::V2f target() const { return m_target; }
    bool targetFree() const { return m_targetFree; }
    bool quickRespawn() const { return m_quickRespawn; }
    bool startPositionMode() const { return m_startPositionMode; }
    bool startPositionRequested() const { return m_startPositionRequested; }
    TUL::f32 lastRespawnTime() const { return m_lastRespawnTime; }
    TUL::f32 positioningStartTime() const { return m_positioningStartTime; }
    TUL::PoolHandle respawnTask() const { return m_task; }
    // The effect and glow while they live; null otherwise.
    TUL::ParticleSystem* respawnEffect() const;
    TUL::SpriteRenderer* respawnGlow() const;

    TUL::f32 indicatingDuration = 0.5f;
    TUL::f32 maxPositioningDuration = 0.5f;
    TUL::f32 distance = 10.0f;
    TUL::f32 invincibleDuration = 2.0f;
    TUL::f32 respawnGlowDuration = 0.5f;
    TUL::f32 respawnGlowMaxSize = 50.0f;

private:
    TUL::Box2dBody* body() const;
    void setBodiesActive(bool active);
    void showBird(bool shown);
    void startGlow();
    // The glow sequence's last two steps, by handle: the glow may be gone.
    void shrinkGlow(TUL::PoolHandle glow);
    void hideGlow(TUL::PoolHandle glow);
    TUL::u32 characterID();
    TUL::color4f characterColor();

    TUL::i32 m_phase = Idle;
    TUL::PoolHandle m_task;
    TUL::Event* m_characterRespawnEvent = nullptr;
    TUL::PoolHandle m_effect;
    TUL::PoolHandle m_glow;
    TUL::PoolHandle m_glowAction;
    TUL::V2f m_target{0.0f, 0.0f};
    // Far in the past: a first death is never a quick one.
    TUL::f32 m_lastRespawnTime = -1.0e9f;
    bool m_startPositionRequested = false;
    bool m_quickRespawn = false;
    bool m_startPositionMode = false;
    bool m_targetFree = false;
    TUL::f32 m_positioningStartTime = 0.0f;
    bool m_reportedNoFlail = false;
};

} // namespace TulvarGames
