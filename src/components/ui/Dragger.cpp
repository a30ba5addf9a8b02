/*
 * Turns the three mouse signals into a drag of the component's node, with no work in an update
 * phase. Init stage 2 settles the touch layer and stage 4 connects the signals; from then on
 * press, move and release run in that order and share the dragging flag, the grab offset and the
 * start position. Pointer pixels are brought into the node's layer through the camera cached by
 * setLayer. Release of the component and its destructor both disconnect, since the signals hold
 * callbacks that capture this.
 */
#include "components/ui/Dragger.h"

#include <cmath>
#include "components/ui/PointerWidgets.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "platform/InputSignal.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Dragger, UpdatePhase::None)

void Dragger::registerProperties() {
    // Both lists carry the same names and defaults, one for the saved def and one for the live
    // component. A new property needs an entry in each, and a line in readDef and writeDef.
    const PropertyRegistrar<Def> defs{"Dragger::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "pressedEvent", "", &Def::pressedEvent, FixedSymbol("pressed"));
    defs.field<Symbol>(ValueType::SymbolName, "releasedEvent", "", &Def::releasedEvent, FixedSymbol("released"));
    defs.field<bool>(ValueType::Bool, "lockX", "", &Def::lockX, false);
    defs.field<bool>(ValueType::Bool, "lockY", "", &Def::lockY, false);
    defs.field<bool>(ValueType::Bool, "snapBack", "", &Def::snapBack, false);
    defs.field<f32>(ValueType::F32, "snapBackOffset", "", &Def::snapBackOffset, 50.0f);
    defs.field<Layer::Value>(ValueType::Layer, "touchLayer", "", &Def::touchLayer, Layer::none);

    const PropertyRegistrar<Dragger> own{"Dragger"};
    own.field<Symbol>(ValueType::SymbolName, "pressedEvent", "", &Dragger::pressedEvent, FixedSymbol("pressed"));
    own.field<Symbol>(ValueType::SymbolName, "releasedEvent", "", &Dragger::releasedEvent, FixedSymbol("released"));
    own.field<bool>(ValueType::Bool, "lockX", "", &Dragger::lockX, false);
    own.field<bool>(ValueType::Bool, "lockY", "", &Dragger::lockY, false);
    own.field<bool>(ValueType::Bool, "snapBack", "", &Dragger::snapBack, false);
    own.field<f32>(ValueType::F32, "snapBackOffset", "", &Dragger::snapBackOffset, 50.0f);
    // Goes through setLayer, because a bare write to touchLayer would leave the camera of the old
    // layer cached.
    own.rw<Layer::Value, &Dragger::layer, &Dragger::setLayer>(ValueType::Layer, "touchLayer", "", Layer::none);
}

Dragger::~Dragger() { disconnectInput(); }

void Dragger::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    switch (stage) {
    case 0:
        m_camera = nullptr;
        dragging = false;
        break;
    case 2:
        // A layer of none means the node's own layer. The resolved value replaces none in
        // touchLayer, so a later writeDef saves the resolved one.
        if (touchLayer == Layer::none && m_node) setLayer(m_node->layer());
        startPosition = V2f(0.0f, 0.0f);
        grabOffset = V2f(0.0f, 0.0f);
        break;
    case 4:
        connectInput();
        break;
    default:
        break;
    }
}

void Dragger::release() {
    // Disconnects first, so no pointer signal can arrive while the rest is torn down.
    disconnectInput();
    m_camera = nullptr;
    dragging = false;
    Component::release();
}

void Dragger::readDef(const Component::Def* def, bool reinit) {
    // The base gets false so that re-initialisation waits until this class's fields are copied
    // too.
    Component::readDef(def, false);
    if (const auto* own = dynamic_cast<const Def*>(def)) {
        pressedEvent = own->pressedEvent;
        releasedEvent = own->releasedEvent;
        lockX = own->lockX;
        lockY = own->lockY;
        snapBack = own->snapBack;
        snapBackOffset = own->snapBackOffset;
        setLayer(own->touchLayer);
    }
    if (reinit) onInitStage(nullptr, 1);
}

void Dragger::writeDef(Component::Def* def) const {
    Component::writeDef(def);
    if (auto* own = dynamic_cast<Def*>(def)) {
        own->pressedEvent = pressedEvent;
        own->releasedEvent = releasedEvent;
        own->lockX = lockX;
        own->lockY = lockY;
        own->snapBack = snapBack;
        own->snapBackOffset = snapBackOffset;
        own->touchLayer = touchLayer;
    }
}

