/*
 * Keeps an indicator node at the edge of the camera's view, turned towards this component's node
 * while that is out of sight. The camera events switch the component on and off through
 * applyActive, as long as m_indicating allows it; switching off hides the indicator, and the
 * update shows and places it. Stage 2 has to find the CameraTriggered before stage 3 resolves the
 * indicator, because its child nodes are looked up only when both exist. The burn and freeze
 * events choose what the fire child shows.
 */
#include "Kestrane/gameplay/IndicatePosition.h"

#include <cmath>
#include "components/logic/CameraTriggered.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/LocalizedLabel.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(IndicatePosition, UpdatePhase::FrameAnimation)

namespace {

f32 indicatePositionCross(V2f a, V2f b) { return a.x * b.y - a.y * b.x; }

// The point where the segment from c to o meets the edge from a to b, both
// ends included; parallel segments never meet.
bool segmentHit(V2f c, V2f o, V2f a, V2f b, V2f& hit) {
    // Solves c + t * d = a + s * e with cross products; both t and s must lie in 0..1 for the
    // point to be on both segments. From c (10, 0) to o (0, 0) against the edge (4, -3) to (4, 3),
    // t is -36 / -60 = 0.6 and s is 0.5, so the hit is (4, 0). On false, hit is left untouched.
    const V2f d(o.x - c.x, o.y - c.y);
    const V2f e(b.x - a.x, b.y - a.y);
    const f32 denominator = indicatePositionCross(d, e);
    if (denominator == 0.0f) return false;
    const V2f ac(a.x - c.x, a.y - c.y);
    const f32 t = indicatePositionCross(ac, e) / denominator;
    const f32 s = indicatePositionCross(ac, d) / denominator;
    if (t < 0.0f || t > 1.0f || s < 0.0f || s > 1.0f) return false;
    hit = V2f(c.x + t * d.x, c.y + t * d.y);
    return true;
}

// Has to follow each change of rotation or position made in the update, so that the node's
// transform is worked out again.
void indicatePositionMarkMoved(Node* node) {
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

// Accepts null and leaves a node alone that is already in the wanted state, so showIndicator can
// be called repeatedly without switching nodes again.
void setNodeActive(Node* node, bool active) {
    if (node && node->isActive() != active) node->setActive(active);
}

} // namespace

void IndicatePosition::registerProperties() {
    const PropertyRegistrar<Def> defs{"IndicatePosition::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "indicatorNodeName", "", &Def::indicatorNodeName, Symbol());
    defs.field<f32>(ValueType::F32, "screenMargin", "step=0.3 min=0 max=500", &Def::screenMargin, 3.0f);
    defs.field<f32>(ValueType::F32, "cntdwnDistance", "step=1 min=0 max=500", &Def::cntdwnDistance, 40.0f);
    defs.field<bool>(ValueType::Bool, "useCountdown", "", &Def::useCountdown, true);

    const PropertyRegistrar<IndicatePosition> own{"IndicatePosition"};
    // Registered with a setter, unlike the plain fields, because a new name also has to find the
    // node and its children.
    own.rw<Symbol, &IndicatePosition::indicatorNodeName, &IndicatePosition::setIndicatorNode>(
        ValueType::ObjectName, "indicatorNodeName", "", Symbol());
    own.field<f32>(ValueType::F32, "screenMargin", "step=0.3 min=0 max=500", &IndicatePosition::screenMargin, 3.0f);
    own.field<f32>(ValueType::F32, "cntdwnDistance", "step=1 min=0 max=500", &IndicatePosition::cntdwnDistance,
                   40.0f);
    own.field<bool>(ValueType::Bool, "useCountdown", "", &IndicatePosition::useCountdown, true);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new WoProperty<IndicatePosition, std::string, &IndicatePosition::setCountdownText>(
        ValueType::String, "IndicatePosition", "countdownText", "", false));
    own.ro<bool, &IndicatePosition::indicating>(ValueType::Bool, "indicating");
    pm.registerProperty(
        new CallbackProperty<IndicatePosition, &IndicatePosition::indicate>("IndicatePosition", "indicate", ""));
    pm.registerProperty(new CallbackProperty<IndicatePosition, &IndicatePosition::stopIndicating>(
        "IndicatePosition", "stopIndicating", ""));
}

void IndicatePosition::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_cameraTriggered = PoolHandle();
        m_indicator = PoolHandle();
        m_content = PoolHandle();
        m_outsideCountdown = PoolHandle();
        m_fire = PoolHandle();
        m_burning = false;
        m_frozen = false;
        // Indicating is on from the start; indicate() is needed only after stopIndicating().
        m_indicating = true;
        m_reportedNoWatcher = false;
        m_reportedNoCamera = false;
        return;
    }
    if (!m_node) return;
    if (stage == 2) {
        const CameraTriggered* watcher = m_node->getComponent<CameraTriggered>();
        m_cameraTriggered = watcher ? watcher->handle() : PoolHandle();
        EventManager& events = EventManager::instance();
        // Joins one event of the node unless this component already listens to it, so a repeated
        // stage 2 adds nothing. The handlers capture nothing and get the component back as their
        // first argument.
        auto join = [&](const char* name, EventHandler handler) {
            Event* event = events.getNodeEvent(m_node, name);
            if (!event || event->isConnected(this)) return;
            event->connect(this, handler);
            events.addListener(this, event);
        };
        // The watcher may use its own event names; the standard two are taken only when there is
        // no watcher. A name the watcher leaves empty is not joined.
        const Symbol entered = watcher ? watcher->onScreenEvent() : Symbol(FixedSymbol("enteredCamera"));
        const Symbol left = watcher ? watcher->offScreenEvent() : Symbol(FixedSymbol("leftCamera"));
        if (!entered.empty())
            join(entered.c_str(), [](void* self, void*) { static_cast<IndicatePosition*>(self)->onEnteredCamera(); });
        if (!left.empty())
            join(left.c_str(), [](void* self, void*) { static_cast<IndicatePosition*>(self)->onLeftCamera(); });
        join("enterBurn", [](void* self, void*) { static_cast<IndicatePosition*>(self)->setBurning(true); });
        join("exitBurn", [](void* self, void*) { static_cast<IndicatePosition*>(self)->setBurning(false); });
        join("freeze", [](void* self, void*) { static_cast<IndicatePosition*>(self)->setFrozen(true); });
        join("unfreeze", [](void* self, void*) { static_cast<IndicatePosition*>(self)->setFrozen(false); });
        // A respawn ends both states, since no "exitBurn" or "unfreeze" need have come before it.
        join("onIndicatingRespawn", [](void* self, void*) {
            auto* me = static_cast<IndicatePosition*>(self);
            me->setFrozen(false);
            me->setBurning(false);
        });
        return;
    }
    if (stage == 3) {
        // The name may have been read before the watcher was known, in which case the children
        // were not looked up; this call completes that. Without an indicator node the component is
        // switched off.
        setIndicatorNode(m_indicatorNodeName);
        if (!indicator()) applyActive(false);
    }
}

