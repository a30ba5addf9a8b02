/*
 * Steers the pilot on its node from bindings the user can change. Stage 3 picks an input id from
 * the character's slot, reads the binding codes, settles the mouse switch and registers the
 * mappings; after that update works out a direction per fixed step, unless the game is paused, and
 * writes it to "PilotBase". The mappings are keyed by m_inputID and built from the stored codes
 * and m_mouseControls, so those have to be set before applyMappings runs, and removeMappings has
 * to run while the id still holds.
 */
#include "Kestrane/player/ConfigurablePlayerInput.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "Kestrane/GameState.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "componentsystem/ComponentManager.h"
#include "components/logic/MouseDirection.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "platform/MappingManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ConfigurablePlayerInput, UpdatePhase::FixedMotion)

namespace {

const char* const directionNames[] = {"up", "down", "left", "right"};
const char* const configurablePlayerInputActionNames[] = {"flap", "fold", "grab", "dispense", "attract"};
const char* const mouseEntry = "mouseControls";
const char* const configurablePlayerInputPlayerSection = "player";
const char* const mousePropertyPath = "ConfigurablePlayerInput.mouseControls";

// The enumerator's value of a settings entry; `fallback` without the entry.
// A name the enumeration lacks is looked up, never interned, and gives 0.
i32 readBinding(const char* section, const char* name, u32 enumCode, i32 fallback) {
    ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* entry = config.findValue(name, section);
    if (!entry) return fallback;
    const EnumDescriptor* names = EnumDescriptor::find(enumCode);
    if (!names) return 0;
    const std::string text = config.getValueText(entry);
    return static_cast<i32>(names->valueOf(FixedSymbol::find(text.c_str())));
}

f32 configurablePlayerInputLengthSquared(V2f v) { return v.x * v.x + v.y * v.y; }

} // namespace

void ConfigurablePlayerInput::registerProperties() {
    const PropertyRegistrar<Def> defs{"ConfigurablePlayerInput::Def"};
    defs.field<bool>(ValueType::Bool, "mouseControls", "", &Def::mouseControls, false, false);
    defs.field<f32>(ValueType::F32, "mouseMaxSpeedRadius", "step=0.25 min=0 max=500", &Def::mouseMaxSpeedRadius, 6.0f);
    defs.field<f32>(ValueType::F32, "mouseDeadzoneRadius", "step=0.25 min=0 max=100", &Def::mouseDeadzoneRadius, 1.0f);

    using Self = ConfigurablePlayerInput;
    const PropertyRegistrar<Self> own{"ConfigurablePlayerInput"};
    own.ro<ValueType::EnumStorage, &Self::controllerType>(ValueType::ControllerType, "controllerType");
    own.ro<u32, &Self::inputID>(ValueType::U32, "inputID");
    // The setter is the way in here, so a write through the settings entry also captures or frees
    // the pointer and rebuilds the mappings.
    own.rw<bool, &Self::mouseControls, &Self::setMouseControls>(ValueType::Bool, "mouseControls", "", false, false);
    own.field<f32>(ValueType::F32, "mouseMaxSpeedRadius", "step=0.25 min=0 max=500", &Self::mouseMaxSpeedRadius, 6.0f);
    own.field<f32>(ValueType::F32, "mouseDeadzoneRadius", "step=0.25 min=0 max=100", &Self::mouseDeadzoneRadius, 1.0f);
}

void ConfigurablePlayerInput::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Without an id, applyMappings and removeMappings return at once, so a def read before
        // stage 3 can set the switch without registering a mapping.
        m_inputID = noInput;
        m_mouseHighlight = PoolHandle();
    } else if (stage == 1) {
        // Keeps update idle until setInputId runs at stage 3. m_inputID stays as it is, so
        // existing mappings can still be removed.
        m_hasInput = false;
        m_controllerType = noController;
    } else if (stage == 3) {
        loadBindings();
    }
}

