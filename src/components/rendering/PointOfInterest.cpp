/*
 * Steers the game camera towards this node while a visitor is inside the area of a Trigger on the
 * same node. Entering records the visitor and makes the camera track the node; each interpolation
 * update then derives the node's tracking weight from the visitor's distance to the area's centre,
 * and leaving sets it back to zero. With fullControl, the weights of the other tracked nodes are
 * saved on entry, lowered as the visitor nears the centre and restored on exit. A separate scale,
 * driven by the minimize, maximize and playerDied events, shrinks or restores the whole effect.
 * The area's radius and centre come from the trigger's fixtures and are worked out again when
 * these report a change.
 */
#include "components/rendering/PointOfInterest.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/Trigger.h"
#include "components/motion/Path.h"
#include "core/EditorView.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PointOfInterest, UpdatePhase::FrameInterpolation | UpdatePhase::FrameRender)

namespace {
const V2f pointSpeedRange(10.0f, 50.0f);

// Registers the fields that have the same names in the def and in the component, so one template
// serves both and their ranges and defaults can't drift apart. A field added here must exist in
// both classes. The trigger is left out because the component needs a setter for it.
template <class C> void registerShared(const char* owner) {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<C, f32>(ValueType::F32, owner, "fullWeightFactor", "step=0.05 min=0 max=1",
                                             true, &C::fullWeightFactor, 0.15f));
    pm.registerProperty(new Property<C, f32>(ValueType::F32, owner, "weight", "step=0.1 min=0 max=100000", true,
                                             &C::weight, 1.0f));
    pm.registerProperty(new Property<C, f32>(ValueType::F32, owner, "fallOff", "step=0.1 min=0 max=1000", true,
                                             &C::fallOff, 1.0f));
    pm.registerProperty(
        new Property<C, V2f>(ValueType::Vec2f, owner, "zoomRange", "", true, &C::zoomRange, V2f(0.0f, 0.0f)));
    pm.registerProperty(new Property<C, bool>(ValueType::Bool, owner, "keepInView", "", true, &C::keepInView, false));
    pm.registerProperty(
        new Property<C, bool>(ValueType::Bool, owner, "fullControl", "", true, &C::fullControl, false));
    pm.registerProperty(new Property<C, bool>(ValueType::Bool, owner, "visible", "", true, &C::visible, true));
    pm.registerProperty(new Property<C, f32>(ValueType::F32, owner, "scaleDuration", "step=0.05 min=0.1 max=10", true,
                                             &C::scaleDuration, 1.0f));
    pm.registerProperty(new Property<C, f32>(ValueType::F32, owner, "initialScale", "step=0.05 min=0 max=1", true,
                                             &C::initialScale, 1.0f));
}
} // namespace

void PointOfInterest::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    registerShared<Def>("PointOfInterest::Def");
    pm.registerProperty(new Property<Def, Symbol>(ValueType::SymbolName, "PointOfInterest::Def", "trigger", "", true,
                                                  &Def::trigger, Symbol()));
    const char* c = "PointOfInterest";
    registerShared<PointOfInterest>(c);
    // Written through setTrigger rather than straight into the field, because a new name also
    // needs subscriptions to differently named events.
    pm.registerProperty(new RwProperty<PointOfInterest, Symbol, &PointOfInterest::trigger, &PointOfInterest::setTrigger>(
        ValueType::SymbolName, c, "trigger", "", true, Symbol()));
    pm.registerProperty(new RoProperty<PointOfInterest, bool, &PointOfInterest::isInteresting>(
        ValueType::Bool, c, "isInteresting", " readonly=true ", false));
}

// ---- Lifecycle ---------------------------------------------------------------------

void PointOfInterest::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_visitor = PoolHandle();
        m_radius = 0.0f;
        m_areaNode = PoolHandle();
        m_areaPath = PoolHandle();
        minimizing = maximizing = false;
        m_savedTracking.clear();
    } else if (stage == 1) {
        m_scale = initialScale;
    } else if (stage == 3) {
        if (!camera())
            EditorView::current().notifyComponent(1, "no camera camera1: the point of interest steers nothing.",
                                                   this);
        updateArea();
        subscribeTrigger();
        subscribe("fixtureUpdated", [](void* self, void* data) { static_cast<PointOfInterest*>(self)->onFixtureUpdated(data); });
        subscribe("minimize", [](void* self, void* data) { static_cast<PointOfInterest*>(self)->onMinimize(data); });
        subscribe("maximize", [](void* self, void* data) { static_cast<PointOfInterest*>(self)->onMaximize(data); });
        EventManager& events = EventManager::instance();
        if (Event* died = events.getEvent(FixedSymbol("playerDied"))) {
            // playerDied comes from the global event manager, unlike the node events above. The
            // test keeps the handler from being connected twice if this stage runs again.
            if (!died->isConnected(this)) died->connect<PointOfInterest, &PointOfInterest::onPlayerDied>(this);
            events.addListener(this, died);
        }
    }
}

void PointOfInterest::release() {
    m_savedTracking.clear();
    m_visitor = PoolHandle();
    Component::release();
}

