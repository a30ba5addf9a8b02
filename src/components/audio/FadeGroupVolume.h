#pragma once
// Fades the volume of one channel group to a target over a time of real
// (unscaled) seconds, once per frame:
//
//   <FadeGroupVolume group="music" volume="0.2" duration="3" active="false"/>
//   ... "fade" from an event-driven property callback
//
// "fade" takes the group's volume as the start and activates the
// component; the last update of the fade sets the target exactly and
// deactivates it. The fade runs on while the game is paused or slowed and
// stands still only while the engine is frozen. A new "volume" or
// "duration" during a fade counts from the next frame; a new "fade" starts
// over from the volume reached. (The action of the same name is a separate
// thing.)
//
// A component left active by its Def fades from its first frame, with the
// fade's start at the engine's start-up: once the engine has run longer
// than the duration that first frame sets the target. Before any "fade"
// the group's volume at the first update is the start.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class FadeGroupVolume : public Component {
    TUL_COMPONENT(FadeGroupVolume, Component)
public:
    struct Def : Component::Def {
        Symbol group = Symbol("master");
        f32 volume = 1.0f;
        f32 duration = 1.0f;
    };

    FadeGroupVolume() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Starts, or starts over, a fade from the group's present volume.
    void fade();
    void update(u32 phase);

    f32 fadeStart() const { return m_fadeStart; }
    f32 startVolume() const { return m_startVolume; }

    Symbol group = Symbol("master");
    f32 volume = 1.0f;
    f32 duration = 1.0f;

private:
    f32 m_fadeStart = 0.0f;
    f32 m_startVolume = 0.0f;
    bool m_hasStart = false;
};

} // namespace TUL