void IndicatePosition::release() { Component::release(); }

CameraTriggered* IndicatePosition::cameraTriggered() const {
    if (m_cameraTriggered.isNull() || !CameraTriggered::pool()) return nullptr;
    CameraTriggered* watcher = CameraTriggered::pool()->get(m_cameraTriggered);
    // A watcher in state 0 counts as none, so callers need to test only for null.
    return watcher && watcher->state() != 0 ? watcher : nullptr;
}

Node* IndicatePosition::indicator() const { return Node::get(m_indicator); }
Node* IndicatePosition::content() const { return Node::get(m_content); }
Node* IndicatePosition::outsideCountdown() const { return Node::get(m_outsideCountdown); }
Node* IndicatePosition::fire() const { return Node::get(m_fire); }

bool IndicatePosition::insideCamera() {
    if (CameraTriggered* watcher = cameraTriggered()) return watcher->insideCamera();
    // The error is logged once and not per call; the flag is reset in stage 0. Returning false
    // makes the indicator show rather than stay hidden.
    if (!m_reportedNoWatcher) {
        m_reportedNoWatcher = true;
        TUL_LOG_ERROR("IndicatePosition on %s: no CameraTriggered; the node counts as out of view",
                      m_node ? m_node->name().c_str() : "?");
    }
    return false;
}