void ConfigurablePlayerInput::release() {
    removeMappings();
    // The user's choice stays in the settings, unbound, for the next player
    // input to read; an entry bound to someone else is theirs.
    ConfigurationManager& config = ConfigurationManager::instance();
    if (ConfigurationValue* entry = config.findValue(mouseEntry, configurablePlayerInputPlayerSection);
        entry && entry->binding && entry->binding->object == static_cast<void*>(this)) {
        // Copied out before the entry goes, since the new one has to be given this text again. If
        // it reads "true", the next loadBindings finds the unbound entry, skips registerProperty
        // and turns the mouse mode on from it.
        const std::string text = config.getValueText(entry);
        config.removeValue(mouseEntry, configurablePlayerInputPlayerSection);
        if (ConfigurationValue* unbound = config.addValue(mouseEntry, configurablePlayerInputPlayerSection, Symbol(), true, true))
            config.setValueText(unbound, text);
    }
    Component::release();
    InputManager::instance().setMouseCaptured(false);
}

void ConfigurablePlayerInput::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is told not to re-initialise; that happens at the end, once the fields of this
    // class hold the new values.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setMouseControls(own->mouseControls);
    mouseMaxSpeedRadius = own->mouseMaxSpeedRadius;
    mouseDeadzoneRadius = own->mouseDeadzoneRadius;
    if (reinit) onInitStage(nullptr, 1);
}

void ConfigurablePlayerInput::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->mouseControls = m_mouseControls;
    own->mouseMaxSpeedRadius = mouseMaxSpeedRadius;
    own->mouseDeadzoneRadius = mouseDeadzoneRadius;
}

Component::Def* ConfigurablePlayerInput::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ConfigurablePlayerInput::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ConfigurablePlayerInput::setMouseControls(bool on) {
    m_mouseControls = on;
    setMouseCapture(on);
    applyMappings();
}

void ConfigurablePlayerInput::selectInput(i32) {
    const auto* character = m_node ? m_node->getComponent<PlayableCharacter>() : nullptr;
    if (!character) {
        setInputId(0);
        return;
    }
    // Only player slot 0 has an input: the first controller.
    setInputId(character->characterID == 0 ? 0u : noInput);
}

// Mappings already registered stay under the old id, and removeMappings works by the stored one,
// so it has to run before the id changes.
void ConfigurablePlayerInput::setInputId(u32 id) {
    m_inputID = id;
    if (id == noInput) {
        m_hasInput = false;
        m_controllerType = noController;
        return;
    }
    m_hasInput = true;
    m_controllerType = InputManager::instance().getControllerType(id);
}

// Looks up each action by name in the section of its device; the matching table column serves when
// the entry is absent. For i = 1 the name is "fold": the key falls back to Key::E, the button to
// 10, the axis to 14 and the mouse button to 2, stored in foldKey, foldButton, foldAxis and
// foldMouse.
void ConfigurablePlayerInput::readBindings() {
    const i32 bindings[][4] = {
        // key, button, axis, mouse button
        {Key::SPACE, 14, 43, 0},  // flap: Cross, no axis, Left
        {Key::E, 10, 14, 2},      // fold: L1, L2, Middle
        {Key::Q, 11, 15, 1},      // grab: R1, R2, Right
        {Key::W, 15, 43, 5},      // dispense: Square
        {Key::S, 13, 43, 5},      // attract: Circle
    };
    upKey = readBinding("keyconfig", "up", ValueType::Keys, Key::UP);
    downKey = readBinding("keyconfig", "down", ValueType::Keys, Key::DOWN);
    leftKey = readBinding("keyconfig", "left", ValueType::Keys, Key::LEFT);
    rightKey = readBinding("keyconfig", "right", ValueType::Keys, Key::RIGHT);
    // These four arrays have to keep the order of the action names and the table rows. The members
    // themselves are declared in another order, fold before flap, so they cannot stand in for it.
    i32* keys[] = {&flapKey, &foldKey, &grabKey, &dispenseKey, &attractKey};
    i32* buttons[] = {&flapButton, &foldButton, &grabButton, &dispenseButton, &attractButton};
    i32* axes[] = {&flapAxis, &foldAxis, &grabAxis, &dispenseAxis, &attractAxis};
    i32* mice[] = {&flapMouse, &foldMouse, &grabMouse, &dispenseMouse, &attractMouse};
    for (u32 i = 0; i < 5; ++i) *keys[i] = readBinding("keyconfig", configurablePlayerInputActionNames[i], ValueType::Keys, bindings[i][0]);
    for (u32 i = 0; i < 5; ++i)
        *buttons[i] = readBinding("joyconfig", configurablePlayerInputActionNames[i], ValueType::JoyButton, bindings[i][1]);
    for (u32 i = 0; i < 5; ++i)
        *axes[i] = readBinding("joyaxisconfig", configurablePlayerInputActionNames[i], ValueType::JoyAxis, bindings[i][2]);
    for (u32 i = 0; i < 5; ++i)
        *mice[i] = readBinding("mouseconfig", configurablePlayerInputActionNames[i], ValueType::MouseButton, bindings[i][3]);
}

