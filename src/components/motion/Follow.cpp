/*
 * Moves the node to where its target is, once per accepted update. setTarget turns a path, or a
 * relation such as parent or root, into a node handle; update then reads only that handle and does
 * not search by name. Names set before init stage 3 are just stored, and stage 3 passes them
 * through the same setters again to resolve and connect them. Start and stop events work by
 * switching the component's activation, and a "spawned" event can replace the target with the
 * spawner.
 */
#include "components/motion/Follow.h"

#include <string>

#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "components/motion/MotionSupport.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

// Registered for both phases because updateTicked can change at run time; update itself turns away
// the phase it does not want.
TUL_REGISTER_COMPONENT(Follow, UpdatePhase::FixedLogic | UpdatePhase::FrameAnimation)

namespace {
// Nodes on these two layers are placed in UI coordinates, so update converts the target's world
// position for them.
constexpr Layer::Value layerUi1 = 50;
constexpr Layer::Value layerUi2 = 51;
} // namespace

void Follow::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    const char* d = "Follow::Def";
    pm.registerProperty(new Property<Def, Symbol>(ValueType::ObjectName, d, "target", "", true, &Def::target, Symbol()));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, d, "fixedDistance", "", true, &Def::fixedDistance, false));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, d, "trackParent", "", true, &Def::trackParent, false));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, d, "trackRoot", "", true, &Def::trackRoot, false));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, d, "trackSpawner", "", true, &Def::trackSpawner, false));
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, d, "offset", "", true, &Def::offset, V2f(0.0f)));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, d, "inertia", "step=0.25 min=0 max=30", true, &Def::inertia, 0.0f));
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::SymbolName, d, "startEventName", "", true, &Def::startEventName, Symbol()));
    pm.registerProperty(
        new Property<Def, Symbol>(ValueType::SymbolName, d, "stopEventName", "", true, &Def::stopEventName, Symbol()));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, d, "updateTicked", "", true, &Def::updateTicked, false));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, d, "applyTransformation", "", true, &Def::applyTransformation, false));

    const char* f = "Follow";
    // The target and the two event names go through setters, since a change has to resolve or
    // connect something. The track flags are plain fields that setTarget reads, so changing one
    // takes effect the next time the target is set.
    pm.registerProperty(
        new RwProperty<Follow, Symbol, &Follow::target, &Follow::setTarget>(ValueType::ObjectName, f, "target", "", true, Symbol()));
    pm.registerProperty(
        new Property<Follow, bool>(ValueType::Bool, f, "fixedDistance", "", true, &Follow::fixedDistance, false));
    pm.registerProperty(new Property<Follow, bool>(ValueType::Bool, f, "trackParent", "", true, &Follow::trackParent, false));
    pm.registerProperty(new Property<Follow, bool>(ValueType::Bool, f, "trackRoot", "", true, &Follow::trackRoot, false));
    pm.registerProperty(
        new Property<Follow, bool>(ValueType::Bool, f, "trackSpawner", "", true, &Follow::trackSpawner, false));
    pm.registerProperty(new Property<Follow, V2f>(ValueType::Vec2f, f, "offset", "", true, &Follow::offset, V2f(0.0f)));
    pm.registerProperty(new Property<Follow, f32>(ValueType::F32, f, "inertia", "step=0.25 min=0 max=30", true,
                                                  &Follow::inertia, 0.0f));
    pm.registerProperty(new RwProperty<Follow, Symbol, &Follow::startEventName, &Follow::setStartEventName>(
        ValueType::SymbolName, f, "startEventName", "", true, Symbol()));
    pm.registerProperty(new RwProperty<Follow, Symbol, &Follow::stopEventName, &Follow::setStopEventName>(
        ValueType::SymbolName, f, "stopEventName", "", true, Symbol()));
    pm.registerProperty(
        new Property<Follow, bool>(ValueType::Bool, f, "updateTicked", "", true, &Follow::updateTicked, false));
    pm.registerProperty(new Property<Follow, bool>(ValueType::Bool, f, "applyTransformation", "", true,
                                                   &Follow::applyTransformation, false));
}

void Follow::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Drops the node a previous use resolved; m_target, the path, stays and is resolved again
        // at stage 3.
        m_targetNode = PoolHandle();
    } else if (stage == 1) {
        if (m_node)
            m_node->makeDynamic(true);
    } else if (stage == 3) {
        // Called even for an empty path, because trackRoot and trackParent can yield a target
        // without one.
        setTarget(m_target);
        if (!m_startEventName.empty())
            setStartEventName(m_startEventName);
        if (!m_stopEventName.empty())
            setStopEventName(m_stopEventName);
        if (Event* spawned = EventManager::instance().getNodeEvent(m_node, "spawned")) {
            // Stage 3 can run more than once; the check keeps onSpawned from being connected
            // twice.
            if (!spawned->isConnected(this))
                spawned->connect<Follow, &Follow::onSpawned>(this);
            EventManager::instance().addListener(this, spawned);
        }
    }
}

Node* Follow::targetNode() const { return Node::get(m_targetNode); }

// With fixedDistance the present gap becomes the offset: a node at (5, 2) with its target at (1,
// 1) gets (4, 1). This overwrites an authored offset, and writeDef then saves the measured one.
// Without a target the offset stays as it is.
void Follow::takeDistance() {
    Node* target = targetNode();
    if (fixedDistance && target && m_node)
        offset = m_node->position() - target->position();
}

