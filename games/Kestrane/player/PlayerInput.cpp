/*
 * Steers the pilot and maps its actions according to three switches: handedness, keyboard letters
 * and mouse mode. Stage 1 binds the switches to their settings entries, stage 4 picks the input
 * and reads them, and a change of a switch rebuilds the mappings from layoutFor. Steering works
 * apart from the mappings: update takes a direction from the pointer, or from the stick and the
 * direction keys, and writes it to "PilotBase". While m_inputID is noInput the mapping calls do
 * nothing, so a def can be read before an input is chosen.
 */
#include "Kestrane/player/PlayerInput.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "Kestrane/player/PlayableCharacter.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(PlayerInput, UpdatePhase::FixedMotion)

namespace {

const char* const playerInputPlayerSection = "player";
// Bound in this order.
const char* const switchEntries[] = {"mouseControls", "leftHanded", "qwerty"};
// Paired by index with switchEntries: the property at position i is bound to the entry at position
// i.
const char* const switchPaths[] = {"PlayerInput.mouseControls", "PlayerInput.leftHanded", "PlayerInput.qwerty"};
const char* const playerInputActionNames[] = {"grab", "fold", "flap", "dispense"};

// Engine pad buttons and mouse buttons of the layouts.
constexpr i32 playerInputPadCross = 14, padSquare = 15, padL1 = 10, padR1 = 11;
constexpr i32 mouseLeft = 0, mouseRight = 1, mouseMiddle = 2;

// An absent entry gives the fallback, whereas an entry that cannot be decoded because the
// enumeration is unknown gives 0, a code that update does not poll.
i32 keyBinding(const char* name, i32 fallback) {
    ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* entry = config.findValue(name, "keyconfig");
    if (!entry) return fallback;
    const EnumDescriptor* names = EnumDescriptor::find(ValueType::Keys);
    if (!names) return 0;
    const std::string text = config.getValueText(entry);
    return static_cast<i32>(names->valueOf(FixedSymbol::find(text.c_str())));
}

f32 playerInputLengthSquared(V2f v) { return v.x * v.x + v.y * v.y; }

} // namespace

void PlayerInput::registerProperties() {
    const PropertyRegistrar<Def> defs{"PlayerInput::Def"};
    defs.field<bool>(ValueType::Bool, "leftHanded", "", &Def::leftHanded, false, false);
    defs.field<bool>(ValueType::Bool, "qwerty", "", &Def::qwerty, false, false);
    defs.field<bool>(ValueType::Bool, "mouseControls", "", &Def::mouseControls, false, false);
    defs.field<f32>(ValueType::F32, "mouseMaxSpeedRadius", "step=0.25 min=0 max=500", &Def::mouseMaxSpeedRadius, 6.0f);
    defs.field<f32>(ValueType::F32, "mouseDeadzoneRadius", "step=0.25 min=0 max=100", &Def::mouseDeadzoneRadius, 1.0f);

    using Self = PlayerInput;
    const PropertyRegistrar<Self> own{"PlayerInput"};
    own.ro<ValueType::EnumStorage, &Self::controllerType>(ValueType::ControllerType, "controllerType");
    own.ro<u32, &Self::inputID>(ValueType::U32, "inputID");
    own.rw<bool, &Self::leftHanded, &Self::setleftHanded>(ValueType::Bool, "leftHanded", "", false, false);
    own.rw<bool, &Self::qwerty, &Self::setQwerty>(ValueType::Bool, "qwerty", "", false, false);
    own.rw<bool, &Self::mouseControls, &Self::setMouseControls>(ValueType::Bool, "mouseControls", "", false, false);
    own.field<f32>(ValueType::F32, "mouseMaxSpeedRadius", "step=0.25 min=0 max=500", &Self::mouseMaxSpeedRadius, 6.0f);
    own.field<f32>(ValueType::F32, "mouseDeadzoneRadius", "step=0.25 min=0 max=100", &Self::mouseDeadzoneRadius, 1.0f);
}

// Depends on its arguments alone. Right-handed with qwerty and the mouse, fold is R1, Q and the
// right button, and grab is L1, W and the left button. Left-handed swaps the pad and mouse
// buttons, and under qwerty the keys as well; without qwerty, D stays with fold and A with grab.
PlayerInput::Layout PlayerInput::layoutFor(bool leftHanded, bool qwerty, bool mouseControls) {
    constexpr i32 none = MappingManager::noMouseButton;
    auto mouse = [&](i32 button) { return mouseControls ? button : none; };
    Layout layout;
    layout.flap = {playerInputPadCross, Key::SPACE, none};
    // Under qwerty W belongs to grab or fold, so dispense moves to E. The middle button does not
    // pass through mouse() and is therefore set in both modes.
    layout.dispense = {padSquare, qwerty ? Key::E : Key::W, mouseMiddle};
    if (!leftHanded) {
        layout.fold = {padR1, qwerty ? Key::Q : Key::D, mouse(mouseRight)};
        layout.grab = {padL1, qwerty ? Key::W : Key::A, mouse(mouseLeft)};
    } else {
        layout.fold = {padL1, qwerty ? Key::W : Key::D, mouse(mouseLeft)};
        layout.grab = {padR1, qwerty ? Key::Q : Key::A, mouse(mouseRight)};
    }
    return layout;
}