// The order matters: the id comes first because mappings are registered under it, then the codes,
// and the switch last, since setting it, also by way of registerProperty, calls applyMappings,
// which passes those codes on.
void ConfigurablePlayerInput::loadBindings() {
    selectInput(-1);
    setInputId(m_inputID);
    readBindings();

    ConfigurationManager& config = ConfigurationManager::instance();
    // Binding a new entry resets the property to false, which already sets
    // the mappings up; an entry that exists (the user's, or one a released
    // input left) is read and left unbound.
    if (!config.hasValue(mouseEntry, configurablePlayerInputPlayerSection))
        config.registerProperty(mouseEntry, mousePropertyPath, static_cast<Component*>(this), configurablePlayerInputPlayerSection, true,
                                true);
    // The match is exact, so a text such as "1" or "True" counts as off. The result overrides the
    // switch that readDef took from the def.
    const bool on = config.getValueText(config.findValue(mouseEntry, configurablePlayerInputPlayerSection)) == "true";
    setMouseControls(on);

    EventManager& events = EventManager::instance();
    Event* paused = events.getEvent(Symbol("pauseToggled"));
    if (paused && !paused->isConnected(this)) {
        paused->connect(this, [](void* self, void*) { static_cast<ConfigurablePlayerInput*>(self)->onPauseToggled(); });
        events.addListener(this, paused);
    }
}

// Covers the nine names that applyMappings sets. A name added there has to join one of the two
// lists, or its mapping outlives this component.
void ConfigurablePlayerInput::removeMappings() {
    if (m_inputID == noInput) return;
    MappingManager& mappings = MappingManager::instance();
    const i32 input = static_cast<i32>(m_inputID);
    for (const char* name : directionNames) mappings.removeMapping(name, input);
    for (const char* name : configurablePlayerInputActionNames) mappings.removeMapping(name, input);
}

void ConfigurablePlayerInput::applyMappings() {
    if (m_inputID == noInput) return;
    removeMappings();
    MappingManager& mappings = MappingManager::instance();
    const i32 input = static_cast<i32>(m_inputID);
    constexpr i32 none = MappingManager::noMouseButton;
    // The directions carry a key and nothing else: update reads the left stick directly and asks
    // these mappings for their key codes.
    mappings.setMapping("up", input, MappingManager::noButton, MappingManager::noAxis, upKey, none);
    mappings.setMapping("down", input, MappingManager::noButton, MappingManager::noAxis, downKey, none);
    mappings.setMapping("left", input, MappingManager::noButton, MappingManager::noAxis, leftKey, none);
    mappings.setMapping("right", input, MappingManager::noButton, MappingManager::noAxis, rightKey, none);
    // The mouse buttons steer nothing outside the mouse mode.
    auto mouse = [this](i32 button) { return m_mouseControls ? button : none; };
    mappings.setMapping("flap", input, flapButton, flapAxis, flapKey, mouse(flapMouse));
    mappings.setMapping("fold", input, foldButton, foldAxis, foldKey, mouse(foldMouse));
    mappings.setMapping("grab", input, grabButton, grabAxis, grabKey, mouse(grabMouse));
    mappings.setMapping("dispense", input, dispenseButton, dispenseAxis, dispenseKey, mouse(dispenseMouse));
    mappings.setMapping("attract", input, attractButton, attractAxis, attractKey, mouse(attractMouse));

    // "fold" gets a property but no node events, "dispense" and "attract" get events but no
    // property, and "flap" and "grab" get both.
    mappings.bindProperty("flap", input, m_node, "Pilot", nullptr, "isFlapping");
    mappings.bindProperty("fold", input, m_node, "Pilot", nullptr, "isFolding");
    mappings.bindProperty("grab", input, m_node, "PilotBase", nullptr, "isGrabbing");
    for (const char* name : {"flap", "grab", "dispense", "attract"}) mappings.bindNodeEvents(name, input, m_node);
}

