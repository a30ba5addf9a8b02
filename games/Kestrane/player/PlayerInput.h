#pragma once
// The second player input: like ConfigurablePlayerInput it maps the
// buttons onto the bird's pilot and steers it every fixed step, but its
// buttons follow a fixed layout chosen by three switches kept in the
// "player" settings: leftHanded (swaps the shoulder buttons and the fold
// and grab keys), qwerty (Q/W/E or D/A/W) and mouseControls (the left and
// right mouse buttons fold and grab, and the bird steers toward the
// pointer; the middle button dispenses in every mode).
//
// In mouse mode the steering ramps from nothing at mouseDeadzoneRadius to
// full at mouseMaxSpeedRadius from the node; the stick and keys are not
// read. Otherwise the left stick steers, and the direction keys when the
// stick rests and no Ctrl key is held.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TulvarGames {

class PlayerInput : public TUL::Component {
    TUL_COMPONENT(PlayerInput, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool leftHanded = false;
        bool qwerty = false;
        bool mouseControls = false;
        TUL::f32 mouseMaxSpeedRadius = 6.0f;
        TUL::f32 mouseDeadzoneRadius = 1.0f;
    };

    static constexpr TUL::u32 noInput = 0xFFFFFFFFu;
    static constexpr TUL::u32 noController = 7;
    static constexpr TUL::f32 weakDirection = 0.04f;

    // One mapping of the layout: pad button, key code, mouse button (the
    // mapping manager's "no mouse button" for none).
    struct Binding {
        TUL::i32 button;
        TUL::i32 key;
        TUL::i32 mouseButton;
    };
    struct Layout {
        Binding flap, fold, grab, dispense;
    };
    static Layout layoutFor(bool leftHanded, bool qwerty, bool mouseControls);
    // The steering toward a pointer `offset` away from the node.
    static TUL::V2f mouseSteering(TUL::V2f offset, TUL::f32 deadzoneRadius, TUL::f32 maxSpeedRadius);

    PlayerInput() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Mappings gone; the three "player" entries handed back unbound.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool leftHanded() const { return m_leftHanded; }
    bool qwerty() const { return m_qwerty; }
    bool mouseControls() const { return m_mouseControls; }
    // Each stores the switch and maps the buttons again.
    void setleftHanded(bool on);
    void setQwerty(bool on);
    void setMouseControls(bool on);
    TUL::u32 inputID() const { return m_inputID; }
    TUL::u32 controllerType() const { return m_controllerType; }
    bool hasInput() const { return m_hasInput; }

    void selectInput(TUL::i32 preferred);
    void setInputId(TUL::u32 id);
    void applyMappings();
    void update(TUL::u32 phase);

    TUL::i32 leftKey = 0, rightKey = 0, downKey = 0, upKey = 0;
    TUL::f32 mouseDeadzoneRadius = 1.0f;
    TUL::f32 mouseMaxSpeedRadius = 6.0f;

private:
    void removeMappings();

    bool m_leftHanded = false;
    bool m_qwerty = false;
    bool m_mouseControls = false;
    TUL::u32 m_inputID = noInput;
    bool m_hasInput = false;
    TUL::u32 m_controllerType = noController;
};

} // namespace TulvarGames
