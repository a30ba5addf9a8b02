#pragma once
// The affectors that tie a particle system to a physical body elsewhere in
// the scene, once a frame: EmissionRateAffector and LifetimeAffector map
// the body's speed through a speed range onto the system's emission rate
// or the lifetime of the particles it emits from then on (trails and wakes
// that follow how fast something moves); LinearVelocityAffector writes the
// body's turned and scaled velocity into the particles that are still
// young, so a moving emitter leaves a wake that carries its momentum.
//
// The followed body is held by pool handle: the creature or object it
// belongs to may be destroyed while the effect lives on, and a gone body
// counts as none (the step is skipped; the system keeps its own values).
#include "components/particlesystems/ParticleAffector.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class Node;

// The share of the speed range a speed has come, 0 to 1 (1 when the range
// has equal ends; a reversed range counts downwards).
f32 speedShare(f32 speed, V2f speedRange);

// The first component of exactly the body type on the node, as a handle;
// null for no node or no body.
PoolHandle bodyHandleOf(const Node* node);

class EmissionRateAffector : public ParticleAffector {
    TUL_COMPONENT(EmissionRateAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        Symbol nodeName;
        V2f emissionRateRange{0.0f, 1.0f};
        V2f speedRange{0.0f, 1.0f};
    };

    EmissionRateAffector() : ParticleAffector(&s_componentType) {}

    // Stage 0 forgets the body; stage 3 binds it by nodeName.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Re-applying a Def keeps the bound body.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128: the rate from the body's speed, whether or not the system
    // emits.
    void update(u32 phase);

    // Stores the name and, past stage 2, binds the body of the node it
    // names relative to the own node ("owner", "parent", "root" or a full
    // path); a name that finds no node keeps the body there was.
    void setNodeName(Symbol name);
    // The bound body while it lives; null otherwise.
    Box2dBody* body() const;

    // Writing the property stores the name only.
    Symbol nodeName;
    V2f emissionRateRange{0.0f, 1.0f};
    V2f speedRange{0.0f, 1.0f};

private:
    PoolHandle m_body;
};

class LifetimeAffector : public ParticleAffector {
    TUL_COMPONENT(LifetimeAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        Symbol nodeName;
        V2f lifetimeRange{0.0f, 1.0f};
        V2f speedRange{0.0f, 1.0f};
    };

    LifetimeAffector() : ParticleAffector(&s_componentType) {}

    // Stage 0 forgets the body; stage 3 binds the body of the node
    // registered under the full path nodeName (no relative forms).
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128: the lifetime of the particles emitted from now on.
    void update(u32 phase);

    Box2dBody* body() const;

    Symbol nodeName;
    V2f lifetimeRange{0.0f, 1.0f};
    V2f speedRange{0.0f, 1.0f};

private:
    PoolHandle m_body;
};

class LinearVelocityAffector : public ParticleAffector {
    TUL_COMPONENT(LinearVelocityAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        Symbol followNodeName;
        f32 rotateVelocityBy = 0.0f;
        f32 influenceAgeThreshold = 0.1f;
        f32 forceFactor = 1.0f;
        f32 speedThreshold = 0.1f;
    };

    LinearVelocityAffector() : ParticleAffector(&s_componentType) {}

    // Stage 0 forgets the body; stage 3 binds it by followNodeName.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Binds again past stage 2 (through setFollowNodeName).
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128, while the system is seen: the body's turned, scaled
    // velocity and its angle into every particle younger than the
    // threshold.
    void update(u32 phase);

    Symbol followNodeName() const { return m_followNodeName; }
    // Stores the name and, past stage 2, binds the named node's body at
    // once (relative forms allowed); a name that finds no node keeps the
    // body there was.
    void setFollowNodeName(Symbol name);
    Box2dBody* body() const;

    f32 rotateVelocityBy = 0.0f;
    f32 influenceAgeThreshold = 0.1f;
    f32 forceFactor = 1.0f;
    f32 speedThreshold = 0.1f;

private:
    Symbol m_followNodeName;
    PoolHandle m_body;
};

} // namespace TUL
