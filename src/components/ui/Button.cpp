/*
 * Turns raw input signals into a node's pressed and released events. Initialisation settles the
 * touch layer and its camera first and connects the input signals in a later stage; release and
 * the destructor undo the connection. Key and pad handlers compare a code and check that the
 * component is active, while pointer handlers go through hits, which unprojects the pixel and
 * tests it against the node's bounds. Both routes end in sendEvent, which picks the receiving
 * node.
 */
#include "components/ui/Button.h"

#include "components/ui/PointerWidgets.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "platform/InputSignal.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Button, UpdatePhase::None)

void Button::registerProperties() {
    // The same seven properties are registered twice, once for the stored Def and once for the
    // live component; names and defaults have to agree in both lists.
    const PropertyRegistrar<Def> defs{"Button::Def"};
    defs.field<u32>(ValueType::U32, "button", "", &Def::button, 17u);
    defs.field<u32>(ValueType::U32, "key", "", &Def::key, 305u);
    defs.field<Symbol>(ValueType::SymbolName, "pressedEvent", "", &Def::pressedEvent, FixedSymbol("pressed"));
    defs.field<Symbol>(ValueType::SymbolName, "releasedEvent", "", &Def::releasedEvent, FixedSymbol("released"));
    defs.field<Layer::Value>(ValueType::Layer, "touchLayer", "", &Def::touchLayer, Layer::none);
    defs.field<bool>(ValueType::Bool, "rootEvents", "", &Def::rootEvents, true);
    defs.field<bool>(ValueType::Bool, "local", "", &Def::local, true);

    const PropertyRegistrar<Button> own{"Button"};
    own.field<u32>(ValueType::U32, "button", "", &Button::button, 17u);
    own.field<u32>(ValueType::U32, "key", "", &Button::key, 305u);
    own.field<Symbol>(ValueType::SymbolName, "pressedEvent", "", &Button::pressedEvent, FixedSymbol("pressed"));
    own.field<Symbol>(ValueType::SymbolName, "releasedEvent", "", &Button::releasedEvent, FixedSymbol("released"));
    // Goes through the setter, unlike the plain fields around it: writing touchLayer directly
    // would leave m_camera on the previous layer's camera.
    own.rw<Layer::Value, &Button::layer, &Button::setLayer>(ValueType::Layer, "touchLayer", "", Layer::none);
    own.field<bool>(ValueType::Bool, "rootEvents", "", &Button::rootEvents, true);
    own.field<bool>(ValueType::Bool, "local", "", &Button::local, true);
}

// Covers a button destroyed without release; after a release the connected flag is already down
// and this does nothing.
Button::~Button() { disconnectInput(); }

void Button::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    switch (stage) {
    case 0:
        m_camera = nullptr;
        break;
    case 2:
        // Layer::none stands for "the node's own layer". The resolved layer is stored in
        // touchLayer, so a later writeDef writes that layer and not none.
        if (touchLayer == Layer::none && m_node) setLayer(m_node->layer());
        break;
    case 4:
        // Input comes last, after stage 2 has settled the layer.
        connectInput();
        break;
    default:
        break;
    }
}

void Button::release() {
    // Disconnect before the base teardown, so that no signal reaches a button that is already
    // partly released.
    disconnectInput();
    m_camera = nullptr;
    Component::release();
}

void Button::readDef(const Component::Def* def, bool reinit) {
    // The base gets false so that reinitialisation waits until the fields below are read; the
    // reinit flag is handled once, at the end.
    Component::readDef(def, false);
    // A null def, or one of another type, fails the cast and leaves the current values in place.
    if (const auto* own = dynamic_cast<const Def*>(def)) {
        button = own->button;
        key = own->key;
        pressedEvent = own->pressedEvent;
        releasedEvent = own->releasedEvent;
        rootEvents = own->rootEvents;
        local = own->local;
        setLayer(own->touchLayer);
    }
    if (reinit) onInitStage(nullptr, 1);
}

void Button::writeDef(Component::Def* def) const {
    Component::writeDef(def);
    if (auto* own = dynamic_cast<Def*>(def)) {
        own->button = button;
        own->key = key;
        own->pressedEvent = pressedEvent;
        own->releasedEvent = releasedEvent;
        own->touchLayer = touchLayer;
        own->rootEvents = rootEvents;
        own->local = local;
    }
}

