#pragma once
// Turns a physical creature's body along its velocity: every fixed step a
// torque drives the body's angle towards the angle between its forward
// direction at angle 0 ("zeroVector") and its course, damped by its spin.
// In every step it acts it also sets the node's x scale to exactly +1 or
// -1; with "autoFlip" the facing follows the horizontal speed with a
// hysteresis of "flipThreshold" either way ("isFlipped" tells it). With
// "limitAngle" the body never stands more than 45 degrees off its forward
// direction or its opposite.
//
//   <Box2dBody/>
//   <OrientToVelocity rotationSpeed="500" autoFlip="1" flipThreshold="2"/>
//
// The flip switch and threshold exist twice: the saved values (the
// properties, the Def) and the live ones a behaviour may change for a
// while; the live ones go back to the saved ones before every save. The
// body is kept by handle; without one the component does nothing (logged
// once).
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
} // namespace TUL

namespace TulvarGames {

class OrientToVelocity : public TUL::Component {
    TUL_COMPONENT(OrientToVelocity, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 rotationSpeed = 500.0f;
        TUL::f32 rotationIntertia = 0.1f;
        TUL::V2f zeroVector{1.0f, 0.0f};
        TUL::f32 speedThreshold = 0.0f;
        bool autoFlip = false;
        TUL::f32 flipThreshold = 0.0f;
        bool limitAngle = false;
    };

    OrientToVelocity() : TUL::Component(&s_componentType) {}

    // Stage 0 clears the facing; stage 3 binds the body and subscribes to
    // the save events.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8: facing, x scale and the turning torque.
    void update(TUL::u32 phase);

    bool autoFlip() const { return m_autoFlip; }
    void setAutoFlip(bool on) { m_autoFlip = on; }
    void setSavedAutoFlip(bool on) { m_autoFlip = m_savedAutoFlip = on; }
    TUL::f32 flipThreshold() const { return m_flipThreshold; }
    void setFlipThreshold(TUL::f32 threshold) { m_flipThreshold = threshold; }
    void setSavedFlipThreshold(TUL::f32 threshold) { m_flipThreshold = m_savedFlipThreshold = threshold; }
    void restoreSavedFlipSettings();
    bool isFlipped() const { return m_isFlipped; }

    // The target angle of a direction for that facing sign (steps 6 to 10
    // of the update): NaN when the zero vector makes the cosine leave
    // [-1, 1].
    TUL::f32 targetAngle(TUL::V2f direction, TUL::f32 sign) const;
    // The angle into [-pi, pi] by the floating remainder.
    static TUL::f32 wrapAngle(TUL::f32 angle);
    // The squeeze towards the horizontal of "limitAngle".
    static TUL::f32 squeezeAngle(TUL::f32 angle);

    TUL::f32 rotationSpeed = 500.0f;
    TUL::f32 rotationIntertia = 0.1f;
    TUL::V2f zeroVector{1.0f, 0.0f};
    TUL::f32 speedThreshold = 0.0f;
    bool limitAngle = false;

private:
    void onSaved(void* payload);
    TUL::Box2dBody* body() const;

    bool m_autoFlip = false;
    bool m_savedAutoFlip = false;
    TUL::f32 m_flipThreshold = 0.0f;
    TUL::f32 m_savedFlipThreshold = 0.0f;
    bool m_isFlipped = false;
    TUL::PoolHandle m_body;
};

} // namespace TulvarGames