Component::Def* Dragger::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Dragger::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Dragger::setLayer(Layer::Value layer) {
    touchLayer = layer;
    m_camera = PointerWidgets::cameraFor(layer);
}

Camera2D* Dragger::camera() const { return PointerWidgets::stillLive(m_camera); }

void Dragger::connectInput() {
    // The flag keeps connect and disconnect paired: running stage 4 again adds no second set of
    // handlers.
    if (m_connected) return;
    m_connected = true;
    using namespace InputSignals;
    onMousePressed.connect(this, [this](i32 x, i32 y, u32) { onPointerPressed(x, y); });
    onMouseMoved.connect(this, &Dragger::onPointerMoved);
    onMouseReleased.connect(this, [this](i32 x, i32 y, u32) { onPointerReleased(x, y); });
}

void Dragger::disconnectInput() {
    if (!m_connected) return;
    m_connected = false;
    using namespace InputSignals;
    onMousePressed.disconnect(this);
    onMouseMoved.disconnect(this);
    onMouseReleased.disconnect(this);
}

// Needs a node; both callers check m_node first.
V2f Dragger::toLayer(const Camera2D& cam, i32 x, i32 y) const {
    return cam.designToLayer(cam.windowToDesign(V2f(static_cast<f32>(x), static_cast<f32>(y))),
                             static_cast<u32>(m_node->layer()));
}

void Dragger::sendOnNode(Symbol name) {
    if (!m_node || name.empty()) return;
    if (Event* event = EventManager::instance().getNodeEvent(m_node, name.c_str())) event->send(m_node);
}

void Dragger::moveTo(const V2f& position) {
    m_node->setPosition(position);
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
}

// The press counts only inside the node's world bounds, edges included, compared in layer space.
void Dragger::onPointerPressed(i32 x, i32 y) {
    Camera2D* cam = camera();
    if (!isActive() || !cam || !m_node || PointerWidgets::editorHasPointer()) return;
    const V2f p = toLayer(*cam, x, y);
    const Rect2f& b = m_node->getWorldBounds();
    if (p.x < b.minX || p.x > b.maxX || p.y < b.minY || p.y > b.maxY) return;
    TUL_LOG("> dragged inside %s, sending %s", m_node->name().c_str(), pressedEvent.c_str());
    // Sent before the drag begins: a listener still sees isDragging() false, and if it moves the
    // node, the new position becomes the start of the drag.
    sendOnNode(pressedEvent);
    // A listener may have taken the node away.
    if (!m_node) return;
    dragging = true;
    startPosition = m_node->position();
    // With the node at (100, 50) and a press at (110, 45) the offset is (10, -5); a move to (130,
    // 45) then gives (120, 50).
    grabOffset = p - m_node->position();
}

void Dragger::onPointerMoved(i32 x, i32 y) {
    Camera2D* cam = camera();
    // There is no bounds test here, so a fast pointer that leaves the node still carries it.
    if (!isActive() || !cam || !dragging || !m_node || PointerWidgets::editorHasPointer()) return;
    const V2f target = toLayer(*cam, x, y) - grabOffset;
    TUL_LOG("> dragged inside %s, location %f/%f", m_node->name().c_str(), static_cast<double>(target.x),
            static_cast<double>(target.y));
    // Starts from the current position, so a locked axis keeps its present value.
    V2f position = m_node->position();
    if (!lockX) position.x = target.x;
    if (!lockY) position.y = target.y;
    if (!lockX || !lockY) moveTo(position);
}

void Dragger::onPointerReleased(i32, i32) {
    if (!isActive() || !dragging || !m_node || PointerWidgets::editorHasPointer()) return;
    dragging = false;
    TUL_LOG("> released %s", m_node->name().c_str());
    // Without snap back the node stays where it was dropped and no released event is sent.
    if (!snapBack) return;
    const V2f now = m_node->position();
    // With lockY, a start x of 100 and a threshold of 50, ending at 151 sends the event and leaves
    // the node there, while ending at 150 returns it. With neither axis locked the node returns
    // from any distance.
    if (lockY && std::fabs(now.x - startPosition.x) > snapBackOffset) {
        sendOnNode(releasedEvent);
        return;
    }
    if (lockX && std::fabs(now.y - startPosition.y) > snapBackOffset) {
        sendOnNode(releasedEvent);
        return;
    }
    moveTo(startPosition);
}

} // namespace TUL
