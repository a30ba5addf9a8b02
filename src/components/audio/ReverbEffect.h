#pragma once
// An SFX reverb on one channel group that level logic switches on and off:
//
//   <ReverbEffect channelGroup="environment" wetLevel="1.5" room="0.8" decayTime="3"/>
//   ... "switchOn" / "switchOff" from event-driven property callbacks
//
// The parameters are plain gains (1 = unchanged), seconds and fractions;
// the component turns them into the effect's millibels and percent. One
// reverb effect per group serves every component that names the group; it
// is added bypassed and stays with the group for the group's lifetime.
//
// All reverb components share one count of those switched on, and a
// group's reverb runs only while that count is above zero. Parameters are
// sent only while the component is switched on; while it is off the
// setters only store, and switching on sends all seven. The group is looked
// up by name at every use ("master" for the empty name), so a group that
// comes and goes with a level is never held; a name the sound manager does
// not know makes every step do nothing.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class ReverbEffect : public Component {
    TUL_COMPONENT(ReverbEffect, Component)
public:
    // The sound manager's parameter ids of the SFX reverb.
    static constexpr u32 dryLevelParameter = 4;
    static constexpr u32 wetLevelParameter = 5;
    static constexpr u32 roomParameter = 6;
    static constexpr u32 decayTimeParameter = 7;
    static constexpr u32 delayParameter = 8;
    static constexpr u32 diffusionParameter = 9;
    static constexpr u32 densityParameter = 10;

    struct Def : Component::Def {
        Symbol channelGroup;
        f32 dryLevel = 1.0f;
        f32 wetLevel = 1.0f;
        f32 room = 0.0f;
        f32 decayTime = 1.0f;
        f32 delay = 0.04f;
        f32 diffusion = 1.0f;
        f32 density = 1.0f;
    };

    ReverbEffect() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 dryLevel() const { return m_dryLevel; }
    f32 wetLevel() const { return m_wetLevel; }
    f32 room() const { return m_room; }
    f32 decayTime() const { return m_decayTime; }
    f32 delay() const { return m_delay; }
    f32 diffusion() const { return m_diffusion; }
    f32 density() const { return m_density; }
    void setDryLevel(f32 v);
    void setWetLevel(f32 v);
    void setRoom(f32 v);
    void setDecayTime(f32 v);
    void setDelay(f32 v);
    void setDiffusion(f32 v);
    void setDensity(f32 v);

    void switchOn() { setSwitchedOn(true); }
    void switchOff() { setSwitchedOn(false); }
    void setSwitchedOn(bool on);
    bool switchedOn() const { return m_switchedOn; }
    // Sends all seven parameters (only while switched on).
    void applyParameters();

    // How many reverb components are switched on, over all groups.
    static u32 switchedOnCount() { return s_switchedOnCount; }

    // Millibels of a gain: 1000 x ln(v), -10000 for 0 and below.
    static f32 gainToMillibels(f32 v);
    // The wet level reaches above unity: from 1 up (v - 1) x 2000.
    static f32 wetToMillibels(f32 v);

    Symbol channelGroup;

private:
    // The sound manager's group of the name, "master" for the empty name.
    Symbol groupName() const;
    void send(u32 parameter, f32 value) const;
    void applyBypass() const;

    f32 m_dryLevel = 1.0f;
    f32 m_wetLevel = 1.0f;
    f32 m_room = 0.0f;
    f32 m_decayTime = 1.0f;
    f32 m_delay = 0.04f;
    f32 m_diffusion = 1.0f;
    f32 m_density = 1.0f;
    bool m_switchedOn = false;

    static u32 s_switchedOnCount;
};

} // namespace TUL