u32 Follow::applyActive(bool active) {
    // Measured before the switch, on activation and deactivation alike, so a follower that starts
    // on an event keeps the distance it has at that moment.
    takeDistance();
    return Component::applyActive(active);
}

// Resolves the path once; a node that appears under this name later is not picked up until the
// target is set again. The track flags then step from the found node, or from the own node if the
// path is empty, to its root or parent. An empty path with neither flag clears the target.
void Follow::setTarget(Symbol path) {
    m_target = path;
    if (initStage() < 3 || !m_node)
        return;
    Node* found = nullptr;
    if (!path.empty()) {
        found = Node::find(path);
        if (!found) {
            // The old target is let go, so the node stops following instead of trailing the
            // previous one. The path remains in m_target for a later attempt.
            m_targetNode = PoolHandle();
            const std::string text = std::string("Follow can't find it's set target: ") + path.c_str();
            EditorView::current().notifyComponent(1, text.c_str(), this);
            return;
        }
    } else if (trackRoot || trackParent) {
        found = m_node;
    }
    // trackRoot wins when both flags are set.
    if (found && trackRoot)
        found = found->root();
    else if (found && trackParent)
        found = found->parent();
    m_targetNode = found ? found->handle() : PoolHandle();
    takeDistance();
}

// From stage 3 on, a non-empty name also deactivates the component, even if no event was obtained
// for it. The handler later activates it through applyActive, which takes the distance anew.
void Follow::setStartEventName(Symbol name) {
    m_startEventName = name;
    if (name.empty() || initStage() < 3)
        return;
    if (Event* event = EventManager::instance().getNodeEvent(m_node, name.c_str())) {
        if (!event->isConnected(this))
            event->connect(this, [](void* self, void*) { static_cast<Follow*>(self)->applyActive(true); });
        EventManager::instance().addListener(this, event);
    }
    // A follower with a start event waits for it.
    applyActive(false);
}

void Follow::setStopEventName(Symbol name) {
    m_stopEventName = name;
    if (name.empty() || initStage() < 3)
        return;
    if (Event* event = EventManager::instance().getNodeEvent(m_node, name.c_str())) {
        if (!event->isConnected(this))
            event->connect(this, [](void* self, void*) { static_cast<Follow*>(self)->applyActive(false); });
        EventManager::instance().addListener(this, event);
    }
}

// The payload is read as the spawning Node. Going through its full name stores that name in
// m_target, so writeDef saves it, and the track flags apply too: with trackRoot the target is the
// spawner's root.
void Follow::onSpawned(void* sender) {
    if (trackSpawner && sender)
        setTarget(static_cast<Node*>(sender)->fullName());
}

void Follow::update(u32 phase) {
    if (updateTicked && phase != UpdatePhase::FixedLogic)
        return;
    Node* target = targetNode();
    if (!target || !m_node)
        return;
    // Takes over the whole transform, so offset, inertia and the UI conversion below play no part
    // in this mode.
    if (applyTransformation) {
        m_node->setLocalTransform(target->worldTransform());
        return;
    }
    V2f p = target->localToWorld(V2f(0.0f, 0.0f));
    const Layer::Value layer = m_node->layer();
    if (layer == layerUi1 || layer == layerUi2) {
        const Camera2D* camera = RenderManager::instance().cameraForLayer(layer);
        // Without a camera the world position cannot be converted, so the node stays where it is.
        if (!camera)
            return;
        p = camera->worldToUi(p);
    }
    // Inertia is the share of the old position kept at each call. With 0.75, no offset, the node
    // at x 0 and the target at x 100, the first call gives 25 and the second 43.75. The blend is
    // per call, not scaled by elapsed time, so the speed depends on how often update runs. Near
    // zero it is skipped and the node goes straight to the target.
    if (inertia > 1e-6f) {
        const V2f own = m_node->position();
        p = V2f(inertia * own.x + (1.0f - inertia) * p.x, inertia * own.y + (1.0f - inertia) * p.y);
    }
    m_node->setPosition(p + offset);
}

void Follow::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // On a component below stage 3 this only stores the path, so the track flags read after it are
    // in place when stage 3 resolves it.
    setTarget(own->target);
    fixedDistance = own->fixedDistance;
    trackParent = own->trackParent;
    trackRoot = own->trackRoot;
    trackSpawner = own->trackSpawner;
    offset = own->offset;
    inertia = own->inertia;
    setStartEventName(own->startEventName);
    setStopEventName(own->stopEventName);
    updateTicked = own->updateTicked;
    applyTransformation = own->applyTransformation;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Follow::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    // Saves the path, not the resolved handle, which is found again at stage 3.
    own->target = m_target;
    own->fixedDistance = fixedDistance;
    own->trackParent = trackParent;
    own->trackRoot = trackRoot;
    own->trackSpawner = trackSpawner;
    own->offset = offset;
    own->inertia = inertia;
    own->startEventName = m_startEventName;
    own->stopEventName = m_stopEventName;
    own->updateTicked = updateTicked;
    own->applyTransformation = applyTransformation;
}

Component::Def* Follow::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Follow::defaultDef() const {
    // Shared by all followers and never freed; it must not be deleted by a caller.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
