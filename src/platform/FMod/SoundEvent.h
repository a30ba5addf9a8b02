#pragma once
// STAND-IN for the sound-event component until the audio subsystem lands
// (type name kept): a playable sound of a node. play records the volume
// factor of every call in the order they came, so that the components that
// play sounds can be watched; no sound is heard yet. Derived sound kinds
// override play.
#include <vector>
#include "componentsystem/Component.h"

namespace TUL {

class SoundEvent : public Component {
    TUL_COMPONENT(SoundEvent, Component)
public:
    struct Def : Component::Def {};

    SoundEvent() : Component(&s_componentType) {}

    // Stage 0 forgets what was played.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // volume: 1 is full.
    virtual void play(f32 volume);

    std::vector<f32> playedVolumes;

protected:
    explicit SoundEvent(const ComponentType* type) : Component(type) {}
};

} // namespace TUL
