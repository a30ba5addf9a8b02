#pragma once
// Turns the user's keyboard, game pad and mouse into commands for the
// bird's pilot. It does two separate jobs:
//
// Buttons: at stage 3 it reads the user's bindings from the settings
// sections "keyconfig", "joyconfig", "joyaxisconfig" and "mouseconfig"
// (defaults below) and registers the mappings "up", "down", "left",
// "right", "flap", "fold", "grab", "dispense" and "attract" for its input.
// The mapping manager then writes the held state of "flap", "fold" and
// "grab" into the pilot's isFlapping, isFolding and isGrabbing once per
// frame and sends "flapPressed", "grabReleased" and the like on the node;
// this component polls no button itself.
//
// Steering: every fixed step it works out a direction from, in this order,
// the mouse (the node's MouseDirection, in mouse mode only), the left stick
// of its pad and the four direction keys, and writes the pilot's
// "enabled" and "direction".
//
// Mouse mode also captures the pointer and shows the node "mouseHighlight".
// Its switch is the user's setting "mouseControls" of section "player".
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class ConfigurablePlayerInput : public TUL::Component {
    TUL_COMPONENT(ConfigurablePlayerInput, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool mouseControls = false;
        TUL::f32 mouseMaxSpeedRadius = 6.0f;
        TUL::f32 mouseDeadzoneRadius = 1.0f;
    };

    static constexpr TUL::u32 noInput = 0xFFFFFFFFu;
    // The "ControllerType" of no controller.
    static constexpr TUL::u32 noController = 7;
    // Directions no longer than this (squared) leave the pilot off.
    static constexpr TUL::f32 weakDirection = 0.04f;

    ConfigurablePlayerInput() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Mappings gone, the "mouseControls" entry handed back unbound, capture off.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Stores the switch, captures or frees the pointer and sets the
    // mappings again (with or without their mouse buttons).
    void setMouseControls(bool on);
    bool mouseControls() const { return m_mouseControls; }
    TUL::u32 inputID() const { return m_inputID; }
    TUL::u32 controllerType() const { return m_controllerType; }
    bool hasInput() const { return m_hasInput; }

    // The input of the character on the node: player slot 0's input, none
    // for another slot, 0 without a character. `preferred` is unused (-1).
    void selectInput(TUL::i32 preferred);
    void setInputId(TUL::u32 id);
    // Stage 3: bindings, the mouse switch, the pause subscription.
    void loadBindings();
    void applyMappings();
    void removeMappings();
    void setMouseCapture(bool on);
    // Global "pauseToggled".
    void onPauseToggled();
    // Fixed-step steering.
    void update(TUL::u32 phase);

    // Binding codes, in the order keys, buttons, axes, mouse buttons.
    TUL::i32 leftKey = 0, rightKey = 0, downKey = 0, upKey = 0;
    TUL::i32 foldKey = 0, flapKey = 0, grabKey = 0, dispenseKey = 0, attractKey = 0;
    TUL::i32 foldButton = 0, flapButton = 0, grabButton = 0, dispenseButton = 0, attractButton = 0;
    TUL::i32 foldAxis = 0, flapAxis = 0, grabAxis = 0, dispenseAxis = 0, attractAxis = 0;
    TUL::i32 foldMouse = 0, flapMouse = 0, grabMouse = 0, dispenseMouse = 0, attractMouse = 0;
    // Stored and saved; the steering scales by the MouseDirection's own
    // maxDistance.
    TUL::f32 mouseDeadzoneRadius = 1.0f;
    TUL::f32 mouseMaxSpeedRadius = 6.0f;

private:
    void readBindings();

    bool m_mouseControls = false;
    // "mouseHighlight" as found when the mouse mode last switched; it dies
    // with its level.
    TUL::PoolHandle m_mouseHighlight;
    TUL::u32 m_inputID = noInput;
    bool m_hasInput = false;
    TUL::u32 m_controllerType = noController;
};

} // namespace TulvarGames