// Switches the matching Trigger together with this component, so that an inactive point doesn't
// leave its trigger active. Before stage 3 the trigger is left alone. The result is that of the
// base class; the trigger's own result is dropped.
u32 PointOfInterest::applyActive(bool active) {
    if (initStage() >= 3 && m_node) {
        Component* found = m_node->findComponent(static_cast<u16>(Trigger::s_componentType.id), true, m_trigger,
                                                 false, false);
        if (found) found->applyActive(active);
    }
    return Component::applyActive(active);
}

void PointOfInterest::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // Passes false so that the base class doesn't reinitialise before the fields below are copied.
    // The stage 1 call at the end then starts the scale from the new initialScale; without reinit
    // the current scale carries on.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    fullWeightFactor = own->fullWeightFactor;
    weight = own->weight;
    fallOff = own->fallOff;
    zoomRange = own->zoomRange;
    keepInView = own->keepInView;
    fullControl = own->fullControl;
    visible = own->visible;
    scaleDuration = own->scaleDuration;
    initialScale = own->initialScale;
    setTrigger(own->trigger);
    if (reinit) onInitStage(nullptr, 1);
}

void PointOfInterest::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->fullWeightFactor = fullWeightFactor;
    own->weight = weight;
    own->fallOff = fallOff;
    own->zoomRange = zoomRange;
    own->keepInView = keepInView;
    own->fullControl = fullControl;
    own->visible = visible;
    own->scaleDuration = scaleDuration;
    own->initialScale = initialScale;
    own->trigger = m_trigger;
}

Component::Def* PointOfInterest::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PointOfInterest::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Events ------------------------------------------------------------------------

void PointOfInterest::subscribe(const char* eventName, void (*handler)(void*, void*)) {
    joinNodeEvent(this, m_node, eventName, handler);
}

void PointOfInterest::setTrigger(Symbol name) {
    m_trigger = name;
    subscribeTrigger();
}

// An unnamed trigger is heard through plain "onEnter" and "onExit". With the name "door" the
// events become "door_onEnter" and "door_onExit", so several triggers on one node can be told
// apart.
void PointOfInterest::subscribeTrigger() {
    std::string enter = "onEnter";
    std::string exit = "onExit";
    if (!m_trigger.empty()) {
        // Names keep at most 511 characters, as the event keys do.
        enter = (std::string(m_trigger.c_str()) + "_onEnter").substr(0, 511);
        exit = (std::string(m_trigger.c_str()) + "_onExit").substr(0, 511);
    }
    subscribe(enter.c_str(), [](void* self, void* data) { static_cast<PointOfInterest*>(self)->onEnter(data); });
    subscribe(exit.c_str(), [](void* self, void* data) { static_cast<PointOfInterest*>(self)->onExit(data); });
}

void PointOfInterest::onFixtureUpdated(void*) { updateArea(); }

// The two flags exclude each other: each handler sets one and clears the other, so the latest
// event decides the direction. A flag stays set after the scale reaches its limit, where update
// has nothing more to do.
void PointOfInterest::onMinimize(void*) {
    minimizing = true;
    maximizing = false;
}

void PointOfInterest::onMaximize(void*) {
    maximizing = true;
    minimizing = false;
}

// Shrinks the effect like onMinimize, but at a fixed pace: going from scale 1 to 0 takes 1.5 units
// of scaled time. This overwrites the configured scaleDuration, so later scaling uses the new
// value too.
void PointOfInterest::onPlayerDied(void*) {
    scaleDuration = 1.5f;
    minimizing = true;
    maximizing = false;
}

// ---- Camera --------------------------------------------------------------------------

Camera2D* PointOfInterest::camera() const { return RenderManager::instance().gameCamera(); }

Node* PointOfInterest::visitor() const { return Node::get(m_visitor); }

// Takes a handle because saved entries can outlive their nodes; one whose node is gone is skipped.
void PointOfInterest::setEntryWeight(Camera2D* cam, PoolHandle node, f32 value) {
    Node* live = Node::get(node);
    if (!live) return;
    cam->fadeTrackedWeight(cam->findTrackedNode(live), value, 0.0f);
}

// The visitor is recorded before the camera is checked, so it is known even when there is no
// camera to steer. The weights are copied after trackNode, so the copy can contain this node's own
// entry; update and onExit both skip it by its handle.
void PointOfInterest::onEnter(void* enteringNode) {
    Node* entering = static_cast<Node*>(enteringNode);
    m_visitor = entering ? entering->handle() : PoolHandle();
    Camera2D* cam = camera();
    if (!cam || !m_node) return;
    cam->trackNode(m_node, zoomRange, pointSpeedRange, 0.0f, 0.0f, 0.0f, keepInView ? 1.0f : 0.0f);
    if (!fullControl) return;
    m_savedTracking.clear();
    for (const auto& [handle, entry] : cam->trackedNodes) m_savedTracking.push_back({entry->node, entry->weight});
}

