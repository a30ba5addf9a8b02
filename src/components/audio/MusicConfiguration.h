#pragma once
// Two small companions of the music chunks.
//
//   ConfigureMusicManager  sets the music clock's tempo for a level (beats
//                          per minute, beats per bar) when its definition
//                          is applied with "autoApply", or on "apply". The
//                          settings never see these values.
//   DebugMusic             shows the dynamic music's intensity: it stretches
//                          its child node "intensity" horizontally to the
//                          charge of the capacitor bipole of the node
//                          "dynamicMusic", as a fraction of its limits.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class CapacitorBipole;

class ConfigureMusicManager : public Component {
    TUL_COMPONENT(ConfigureMusicManager, Component)
public:
    struct Def : Component::Def {
        f32 bpm = 0.0f;
        u32 beatsPerBar = 0;
        bool autoApply = false;
    };

    ConfigureMusicManager() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // A bpm of 0 or less and 0 beats per bar leave the clock's values.
    void apply();

    f32 bpm = 0.0f;
    u32 beatsPerBar = 0;
    bool autoApply = false;
};

class DebugMusic : public Component {
    TUL_COMPONENT(DebugMusic, Component)
public:
    struct Def : Component::Def {};

    DebugMusic() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Once per frame, with the drawing (phase 2048).
    void update(u32 phase);
    // Without the bipole or the child "intensity" (or when either is gone)
    // nothing changes.
    void refresh();

    CapacitorBipole* bipole() const;
    Node* intensityNode() const;

private:
    PoolHandle m_bipole;
    PoolHandle m_intensityNode;
};

} // namespace TUL
