#pragma once
// Ties the mute flag of one named channel group to the engine's pause: by
// default the group falls silent while the game is paused; with
// "activeInPause" it is heard only then (menu music, for instance):
//
//   <MuteChannelGroup channelGroup="environment"/>
//   <MuteChannelGroup channelGroup="menu" activeInPause="true"/>
//
// It does no per-frame work and follows every pause change from the scene's
// start on, whether it is active or not. Releasing it leaves the group as
// it last set it.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class MuteChannelGroup : public Component {
    TUL_COMPONENT(MuteChannelGroup, Component)
public:
    struct Def : Component::Def {
        Symbol channelGroup;
        bool activeInPause = false;
    };

    MuteChannelGroup() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Mutes the group exactly when the engine's paused flag differs from
    // activeInPause.
    void applyMute();

    Symbol channelGroup;
    bool activeInPause = false;

private:
    static void pauseToggledThunk(void* listener, void* payload);
};

} // namespace TUL
