/*
 * Asks at each update whether the node is in view and sends one event when it comes in and another
 * when it goes out, each after its own delay. m_insideCamera holds the last answer, the due times
 * say when the event of the present side may go out, and the sent flags limit it to one per
 * crossing. Event names become keys in rebind, and sendEvent finds the event by key at each send.
 * The camera is looked up by name in setUseCamera, and liveCamera confirms that it still exists
 * before it is used.
 */
#include "components/logic/CameraTriggered.h"

#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(CameraTriggered, UpdatePhase::FrameInterpolation)

void CameraTriggered::registerProperties() {
    const PropertyRegistrar<Def> defs{"CameraTriggered::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "useCamera", "", &Def::useCamera, Symbol());
    defs.field<f32>(ValueType::F32, "cameraFactor", "", &Def::cameraFactor, 1.0f);
    defs.field<bool>(ValueType::Bool, "checkBoundingBox", "", &Def::checkBoundingBox, false);
    defs.field<Symbol>(ValueType::SymbolName, "onScreenEvent", "", &Def::onScreenEvent, FixedSymbol("enteredCamera"));
    defs.field<Symbol>(ValueType::SymbolName, "offScreenEvent", "", &Def::offScreenEvent, FixedSymbol("leftCamera"));
    defs.field<V2f>(ValueType::Vec2f, "eventDelayTimes", "", &Def::eventDelayTimes, V2f(0.0f, 0.0f));

    using C = CameraTriggered;
    const PropertyRegistrar<C> own{"CameraTriggered"};
    own.rw<Symbol, &C::useCamera, &C::setUseCamera>(ValueType::ObjectName, "useCamera", "", Symbol());
    own.field<f32>(ValueType::F32, "cameraFactor", "", &C::cameraFactor, 1.0f);
    own.field<bool>(ValueType::Bool, "checkBoundingBox", "", &C::checkBoundingBox, false);
    own.rw<Symbol, &C::onScreenEvent, &C::setOnScreenEvent>(ValueType::SymbolName, "onScreenEvent", "",
                                                             FixedSymbol("enteredCamera"));
    own.rw<Symbol, &C::offScreenEvent, &C::setOffScreenEvent>(ValueType::SymbolName, "offScreenEvent", "",
                                                               FixedSymbol("leftCamera"));
    own.field<V2f>(ValueType::Vec2f, "eventDelayTimes", "", &C::eventDelayTimes, V2f(0.0f, 0.0f));
    // Read only, because the flag has to stay in step with the due times and sent flags that
    // update sets along with it.
    own.ro<bool, &C::insideCamera>(ValueType::Bool, "insideCamera");
}

void CameraTriggered::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 0)
        return;
    // Outside, with the off-screen event due at once: a node that starts
    // out of view reports so in its first update.
    m_insideCamera = false;
    m_offScreenDue = 0.0f;
    m_onScreenDue = 0.0f;
    m_onScreenSent = false;
    m_offScreenSent = false;
    // With empty keys, the next rebind does not remove an event that was bound during an earlier
    // use of the component.
    m_onScreenKey = Symbol();
    m_offScreenKey = Symbol();
    m_camera = nullptr;
}

u32 CameraTriggered::applyActive(bool active) {
    // Whoever switches the watcher off hears "seen" once, whatever the view
    // says: level logic waiting for the node to be seen is not left hanging.
    if (!active && isActive())
        sendEvent(m_onScreenKey);
    // The base runs last, so isActive above still gives the old state: switching off a watcher
    // that is already off sends nothing.
    return Component::applyActive(active);
}

void CameraTriggered::setUseCamera(Symbol name) {
    m_useCamera = name;
    // The bare pointer is used in much later updates, which is why liveCamera compares it with the
    // camera map first.
    m_camera = RenderManager::instance().camera(name);
}

