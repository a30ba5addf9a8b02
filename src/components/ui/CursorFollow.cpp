/*
 * Moves a node to the pointer every frame and, in a second component, hides the system cursor
 * while active. The pointer handlers of CursorFollow only record the window pixel and send node
 * events; update later turns the stored pixel into a position through the touch layer's camera.
 * Since the pixel is projected anew each frame, the node stays under a resting pointer even when
 * the camera moves. CursorHide has no per-frame work and acts only when its active state is
 * applied.
 */
#include "components/ui/CursorFollow.h"

#include "components/ui/PointerWidgets.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"

namespace TUL {

// Only the following component needs a per-frame phase; the hiding one is registered with none.
TUL_REGISTER_COMPONENT(CursorFollow, UpdatePhase::FrameAnimation)
TUL_REGISTER_COMPONENT(CursorHide, UpdatePhase::None)

void CursorFollow::registerProperties() {
    const PropertyRegistrar<Def> defs{"CursorFollow::Def"};
    defs.field<Layer::Value>(ValueType::Layer, "touchLayer", "", &Def::touchLayer, Layer::none);
    defs.field<f32>(ValueType::F32, "alphaUp", "", &Def::alphaUp, 1.0f);
    defs.field<f32>(ValueType::F32, "alphaDown", "", &Def::alphaDown, 0.7f);

    const PropertyRegistrar<CursorFollow> own{"CursorFollow"};
    // Registered through the setter so that a changed layer also replaces the cached camera.
    own.rw<Layer::Value, &CursorFollow::layer, &CursorFollow::setLayer>(ValueType::Layer, "touchLayer", "",
                                                                          Layer::none);
    own.field<f32>(ValueType::F32, "alphaUp", "", &CursorFollow::alphaUp, 1.0f);
    own.field<f32>(ValueType::F32, "alphaDown", "", &CursorFollow::alphaDown, 0.7f);
}

// Needed when the object dies without release; otherwise the flag is already down and the call
// returns at once.
CursorFollow::~CursorFollow() { disconnectInput(); }

void CursorFollow::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    switch (stage) {
    case 0:
        m_camera = nullptr;
        break;
    case 2:
        // A layer named in the Def is kept; only Layer::none is replaced by the node's layer,
        // which also looks up its camera.
        if (touchLayer == Layer::none && m_node) setLayer(m_node->layer());
        break;
    case 3:
        // One stage after the layer is settled, so handlers start with the layer known.
        connectInput();
        break;
    default:
        break;
    }
}

void CursorFollow::release() {
    disconnectInput();
    m_camera = nullptr;
    Component::release();
}

void CursorFollow::readDef(const Component::Def* def, bool reinit) {
    // False here postpones reinitialisation until this class's own fields have been read.
    Component::readDef(def, false);
    if (const auto* own = dynamic_cast<const Def*>(def)) {
        // The setter, not an assignment, because the camera has to follow the layer.
        setLayer(own->touchLayer);
        alphaUp = own->alphaUp;
        alphaDown = own->alphaDown;
    }
    if (reinit) onInitStage(nullptr, 1);
}

void CursorFollow::writeDef(Component::Def* def) const {
    Component::writeDef(def);
    if (auto* own = dynamic_cast<Def*>(def)) {
        own->touchLayer = touchLayer;
        own->alphaUp = alphaUp;
        own->alphaDown = alphaDown;
    }
}

Component::Def* CursorFollow::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CursorFollow::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void CursorFollow::setLayer(Layer::Value layer) {
    touchLayer = layer;
    m_camera = PointerWidgets::cameraFor(layer);
}

Camera2D* CursorFollow::camera() const { return PointerWidgets::stillLive(m_camera); }

void CursorFollow::connectInput() {
    // Makes a second call harmless; disconnectInput lowers the flag again so that a released
    // component can connect anew.
    if (m_connected) return;
    m_connected = true;
    using namespace InputSignals;
    onMousePressed.connect(this, [this](i32 x, i32 y, u32) { onPointerDown(x, y); });
    onTouchBegan.connect(this, &CursorFollow::onPointerDown);
    onMouseReleased.connect(this, [this](i32 x, i32 y, u32) { onPointerUp(x, y); });
    onTouchEnded.connect(this, &CursorFollow::onPointerUp);
    // Mouse and touch write the same cursor, so the latest signal of either decides where the node
    // goes.
    onMouseMoved.connect(this, &CursorFollow::onPointerMoved);
    onTouchMoved.connect(this, &CursorFollow::onPointerMoved);
}

// Each signal connected above is dropped here; the two lists must stay in step.
void CursorFollow::disconnectInput() {
    if (!m_connected) return;
    m_connected = false;
    using namespace InputSignals;
    onMousePressed.disconnect(this);
    onTouchBegan.disconnect(this);
    onMouseReleased.disconnect(this);
    onTouchEnded.disconnect(this);
    onMouseMoved.disconnect(this);
    onTouchMoved.disconnect(this);
}

void CursorFollow::sendOnNode(const char* name) {
    if (!m_node) return;
    // The sender is this component, whereas a Button passes its node: a listener that casts the
    // sender must know which of the two it serves.
    if (Event* event = EventManager::instance().getNodeEvent(m_node, name)) event->send(this);
}

void CursorFollow::onPointerDown(i32 x, i32 y) {
    if (PointerWidgets::editorHasPointer()) return;
    // Stored before the event goes out, so a listener that reads cursor gets the pixel of this
    // press. A touch may begin far from the last position with no move in between. The node itself
    // follows only at the next update.
    cursor = V2i(x, y);
    sendOnNode("onMouseDown");
}

void CursorFollow::onPointerUp(i32 x, i32 y) {
    if (PointerWidgets::editorHasPointer()) return;
    cursor = V2i(x, y);
    sendOnNode("onMouseUp");
}

// Motion sends no event; it only moves the target for the next update.
void CursorFollow::onPointerMoved(i32 x, i32 y) {
    if (PointerWidgets::editorHasPointer()) return;
    cursor = V2i(x, y);
}

void CursorFollow::update(u32) {
    Camera2D* cam = camera();
    // Without a live camera there is no way to project the pixel, so the node keeps its last
    // position.
    if (!cam || !m_node) return;
    V2f p = cam->designToWorld(cam->windowToDesign(V2f(static_cast<f32>(cursor.x), static_cast<f32>(cursor.y))));
    // The node's own layer picks the space of the position, even when touchLayer supplied a camera
    // of another layer.
    if (Layer::isScreenSpace(static_cast<u32>(m_node->layer()))) p = cam->worldToUi(p);
    m_node->setPosition(p);
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
}

// ---- CursorHide -----------------------------------------------------------------

void CursorHide::registerProperties() {}

void CursorHide::onInitStage(const Component::Def* def, u32 stage) { Component::onInitStage(def, stage); }

void CursorHide::release() { Component::release(); }

// The cursor's visibility follows the argument: activating hides it, deactivating shows it again.
// The base runs first, and its result is handed back unchanged.
u32 CursorHide::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    InputManager::instance().setCursorHidden(active);
    return state;
}

void CursorHide::readDef(const Component::Def* def, bool reinit) {
    Component::readDef(def, false);
    // There are no fields of its own to read, so only the reinitialisation is left to do.
    if (reinit) onInitStage(nullptr, 1);
}

void CursorHide::writeDef(Component::Def* def) const { Component::writeDef(def); }

Component::Def* CursorHide::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CursorHide::defaultDef() const {
    // One shared instance, created on first use and kept for the rest of the run.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
