#pragma once
// The affectors that change how a particle looks apart from its colour,
// once a frame: SizeAffector grows or shrinks each particle from the
// system's scale to a target size over its life; AnimationAffector plays a
// texture-frame loop at a fixed rate of particle age. DistanceFrameAffector
// and DistanceAlphaAffector only keep their values: levels hold them, and
// they load, edit and save like any other without changing a particle.
#include "components/particlesystems/ParticleAffector.h"
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class SizeAffector : public ParticleAffector {
    TUL_COMPONENT(SizeAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        V2f targetSize{0.0f, 0.0f};
    };

    SizeAffector() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128: every particle of one age gets one scale, the random
    // factor the system gave it at birth replaced.
    void update(u32 phase);

    V2f targetSize{0.0f, 0.0f};
    // The system's scale of the last pass.
    V2f baseSize{0.0f, 0.0f};
};

class AnimationAffector : public ParticleAffector {
    TUL_COMPONENT(AnimationAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        f32 fps = 0.0f;
        u32 numFrames = 1;
    };

    AnimationAffector() : ParticleAffector(&s_componentType) {}

    // Stage 0 sets numFrames back to 1 (the Def then sets the saved one).
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128; numFrames 0 changes nothing.
    void update(u32 phase);
    // The frame shown at that age.
    f32 frameAt(f32 age) const;

    f32 fps() const { return m_fps; }
    void setFps(f32 fps) { m_fps = fps; }

    u32 numFrames = 1;

private:
    f32 m_fps = 0.0f;
};

class DistanceFrameAffector : public ParticleAffector {
    TUL_COMPONENT(DistanceFrameAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        u8 startFrame = 0;
        u8 frameRange = 0;
    };

    DistanceFrameAffector() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    u8 startFrame() const { return m_startFrame; }
    void setStartFrame(u8 frame) { m_startFrame = frame; }
    u8 frameRange() const { return m_frameRange; }
    void setFrameRange(u8 range) { m_frameRange = range; }

private:
    u8 m_startFrame = 0;
    u8 m_frameRange = 0;
};

class DistanceAlphaAffector : public ParticleAffector {
    TUL_COMPONENT(DistanceAlphaAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        f32 falloffFactor = 0.5f;
    };

    DistanceAlphaAffector() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 falloffFactor() const { return m_falloffFactor; }
    void setFalloffFactor(f32 factor) { m_falloffFactor = factor; }

private:
    f32 m_falloffFactor = 0.5f;
};

} // namespace TUL