void CameraTriggered::rebind(Symbol& key, Symbol& stored, Symbol name) {
    EventManager& events = EventManager::instance();
    if (!key.empty())
        events.removeEvent(key);
    // The name is stored even when no key can be made, so writeDef gives back what was set. While
    // the key is empty, the event is not sent.
    stored = name;
    key = Symbol();
    if (name.empty() || !m_node)
        return;
    // Made now, so that listeners find the record; sends look it up again.
    if (events.getNodeEvent(m_node, name.c_str()))
        key = EventManager::eventKey(m_node, name.c_str());
}

void CameraTriggered::setOnScreenEvent(Symbol name) { rebind(m_onScreenKey, m_onScreenEvent, name); }

void CameraTriggered::setOffScreenEvent(Symbol name) { rebind(m_offScreenKey, m_offScreenEvent, name); }

void CameraTriggered::sendEvent(Symbol key) {
    // An empty key means that the event has no name or that there was no node to bind it to. A key
    // whose event has since been removed finds nothing below, and nothing is sent.
    if (key.empty())
        return;
    if (Event* event = EventManager::instance().findEvent(key))
        event->send(this);
}

const Camera2D* CameraTriggered::liveCamera() {
    if (!m_camera)
        return nullptr;
    // Only addresses are compared; the object behind m_camera is not touched, as it may be
    // destroyed already. Once the camera has left the map the pointer is dropped, and isOnScreen
    // uses the test without a camera until setUseCamera is called again.
    for (const auto& [name, camera] : RenderManager::instance().camerasByNameMap())
        if (camera.get() == m_camera)
            return m_camera;
    m_camera = nullptr;
    return nullptr;
}

bool CameraTriggered::isOnScreen() {
    // Without a node the answer is out of view, so update treats the component as outside.
    if (!m_node)
        return false;
    if (const Camera2D* camera = liveCamera())
        return m_node->isVisibleInScaled(camera, checkBoundingBox, cameraFactor);
    return m_node->isVisibleScaled(checkBoundingBox, cameraFactor);
}

void CameraTriggered::update(u32 /*phase*/) {
    const f32 now = MotionClock::engine().currentTime();
    // A crossing restarts the delay of the new side and drops an unsent event of the old one. With
    // eventDelayTimes (0.5, 2), a node that enters at 10 is due at 10.5; if it leaves at 10.3, the
    // on-screen event is not sent and the off-screen event is due at 12.3.
    if (m_insideCamera) {
        if (!isOnScreen()) {
            m_insideCamera = false;
            m_offScreenSent = false;
            m_offScreenDue = now + eventDelayTimes.y;
        }
    } else if (isOnScreen()) {
        m_insideCamera = true;
        m_onScreenSent = false;
        m_onScreenDue = now + eventDelayTimes.x;
    }
    // Tested after the crossing, so a delay of 0 sends in the same update. A node already in view
    // at its first update goes straight inside, without an off-screen event.
    if (m_insideCamera) {
        if (!m_onScreenSent && now >= m_onScreenDue) {
            m_onScreenSent = true;
            sendEvent(m_onScreenKey);
        }
    } else if (!m_offScreenSent && now >= m_offScreenDue) {
        m_offScreenSent = true;
        sendEvent(m_offScreenKey);
    }
}

void CameraTriggered::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    // The setters are needed here: plain assignment would leave the camera pointer and the event
    // keys of the old names in use.
    setUseCamera(def.useCamera);
    cameraFactor = def.cameraFactor;
    checkBoundingBox = def.checkBoundingBox;
    setOnScreenEvent(def.onScreenEvent);
    setOffScreenEvent(def.offScreenEvent);
    eventDelayTimes = def.eventDelayTimes;
    // Stage 1 does not run the stage 0 reset, so the keys just made and the view state are kept.
    if (reinit)
        onInitStage(nullptr, 1);
}

void CameraTriggered::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.useCamera = m_useCamera;
    def.cameraFactor = cameraFactor;
    def.checkBoundingBox = checkBoundingBox;
    // The names are written, not the keys: a key is built from this very node and would not fit
    // another one.
    def.onScreenEvent = m_onScreenEvent;
    def.offScreenEvent = m_offScreenEvent;
    def.eventDelayTimes = eventDelayTimes;
}

Component::Def* CameraTriggered::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CameraTriggered::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
