#pragma once
// The affectors that colour particles over their lives, once a frame:
// AlphaFaderAffector lets the alpha drift to a target it reaches at death;
// FadeInOutAffector fades in after birth and out before the system's
// nominal end of life; ColorFaderAffector blends from the system's colour
// to a target colour. The two envelopes run a four-phase curve (start,
// attack, held colour, release): ColorEnvelopeAffector over the age in
// seconds with absolute phase ends, ColorEnvelopeAffector2 over the
// normalised age with phase lengths. Both may repeat.
//
// They run in the family's order, so the later one's colour wins: faders
// first, then the envelopes, which replace all four channels.
#include "components/particlesystems/ParticleAffector.h"
#include "core/MathTypes.h"
#include "core/Types.h"

namespace TUL {

class AlphaFaderAffector : public ParticleAffector {
    TUL_COMPONENT(AlphaFaderAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        f32 targetAlpha = 0.0f;
    };

    AlphaFaderAffector() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128.
    void update(u32 phase);

    f32 targetAlpha() const { return m_targetAlpha; }
    void setTargetAlpha(f32 alpha) { m_targetAlpha = alpha; }

private:
    f32 m_targetAlpha = 0.0f;
};

class FadeInOutAffector : public ParticleAffector {
    TUL_COMPONENT(FadeInOutAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        f32 fadeInDuration = 1.0f;
        f32 fadeOutDuration = 1.0f;
    };

    FadeInOutAffector() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128.
    void update(u32 phase);
    // The factor of the system's alpha at that age, for a nominal lifetime.
    f32 factorAt(f32 age, f32 lifetime) const;

    f32 fadeInDuration = 1.0f;
    f32 fadeOutDuration = 1.0f;
};

class ColorFaderAffector : public ParticleAffector {
    TUL_COMPONENT(ColorFaderAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        color4f targetColor{0.0f, 0.0f, 0.0f, 0.0f};
        color4f baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    };

    ColorFaderAffector() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128: takes the system's colour as the base, then blends.
    void update(u32 phase);

    color4f targetColor() const { return m_targetColor; }
    void setTargetColor(color4f color) { m_targetColor = color; }
    // The system's colour of the last pass (what a saved level stores).
    color4f baseColor() const { return m_baseColor; }
    void setBaseColor(color4f color) { m_baseColor = color; }

private:
    color4f m_targetColor{0.0f, 0.0f, 0.0f, 0.0f};
    color4f m_baseColor{1.0f, 1.0f, 1.0f, 1.0f};
};

class ColorEnvelopeAffector : public ParticleAffector {
    TUL_COMPONENT(ColorEnvelopeAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        color4f colorStart{0.0f, 0.0f, 0.0f, 0.0f};
        color4f colorAttack{0.0f, 0.0f, 0.0f, 0.0f};
        color4f colorSustain{1.0f, 1.0f, 1.0f, 1.0f};
        color4f colorRelease{0.0f, 0.0f, 0.0f, 0.0f};
        V4f intervals{0.1f, 0.3f, 0.8f, 0.5f};
        f32 duration = -1.0f;
    };

    ColorEnvelopeAffector() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128.
    void update(u32 phase);
    // The envelope at `time` seconds of age (phase ends in `intervals`).
    color4f colorAt(f32 time) const;

    color4f colorStart{0.0f, 0.0f, 0.0f, 0.0f};
    color4f colorAttack{0.0f, 0.0f, 0.0f, 0.0f};
    color4f colorSustain{1.0f, 1.0f, 1.0f, 1.0f};
    color4f colorRelease{0.0f, 0.0f, 0.0f, 0.0f};
    V4f intervals{0.1f, 0.3f, 0.8f, 0.5f};
    // Below 0: no repetition.
    f32 duration = -1.0f;
};

class ColorEnvelopeAffector2 : public ParticleAffector {
    TUL_COMPONENT(ColorEnvelopeAffector2, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        color4f startColor{0.0f, 0.0f, 0.0f, 0.0f};
        color4f attackColor{1.0f, 1.0f, 1.0f, 1.0f};
        color4f targetColor{1.0f, 1.0f, 1.0f, 1.0f};
        color4f endColor{0.0f, 0.0f, 0.0f, 0.0f};
        V4f adsrIntervals{1.0f, 1.0f, 1.0f, 1.0f};
        f32 interval = -1.0f;
    };

    ColorEnvelopeAffector2() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128.
    void update(u32 phase);
    // The envelope at a normalised age (phase lengths in `adsrIntervals`).
    color4f colorAt(f32 time) const;

    color4f startColor() const { return m_startColor; }
    void setStartColor(color4f color) { m_startColor = color; }
    color4f attackColor() const { return m_attackColor; }
    void setAttackColor(color4f color) { m_attackColor = color; }
    color4f targetColor() const { return m_targetColor; }
    void setTargetColor(color4f color) { m_targetColor = color; }
    color4f endColor() const { return m_endColor; }
    void setEndColor(color4f color) { m_endColor = color; }
    V4f adsrIntervals() const { return m_adsrIntervals; }
    void setAdsrIntervals(V4f intervals) { m_adsrIntervals = intervals; }

    // 0 or below: no repetition.
    f32 interval = -1.0f;

private:
    color4f m_startColor{0.0f, 0.0f, 0.0f, 0.0f};
    color4f m_attackColor{1.0f, 1.0f, 1.0f, 1.0f};
    color4f m_targetColor{1.0f, 1.0f, 1.0f, 1.0f};
    color4f m_endColor{0.0f, 0.0f, 0.0f, 0.0f};
    V4f m_adsrIntervals{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace TUL