void IndicatePosition::onEnteredCamera() {
    // After stopIndicating() the camera events change nothing, so the indicator stays off until
    // indicate() is called.
    if (m_indicating) applyActive(false);
}

void IndicatePosition::onLeftCamera() {
    if (m_indicating) applyActive(true);
}

void IndicatePosition::indicate() {
    m_indicating = true;
    // Goes active only if the node is out of view now; otherwise "leftCamera" or the watcher's own
    // event does it later.
    applyActive(!insideCamera());
}

void IndicatePosition::stopIndicating() {
    m_indicating = false;
    applyActive(false);
}

u32 IndicatePosition::applyActive(bool active) {
    if (!active) {
        // Switching off also hides the indicator nodes. Switching on needs a live indicator and
        // does not show it yet: the update does so when it finds the node inactive. The result is
        // the state actually reached, which may differ from the request.
        Component::applyActive(false);
        showIndicator(false);
        return state();
    }
    if (indicator()) Component::applyActive(true);
    return state();
}

void IndicatePosition::setIndicatorNode(Symbol name) {
    // The name is kept even when no such node is found, so writeDef still writes it and stage 3
    // can look again.
    m_indicatorNodeName = name;
    Node* node = name.empty() ? nullptr : Node::find(name);
    m_indicator = node ? node->handle() : PoolHandle();
    // A call before stage 2 has found the watcher ends here, with only the indicator itself
    // recorded.
    if (!node || !cameraTriggered()) return;
    auto handleOf = [](Node* n) { return n ? n->handle() : PoolHandle(); };
    m_content = handleOf(node->findChild(Symbol("content"), false));
    m_outsideCountdown = handleOf(node->findChild(Symbol("outsideCountdown"), true));
    m_fire = handleOf(node->findChild(Symbol("fire"), true));
    showIndicator(!insideCamera());
}

void IndicatePosition::setCountdownText(const std::string& text) {
    Node* countdown = outsideCountdown();
    if (!countdown) return;
    if (auto* label = countdown->getComponent<LocalizedLabel>()) label->setText(text);
}

void IndicatePosition::showIndicator(bool show) {
    Node* node = indicator();
    if (!node) return;
    setNodeActive(node, show);
    setNodeActive(content(), show);
    // The countdown and the fire follow the indicator but have conditions of their own:
    // useCountdown for the first, a burning or frozen state for the second.
    setNodeActive(outsideCountdown(), show && useCountdown);
    setNodeActive(fire(), show && (m_burning || m_frozen));
}

void IndicatePosition::setMarker(bool on, bool& flag, bool& other, u32 first, u32 second) {
    Node* marker = fire();
    // While the component is inactive the marker stays hidden, but the flag is still stored below,
    // and showIndicator uses it when the indicator appears.
    if (marker && m_indicating) setNodeActive(marker, on && isActive());
    if (marker && on) {
        // Burning and frozen share one marker, so turning one on clears the other. Without a
        // marker node the flag ends up false even when on is true.
        flag = true;
        other = false;
        if (Component* sprite = marker->findComponent(static_cast<u16>(SpriteRenderer::s_componentType.id), true,
                                                      Symbol(), true, false)) {
            auto* renderer = static_cast<SpriteRendererBase*>(sprite);
            renderer->setFrame(first);
            renderer->setFrame(second);
        }
        return;
    }
    flag = false;
}

// Burning uses frames 0 and 1 of the marker, frozen 2 and 3; the order of the two flags tells
// setMarker which one to set and which to clear.
void IndicatePosition::setBurning(bool on) { setMarker(on, m_burning, m_frozen, 0, 1); }