// Runs for the exit event and also from update when the visitor has been destroyed, so it doesn't
// rely on its argument. Clearing the visitor stops the weight updates, and this happens even
// without a camera.
void PointOfInterest::onExit(void*) {
    Camera2D* cam = camera();
    if (cam && m_node) {
        cam->fadeTrackedWeight(cam->findTrackedNode(m_node), 0.0f, 0.0f);
        if (fullControl)
            for (const SavedEntry& saved : m_savedTracking)
                if (saved.node != m_node->handle()) setEntryWeight(cam, saved.node, saved.weight);
    }
    m_visitor = PoolHandle();
}

// ---- Area ----------------------------------------------------------------------------

void PointOfInterest::updateArea() {
    m_radius = 0.0f;
    if (!m_node) return;
    auto* trigger = static_cast<Trigger*>(
        m_node->findComponent(static_cast<u16>(Trigger::s_componentType.id), true, m_trigger, false, false));
    if (!trigger) return;
    for (Box2dFixture* fixture : trigger->fixtures()) {
        const f32 half = 0.5f * fixture->shapeSize().x;
        if (!(half > m_radius)) continue;
        Node* pathNode = fixture->pathNode.empty() ? m_node : m_node->findChild(fixture->pathNode, false);
        if (!pathNode) continue;
        // Set only after the path's node has been found, so a wide fixture with an unresolved node
        // doesn't shut out a narrower one that follows.
        m_radius = half;
        const Path* path = pathNode->getComponent<Path>();
        m_areaPath = path ? path->handle() : PoolHandle();
        const V2f centre = path ? path->center() : V2f(0.0f, 0.0f);
        // The area node is remembered when it is a child away from the origin or when the path's
        // centre is off the origin. Otherwise the handle is null and areaCenter falls back to this
        // node's position.
        if (pathNode != m_node && pathNode->position() != V2f(0.0f, 0.0f))
            m_areaNode = pathNode->handle();
        else
            m_areaNode = centre == V2f(0.0f, 0.0f) ? PoolHandle() : pathNode->handle();
    }
}

// Reads positions and the path's centre afresh on each call, so the area follows a moving node or
// an edited path. For a child node the offset is in this node's local space and has to go through
// localToWorld; otherwise the centre is simply added to the node's position.
V2f PointOfInterest::areaCenter() {
    if (!m_node) return V2f(0.0f, 0.0f);
    const Path* path = Actions::liveComponent<Path>(m_areaPath);
    const V2f centre = path ? path->center() : V2f(0.0f, 0.0f);
    Node* areaNode = Node::get(m_areaNode);
    if (areaNode && areaNode != m_node) return m_node->localToWorld(areaNode->position() + centre);
    return m_node->position() + centre;
}

// ---- Update ----------------------------------------------------------------------------

void PointOfInterest::update(u32 phase) {
    if (phase != UpdatePhase::FrameInterpolation) return;
    const f32 dt = static_cast<f32>(Camera2D::engine().scaledDelta());
    // The step is the share of scaleDuration that has passed: with a duration of 2 and a delta of
    // 0.5 the scale moves by 0.25. A step can overshoot, so the clamp below brings it back into 0
    // to 1. This runs before the visitor check, so the scale also moves while nobody is inside.
    if (minimizing && m_scale > 0.0f) m_scale -= dt / scaleDuration;
    if (maximizing && m_scale < 1.0f) m_scale += dt / scaleDuration;
    m_scale = std::clamp(m_scale, 0.0f, 1.0f);

    // A null handle means nobody is inside. A handle that is set but finds no node means the
    // visitor was destroyed, which is handled separately below.
    if (m_visitor.isNull()) return;
    Node* guest = visitor();
    if (!guest) {
        // Destroyed inside the area: as good as gone out of it.
        onExit(nullptr);
        return;
    }
    Camera2D* cam = camera();
    if (!cam || !m_node) return;

    const f32 d = glm::length(guest->position() - areaCenter());
    const f32 r = m_radius;
    const f32 k = fullWeightFactor;
    // Rises from 0 at the rim to 1 at r * k and stays there further in. With r = 10 and k = 0.15,
    // full weight starts at 1.5, and a distance of 5.75 gives -4.25 / -8.5 = 0.5. The comparison
    // avoids dividing by zero when the radius is 0 or k is 1.
    const f32 f = r == r * k ? 1.0f : std::clamp((d - r) / (r * k - r), 0.0f, 1.0f);
    cam->fadeTrackedWeight(cam->findTrackedNode(m_node), std::pow(f, fallOff) * weight * m_scale, 0.0f);

    if (!fullControl) return;
    const f32 s = m_scale;
    for (const SavedEntry& saved : m_savedTracking) {
        if (saved.node == m_node->handle()) continue;
        // The opposite ramp: 0 near the centre, so other nodes lose their pull, and 1 from r * s
        // outwards. With r = 10, k = 0.15 and s = 1, a distance of 5.75 gives 0.5; at s = 0.5 the
        // outer limit is 5 and the same distance gives 1. A scale of 0 makes both limits equal,
        // and the comparison then yields 1.
        const f32 g = r * s == r * k * s ? 1.0f : std::clamp((d - r * k * s) / (r * s - r * k * s), 0.0f, 1.0f);
        setEntryWeight(cam, saved.node, std::pow(g * saved.weight, fallOff));
    }
}

} // namespace TUL