Component::Def* Button::createDef() const {
    // The caller receives a new object filled with the current values and has to dispose of it.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Button::defaultDef() const {
    // Built on the first call and shared by all buttons from then on; callers must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

void Button::setLayer(Layer::Value layer) {
    touchLayer = layer;
    m_camera = PointerWidgets::cameraFor(layer);
}

Camera2D* Button::camera() const { return PointerWidgets::stillLive(m_camera); }

void Button::connectInput() {
    // Keeps a repeated stage 4 from connecting the handlers a second time.
    if (m_connected) return;
    m_connected = true;
    InputSignals::onKeyDown.connect(this, &Button::onKeyDown);
    InputSignals::onKeyUp.connect(this, &Button::onKeyUp);
    InputSignals::onPadButtonPressed.connect(this, &Button::onJoyButtonDown);
    InputSignals::onPadButtonClicked.connect(this, &Button::onJoyButtonClick);
    // The lambdas drop the third argument, so a mouse press counts whatever it carries, and mouse
    // and touch share the same two handlers.
    InputSignals::onMousePressed.connect(this, [this](i32 x, i32 y, u32) { onPointerPressed(x, y); });
    InputSignals::onMouseReleased.connect(this, [this](i32 x, i32 y, u32) { onPointerReleased(x, y); });
    InputSignals::onTouchBegan.connect(this, &Button::onPointerPressed);
    InputSignals::onTouchEnded.connect(this, &Button::onPointerReleased);
    // Touch motion means nothing to a button; it listens like to the rest.
    InputSignals::onTouchMoved.connect(this, [](i32, i32) {});
}

// Mirrors connectInput signal by signal. A signal added there needs its line here too, or it would
// keep a pointer to a button that is gone.
void Button::disconnectInput() {
    if (!m_connected) return;
    m_connected = false;
    InputSignals::onKeyDown.disconnect(this);
    InputSignals::onKeyUp.disconnect(this);
    InputSignals::onPadButtonPressed.disconnect(this);
    InputSignals::onPadButtonClicked.disconnect(this);
    InputSignals::onMousePressed.disconnect(this);
    InputSignals::onMouseReleased.disconnect(this);
    InputSignals::onTouchBegan.disconnect(this);
    InputSignals::onTouchEnded.disconnect(this);
    InputSignals::onTouchMoved.disconnect(this);
}

void Button::onKeyDown(u32 pressed, bool, bool, bool) {
    if (pressed == key && isActive()) sendEvent(pressedEvent);
}

void Button::onKeyUp(u32 released, bool, bool, bool) {
    if (released == key && isActive()) sendEvent(releasedEvent);
}

// The pad number is ignored: the button code counts from whichever pad sends it.
void Button::onJoyButtonDown(u32, u32 pressed) {
    if (pressed == button && isActive()) sendEvent(pressedEvent);
}

// A pad click plays the part that key up plays for the keyboard, hence the released event.
void Button::onJoyButtonClick(u32, u32 clicked) {
    if (clicked == button && isActive()) sendEvent(releasedEvent);
}

void Button::onPointerPressed(i32 x, i32 y) {
    if (!hits(x, y)) return;
    // m_node can be used unchecked here because hits has already returned false for a null node.
    TUL_LOG("> pressed inside %s, sending %s", m_node->fullName().c_str(), pressedEvent.c_str());
    sendEvent(pressedEvent);
}

// No earlier press is required: a pointer pressed elsewhere and let go over the node still sends
// the released event.
void Button::onPointerReleased(i32 x, i32 y) {
    if (!hits(x, y)) return;
    TUL_LOG("> released inside %s, sending %s", m_node->fullName().c_str(), releasedEvent.c_str());
    sendEvent(releasedEvent);
}

bool Button::hits(i32 x, i32 y) const {
    Camera2D* cam = camera();
    if (!isActive() || !cam || !m_node || PointerWidgets::editorHasPointer()) return false;
    // Window pixels go to design space and from there to world space, both through the touch
    // layer's camera.
    V2f p = cam->designToWorld(cam->windowToDesign(V2f(static_cast<f32>(x), static_cast<f32>(y))));
    // The node's own layer decides its space, whichever layer gave the camera.
    if (Layer::isScreenSpace(static_cast<u32>(m_node->layer()))) p = cam->worldToUi(p);
    Rect2f target;
    if (local) {
        // Testing in the node's own space lets the box turn with the node; the world bounds below
        // are an upright rectangle around it. The margin is added after this conversion, so here
        // it counts in local units.
        p = m_node->worldToLocal(p);
        target = m_node->getLocalBounds();
    } else {
        target = m_node->getWorldBounds();
    }
    // With a target from x 0 to 100, a pointer at x = -4 gives a probe from -9 to 1 and hits; at
    // -5 the probe ends at 0 and just touches, which still hits; at -6 it ends at -1 and misses.
    const Rect2f probe{p.x - probeMargin, p.y - probeMargin, p.x + probeMargin, p.y + probeMargin};
    // Closed intervals: touching edges overlap.
    return !(probe.minX > target.maxX || target.minX > probe.maxX || probe.minY > target.maxY ||
             target.minY > probe.maxY);
}

void Button::sendEvent(Symbol name) {
    // An empty name switches that event off without affecting the other.
    if (!m_node || name.empty()) return;
    Node* target = rootEvents ? m_node->root() : m_node;
    if (!target) return;
    // The sender stays the button's node even when the root receives the event, so a listener on
    // the root can tell which button it came from.
    if (Event* event = EventManager::instance().getNodeEvent(target, name.c_str())) event->send(m_node);
}

} // namespace TUL
