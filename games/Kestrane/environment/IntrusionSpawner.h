#pragma once
// Particle effects for a trigger volume. A node that enters gets an "enter"
// effect where it entered; while it stays inside a "stay" effect follows it
// and, with useVelocityDependence, emits at a rate that grows with its
// speed from nothing at minVelocity to the full rate at maxVelocity; a node
// that leaves gets a "leave" effect where it left. Enter and leave effects
// may ask for a speed strictly above a threshold. The effects are nodes made
// by Spawners of the same node, named by their instance names; the volume
// is the node's Trigger of this component's name (else the last one, or the
// first when this component is unnamed).
//
//   <Trigger/>
//   <Spawner name="splash" templateName="Splash"/>
//   <Spawner name="wake" templateName="Wake"/>
//   <IntrusionSpawner enterSpawnerName="splash" staySpawnerName="wake" velocityThresholdEnter="3"/>
//
// At most one enter or leave effect waits for the next update (the later one
// wins). Stay effects are kept by the intruder's handle, one per intruder;
// each record holds its stay node and the node's particle systems by handle.
// A stay effect ends when its intruder leaves or dies: it stops emitting
// and its node goes once its particles have lived out.
#include <map>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
class Box2dBody;
class GpuParticleSystem;
class ParticleSystem;
} // namespace TUL

namespace TulvarGames {

class IntrusionSpawner : public TUL::Component {
    TUL_COMPONENT(IntrusionSpawner, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol enterSpawnerName;
        TUL::Symbol staySpawnerName;
        TUL::Symbol leaveSpawnerName;
        TUL::f32 velocityThresholdEnter = 0.0f;
        TUL::f32 velocityThresholdLeave = 0.0f;
        bool useVelocityDependence = true;
        TUL::f32 minVelocity = 5.0f;
        TUL::f32 maxVelocity = 100.0f;
        bool gpuParticles = false;
    };

    // One tracked intruder's stay effect.
    struct IntruderEffect {
        TUL::PoolHandle body;       // the intruder's Box2dBody
        TUL::PoolHandle gpuSystem;  // the stay node's GPU particles
        TUL::PoolHandle cpuSystem;  // the stay node's CPU particles
        TUL::PoolHandle stayNode;
    };
    using Intruders = std::map<TUL::PoolHandle, IntruderEffect>;

    IntrusionSpawner() : TUL::Component(&s_componentType) {}

    // Stage 0 forgets an earlier use; stage 3 joins the trigger's events.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Ends every stay effect as a leave would (the unload of a scene removes
    // the nodes itself), then the base release.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 2048 (every frame).
    void update(TUL::u32 phase);

    void onIntruderEnter(TUL::Node* intruder);
    void onIntruderLeave(TUL::Node* intruder);
    void spawnEffect(TUL::Symbol spawnerName, TUL::V2f position);
    void adaptEmission(const IntruderEffect& effect, TUL::f32 speed);
    Intruders::iterator releaseStayEffect(Intruders::iterator entry);

    TUL::f32 intruderSpeed() const { return m_intruderSpeed; }
    const Intruders& intruders() const { return m_intruders; }
    bool pendingSpawn() const { return m_pendingSpawn; }

    TUL::Symbol enterSpawnerName;
    TUL::Symbol staySpawnerName;
    TUL::Symbol leaveSpawnerName;
    TUL::f32 velocityThresholdEnter = 0.0f;
    TUL::f32 velocityThresholdLeave = 0.0f;
    bool useVelocityDependence = true;
    TUL::f32 minVelocity = 5.0f;
    TUL::f32 maxVelocity = 100.0f;
    bool gpuParticles = false;

private:
    // The node made by the spawner of that instance name, or null.
    TUL::Node* spawnOne(TUL::Symbol spawnerName);
    static TUL::f32 speedOf(TUL::Node* node);
    static bool passes(TUL::f32 speed, TUL::f32 threshold) { return threshold <= 0.0f || speed > threshold; }
    static void place(TUL::Node* node, TUL::V2f at);
    TUL::GpuParticleSystem* gpuOf(const IntruderEffect& effect) const;
    TUL::ParticleSystem* cpuOf(const IntruderEffect& effect) const;

    TUL::f32 m_intruderSpeed = 0.0f;
    bool m_pendingSpawn = false;
    TUL::Symbol m_pendingSpawnerName;
    TUL::V2f m_pendingPosition{0.0f, 0.0f};
    Intruders m_intruders;
};

} // namespace TulvarGames