void ConfigurablePlayerInput::setMouseCapture(bool on) {
    Node* highlight = Node::find(Symbol::find("mouseHighlight"));
    m_mouseHighlight = highlight ? highlight->handle() : PoolHandle();
    if (highlight) highlight->setActive(on);
    InputManager::instance().setMouseCaptured(on);
}

void ConfigurablePlayerInput::onPauseToggled() {
    // Follows the current pause state instead of flipping a flag, and leaves m_mouseControls
    // alone, so the end of a pause brings back the mode that the user had chosen.
    setMouseCapture(Tulvar::instance().isPaused() ? false : m_mouseControls);
}

void ConfigurablePlayerInput::update(u32) {
    // An early return writes nothing, so a pause leaves the pilot with the last "enabled" and
    // "direction" it was given here.
    if (!m_hasInput || Tulvar::instance().isPaused() || !m_node) return;
    InputManager& input = InputManager::instance();
    V2f d(0.0f, 0.0f);

    const bool mouseInside = m_mouseControls && input.isMouseInWindow();
    if (mouseInside) {
        if (const auto* mouse = static_cast<const MouseDirection*>(m_node->findComponent(
                static_cast<u16>(MouseDirection::s_componentType.id), true, Symbol(), false, false))) {
            // The length is kept apart from the unit vector so that distance can set the strength.
            // With a direction of (3, 4) and a maxDistance of 10, the length is 5, the unit vector
            // (0.6, 0.8) and the factor 0.5, which gives (0.3, 0.4); beyond 10 the factor stays 1.
            V2f v = mouse->direction;
            const f32 length = std::sqrt(configurablePlayerInputLengthSquared(v));
            if (length != 0.0f) v /= length;
            // A maxDistance of about zero cannot serve as a divisor; the unit vector then counts
            // at full strength.
            if (mouse->maxDistance > 1e-6f) v *= std::min(1.0f, length / mouse->maxDistance);
            d = v;
        }
    }
    // A connected stick replaces a missing or weak mouse direction, even with (0, 0) while it
    // rests; without a pad the weak value stays in d. The limit is a squared length, so 0.04
    // stands for a length of 0.2.
    if (!mouseInside || configurablePlayerInputLengthSquared(d) < weakDirection) {
        if (input.isControllerConnected(m_inputID)) d = input.getLeftStick(m_inputID);
    }

    MappingManager& mappings = MappingManager::instance();
    const i32 id = static_cast<i32>(m_inputID);
    auto held = [&](const char* name) { return input.isKeyDown(static_cast<u32>(mappings.getMapping(name, id).keyCode)) ? 1.0f : 0.0f; };
    // The keys come last, and not while a Ctrl key is held. They replace d even when none is down,
    // so a stick drifting by 0.1 (0.01 squared) ends up as exactly (0, 0).
    if (configurablePlayerInputLengthSquared(d) <= weakDirection && !input.isKeyDown(Key::LCTRL) && !input.isKeyDown(Key::RCTRL)) {
        // Opposite keys cancel out. Right and up give (1, 1), scaled to about (0.71, 0.71), so a
        // diagonal is no stronger than a single key.
        V2f keys(std::clamp(held("right") - held("left"), -1.0f, 1.0f), std::clamp(held("up") - held("down"), -1.0f, 1.0f));
        if (configurablePlayerInputLengthSquared(keys) != 0.0f) keys /= std::sqrt(configurablePlayerInputLengthSquared(keys));
        d = keys;
    }

    // A weak direction that the keys did not replace, because Ctrl was held, fails this test; it
    // is still written, but with the pilot switched off.
    bool enabled = configurablePlayerInputLengthSquared(d) > weakDirection;
    m_node->setComponentProperty("PilotBase", "enabled", &enabled);
    m_node->setComponentProperty("PilotBase", "direction", &d);
}

} // namespace TulvarGames