// The strength grows from 0 at the edge of the dead zone to 1 at the outer radius. With radii 1
// and 6, v = (3, 4) has a length of 5 and a factor of (5 - 1) / (6 - 1) = 0.8, which gives (0.48,
// 0.64); a length of 0.5 clamps to 0 and a length of 10 to 1.
V2f PlayerInput::mouseSteering(V2f v, f32 deadzoneRadius, f32 maxSpeedRadius) {
    const f32 length = std::sqrt(playerInputLengthSquared(v));
    if (length != 0.0f) v /= length;
    f32 factor = 1.0f;
    // Equal radii would divide by zero; the factor then stays 1, so a pointer at any distance but
    // zero steers at full strength.
    if (maxSpeedRadius != deadzoneRadius)
        factor = std::clamp((length - deadzoneRadius) / (maxSpeedRadius - deadzoneRadius), 0.0f, 1.0f);
    return v * factor;
}

void PlayerInput::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_inputID = noInput;
    } else if (stage == 1) {
        ConfigurationManager& config = ConfigurationManager::instance();
        for (u32 i = 0; i < 3; ++i)
            config.registerProperty(switchEntries[i], switchPaths[i], static_cast<Component*>(this), playerInputPlayerSection, true,
                                    true);
        // Does nothing right after stage 0, which clears the id. When readDef re-initialises, an
        // id may still be set, and the mappings are then rebuilt.
        applyMappings();
        // Steering rests from here until setInputId, reached through selectInput at stage 4, sets
        // the flag again.
        m_hasInput = false;
        m_controllerType = noController;
        leftKey = keyBinding("left", Key::LEFT);
        rightKey = keyBinding("right", Key::RIGHT);
        downKey = keyBinding("down", Key::DOWN);
        upKey = keyBinding("up", Key::UP);
    } else if (stage == 4) {
        selectInput(-1);
        // A character outside slot 0 stops here: its switches are not read and no mapping is made.
        if (m_inputID == noInput) return;
        ConfigurationManager& config = ConfigurationManager::instance();
        auto flag = [&](const char* name) {
            const ConfigurationValue* entry = config.findValue(name, playerInputPlayerSection);
            return entry && config.getValueText(entry) == "true";
        };
        // Stored directly instead of through the setters, so the mappings are rebuilt once, with
        // all three switches in place.
        m_mouseControls = flag("mouseControls");
        m_leftHanded = flag("leftHanded");
        m_qwerty = flag("qwerty");
        applyMappings();
    }
}

void PlayerInput::release() {
    removeMappings();
    // The player's choices stay in the settings, unbound, for whatever
    // input comes next; entries bound to someone else are theirs.
    ConfigurationManager& config = ConfigurationManager::instance();
    for (const char* name : switchEntries) {
        ConfigurationValue* entry = config.findValue(name, playerInputPlayerSection);
        if (!entry || !entry->binding || entry->binding->object != static_cast<void*>(this)) continue;
        // The text is set aside because the entry gets replaced: removing it drops the binding to
        // this object, and the new entry takes over the value alone.
        const std::string text = config.getValueText(entry);
        config.removeValue(name, playerInputPlayerSection);
        if (ConfigurationValue* unbound = config.addValue(name, playerInputPlayerSection, Symbol(), true, true))
            config.setValueText(unbound, text);
    }
    Component::release();
}

void PlayerInput::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setleftHanded(own->leftHanded);
    setQwerty(own->qwerty);
    setMouseControls(own->mouseControls);
    mouseMaxSpeedRadius = own->mouseMaxSpeedRadius;
    mouseDeadzoneRadius = own->mouseDeadzoneRadius;
    if (reinit) onInitStage(nullptr, 1);
}

void PlayerInput::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->leftHanded = m_leftHanded;
    own->qwerty = m_qwerty;
    own->mouseControls = m_mouseControls;
    own->mouseMaxSpeedRadius = mouseMaxSpeedRadius;
    own->mouseDeadzoneRadius = mouseDeadzoneRadius;
}