void IndicatePosition::setFrozen(bool on) { setMarker(on, m_frozen, m_burning, 2, 3); }

const Camera2D* IndicatePosition::viewCamera() {
    const Camera2D* camera = nullptr;
    // The watcher's camera comes first, as it decides whether the node is in view. The camera of
    // the indicator's layer is used only when the watcher is missing or has none.
    if (CameraTriggered* watcher = cameraTriggered()) camera = watcher->camera();
    if (!camera)
        if (Node* node = indicator())
            camera = RenderManager::instance().cameraForLayer(static_cast<i32>(node->layer()));
    return camera;
}

void IndicatePosition::update(u32) {
    Node* node = indicator();
    if (!m_indicating || !node || !m_node) return;
    // Shown before the tests below, which may hide it again in the same call.
    if (!node->isActive()) showIndicator(true);
    const Camera2D* camera = viewCamera();
    if (!camera) {
        // A level without the camera: nothing to place the indicator on.
        if (!m_reportedNoCamera) {
            m_reportedNoCamera = true;
            TUL_LOG_ERROR("IndicatePosition on %s: no camera shows the indicator; it stays hidden",
                          m_node->name().c_str());
        }
        showIndicator(false);
        return;
    }
    const V4f& frame = camera->viewBounds;
    // The bounds hold left, bottom, right and top in x, y, z and w. The margin moves each side
    // inwards: bounds of -20 to 20 with a margin of 3 give -17 to 17.
    const f32 left = frame.x + screenMargin;
    const f32 bottom = frame.y + screenMargin;
    const f32 right = frame.z - screenMargin;
    const f32 top = frame.w - screenMargin;
    const V2f c = m_node->worldPosition();
    const V2f o = camera->position;
    const V2f edges[4][2] = {{V2f(left, top), V2f(right, top)},
                             {V2f(right, top), V2f(right, bottom)},
                             {V2f(left, bottom), V2f(right, bottom)},
                             {V2f(left, bottom), V2f(left, top)}};
    V2f hit(0.0f, 0.0f);
    bool found = false;
    // The first edge hit is enough. At a corner two edges give the same point, so their order does
    // not matter.
    for (const auto& edge : edges)
        if (segmentHit(c, o, edge[0], edge[1], hit)) {
            found = true;
            break;
        }
    // With no crossing the node lies inside the reduced frame and needs no indicator.
    if (!found) {
        showIndicator(false);
        return;
    }
    V2f v(c.x - o.x, c.y - o.y);
    const f32 length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length != 0.0f) v = V2f(v.x / length, v.y / length);
    // Zero means straight up. A node to the right, v = (1, 0), gives -90 degrees and one to the
    // left 90 degrees, in radians.
    const f32 angle = std::atan2(-v.x, v.y);
    node->setRotation(angle);
    indicatePositionMarkMoved(node);
    // The hit is in world coordinates, while the indicator is placed in design coordinates.
    node->setPosition(camera->worldToDesign(hit));
    indicatePositionMarkMoved(node);
    if (Node* upright = content()) {
        // The opposite rotation cancels that of the parent, so the content stays upright while the
        // indicator turns around it.
        upright->setRotation(-angle);
        indicatePositionMarkMoved(upright);
    }
}

void IndicatePosition::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Goes through the setter so that the node is looked up as well, not just its name stored.
    setIndicatorNode(own->indicatorNodeName);
    screenMargin = own->screenMargin;
    cntdwnDistance = own->cntdwnDistance;
    useCountdown = own->useCountdown;
    // Stage 1 matches no branch of onInitStage here, so the burning, frozen and indicating flags
    // survive a new definition.
    if (reinit) onInitStage(nullptr, 1);
}

void IndicatePosition::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->indicatorNodeName = m_indicatorNodeName;
    own->screenMargin = screenMargin;
    own->cntdwnDistance = cntdwnDistance;
    own->useCountdown = useCountdown;
}

Component::Def* IndicatePosition::createDef() const {
    // Filled with the current values and handed to the caller, who owns it.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* IndicatePosition::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
