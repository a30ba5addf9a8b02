#pragma once
// Changes how a bird flies while it carries a shard. It listens to its own
// node's "targetGrabbed" and "targetReleased" (sent by the bird's grabber):
// a grabbed shard scales the bird's flap impulse, maximum and glide
// velocities and dive force and speed by the factors below, always from
// the movement components' saved values, switches the animator's
// "huntedEffect" on and, when asked, makes the bird invincible; the
// release undoes all three. A bird without an animator or a health skips
// that step.
#include "componentsystem/Component.h"

namespace TulvarGames {

class ShardCarrier : public TUL::Component {
    TUL_COMPONENT(ShardCarrier, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 dropFactor = 1.1f;
        TUL::f32 impulseFactor = 1.5f;
        TUL::f32 maxGlideVelocityFactor = 1.2f;
        TUL::f32 maxVelocityFactor = 1.2f;
        bool invincible = false;
    };

    ShardCarrier() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // The payload is the grabber that sent the event.
    void onTargetGrabbed(void* grabber);
    void onTargetReleased(void* grabber);

    TUL::f32 dropFactor = 1.1f;
    TUL::f32 impulseFactor = 1.5f;
    TUL::f32 maxGlideVelocityFactor = 1.2f;
    TUL::f32 maxVelocityFactor = 1.2f;
    bool invincible = false;

private:
    void switchEffects(bool on);
};

} // namespace TulvarGames