Component::Def* PlayerInput::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PlayerInput::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void PlayerInput::setleftHanded(bool on) {
    m_leftHanded = on;
    applyMappings();
}

void PlayerInput::setQwerty(bool on) {
    m_qwerty = on;
    applyMappings();
}

void PlayerInput::setMouseControls(bool on) {
    m_mouseControls = on;
    applyMappings();
}

// Slot 0 plays with input 0 and the other slots with none; a node without a PlayableCharacter also
// gets input 0. The argument is ignored.
void PlayerInput::selectInput(i32) {
    const auto* character = m_node ? m_node->getComponent<PlayableCharacter>() : nullptr;
    if (!character) {
        setInputId(0);
        return;
    }
    setInputId(character->characterID == 0 ? 0u : noInput);
}

// Id, flag and type change together; the input manager is asked for a type only when there is an
// input. Mappings made under an earlier id are not touched.
void PlayerInput::setInputId(u32 id) {
    m_inputID = id;
    m_hasInput = id != noInput;
    m_controllerType = m_hasInput ? InputManager::instance().getControllerType(id) : noController;
}

void PlayerInput::removeMappings() {
    if (m_inputID == noInput) return;
    MappingManager& mappings = MappingManager::instance();
    for (const char* name : playerInputActionNames) mappings.removeMapping(name, static_cast<i32>(m_inputID));
}

void PlayerInput::applyMappings() {
    if (m_inputID == noInput || !m_node) return;
    removeMappings();
    MappingManager& mappings = MappingManager::instance();
    const i32 input = static_cast<i32>(m_inputID);
    const Layout layout = layoutFor(m_leftHanded, m_qwerty, m_mouseControls);
    auto set = [&](const char* name, const Binding& b) {
        mappings.setMapping(name, input, b.button, MappingManager::noAxis, b.key, b.mouseButton);
    };
    set("grab", layout.grab);
    set("fold", layout.fold);
    set("flap", layout.flap);
    set("dispense", layout.dispense);
    // "fold" has a property but no node events, "dispense" has events but no property, and "grab"
    // and "flap" have both.
    mappings.bindProperty("fold", input, m_node, "Pilot", nullptr, "isFolding");
    mappings.bindProperty("grab", input, m_node, "PilotBase", nullptr, "isGrabbing");
    mappings.bindProperty("flap", input, m_node, "Pilot", nullptr, "isFlapping");
    for (const char* name : {"grab", "flap", "dispense"}) mappings.bindNodeEvents(name, input, m_node);
}

void PlayerInput::update(u32) {
    if (!m_hasInput || Tulvar::instance().isPaused() || !m_node) return;
    InputManager& input = InputManager::instance();
    V2f d(0.0f, 0.0f);
    if (m_mouseControls) {
        // In mouse mode neither the stick nor the direction keys are read, so without a game
        // camera d stays (0, 0).
        if (const Camera2D* camera = RenderManager::instance().gameCamera()) {
            const V2i pixel = input.mousePosition();
            // Converted to world coordinates first, since the offset is taken from the node's
            // world position and both radii are measured against it.
            const V2f pointer = camera->screenToWorld(V2f(static_cast<f32>(pixel.x), static_cast<f32>(pixel.y)));
            d = mouseSteering(pointer - m_node->worldPosition(), mouseDeadzoneRadius, mouseMaxSpeedRadius);
        }
    } else {
        if (input.isControllerConnected(m_inputID)) d = input.getLeftStick(m_inputID);
        // The keys step in for a weak stick, unless Ctrl is held, and replace its value even when
        // none of them is down.
        if (playerInputLengthSquared(d) < weakDirection && !input.isKeyDown(Key::LCTRL) && !input.isKeyDown(Key::RCTRL)) {
            // A code of 0 or less counts as a key that is not held, and the input manager is not
            // asked about it.
            auto held = [&](i32 key) { return key > 0 && input.isKeyDown(static_cast<u32>(key)) ? 1.0f : 0.0f; };
            V2f keys(std::clamp(held(rightKey) - held(leftKey), -1.0f, 1.0f),
                     std::clamp(held(upKey) - held(downKey), -1.0f, 1.0f));
            if (playerInputLengthSquared(keys) != 0.0f) keys /= std::sqrt(playerInputLengthSquared(keys));
            d = keys;
        }
    }
    // Both values are written on every step that gets this far, zero included, so letting go of
    // the controls reaches the pilot.
    bool enabled = playerInputLengthSquared(d) > weakDirection;
    m_node->setComponentProperty("PilotBase", "enabled", &enabled);
    m_node->setComponentProperty("PilotBase", "direction", &d);
}

} // namespace TulvarGames
