#pragma once
// The game's reaction to a hit. It sits beside the node's Health and hears
// its "damaged": by the damage kind it stops the body, stuns, makes the
// victim invincible for a while, schedules "recover", bursts the crash
// feathers and names the kind ("ballisticDamage" ...). On the playable
// character a hit it survives plays the hit sequence (a short slow motion
// with a camera shake, ended by "endDamageSequence") and a death plays the
// death sequence that the lives and coins choose; any other node is told
// "endDamageSequence" or "die" at the next task run instead.
//
// The sequences are action trees on real time; their handles double as the
// flags that they run, and the director removes them when it goes. Health,
// body and feather emitter are held by handle and looked up at each use.
// Main thread only.
#include <vector>
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class ParticleSystem;
namespace Actions {
class ActionBase;
}
} // namespace TUL

namespace TulvarGames {

struct Damage;
class Health;

class DamageDirector : public TUL::Component {
    TUL_COMPONENT(DamageDirector, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 flashDuration = 0.1f;
        TUL::V2f timeScaleFadeDuration{0.05f, 0.4f};
        TUL::f32 dyingTimeScale = 0.3f;
        TUL::f32 totalHitDuration = 0.18f;
        TUL::f32 totalDyingDuration = 5.0f;
        TUL::f32 damageFramedrops = 8.0f;
        TUL::f32 healFramedrops = 8.0f;
    };

    // The game's "Tags" bit named "player".
    static constexpr TUL::u64 playerTag = GameTag::player;

    DamageDirector() : TUL::Component(&s_componentType) {}

    // Stage 2 binds the siblings and the feather emitter, stage 3 joins the
    // events.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Removes the running sequences; on a player node the environment and
    // music volumes go back to 1.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // A Scratch hit of 10 sent to the own node as "damage" (a test hook).
    void damage();
    TUL::V2f deathPosition() const { return m_deathPosition; }
    void onDamaged(const Damage& d);
    void playHitSequence();
    void burstCrashFeathers();
    // The save block, "die", "reloadHealth" or "lifeOver", "playerDied";
    // then, unless one runs already, the death sequence.
    void startDeathSequence();
    void unblockSaveProgress();
    // deathPosition = the node's world position.
    void recordDeathPosition();

    bool isPlayableCharacter() const { return m_isPlayableCharacter; }
    TUL::PoolHandle hitSequence() const { return m_hitSequence; }
    TUL::PoolHandle deathSequence() const { return m_deathSequence; }
    // The bound siblings while they live; null otherwise.
    Health* health() const;
    TUL::Box2dBody* body() const;
    TUL::ParticleSystem* crashFeathers() const;

    TUL::f32 flashDuration = 0.1f;
    TUL::V2f timeScaleFadeDuration{0.05f, 0.4f};
    TUL::f32 dyingTimeScale = 0.3f;
    TUL::f32 totalHitDuration = 0.18f;
    TUL::f32 totalDyingDuration = 5.0f;
    TUL::f32 damageFramedrops = 8.0f;
    TUL::f32 healFramedrops = 8.0f;

private:
    void subscribe();
    void onDamagedEvent(void* payload);
    void stopBody();
    bool victimAlive() const;
    void sendNow(const char* event, void* payload);
    void sendLater(const char* event, void* payload, TUL::f32 delay);
    // "recover" after the delay, with this director as the payload.
    void recoverLater(TUL::f32 delay);
    // Runs the tree on real time and files its handle for the release.
    TUL::PoolHandle runSequence(TUL::Actions::ActionBase* sequence);

    bool m_isPlayableCharacter = false;
    bool m_reportedEmptyPayload = false;
    TUL::V2f m_deathPosition{0.0f, 0.0f};
    TUL::PoolHandle m_health;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_crashFeathers;
    TUL::PoolHandle m_hitSequence;
    TUL::PoolHandle m_deathSequence;
    // Every sequence started and maybe still running: "revive" and
    // "endDamageSequence" clear the flags above while a tree may run on.
    std::vector<TUL::PoolHandle> m_sequences;
    // The delayed "recover" sends that carry this director; a release
    // sends them on without it.
    std::vector<TUL::PoolHandle> m_recovers;
};

} // namespace TulvarGames
