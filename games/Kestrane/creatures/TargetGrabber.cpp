#include "Kestrane/creatures/TargetGrabber.h"

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "components/ai/PilotBase.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(TargetGrabber, UpdatePhase::None)

void TargetGrabber::registerProperties() {}

void TargetGrabber::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_targetName = Symbol();
        m_target = m_listenedNode = PoolHandle();
        m_chasing = false;
    }
}

void TargetGrabber::release() {
    unlisten();
    m_chasing = false;
    Component::release();
}

Component::Def* TargetGrabber::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TargetGrabber::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Grabable* TargetGrabber::target() const {
    return Actions::liveComponent<Grabable>(m_target);
}

void TargetGrabber::setTargetNodeName(Symbol path) {
    m_targetName = path;
    Node* node = path.empty() ? nullptr : Node::find(path);
    Grabable* grabable = node ? node->getComponent<Grabable>() : nullptr;
    m_target = grabable ? grabable->handle() : PoolHandle();
}

void TargetGrabber::startChasing() {
    Grabable* grabable = target();
    if (!grabable || m_chasing) return;
    Node* node = grabable->getNode();
    EventManager& events = EventManager::instance();
    for (const char* name : {"onAttach", "onDetach"}) {
        Event* event = node ? events.getNodeEvent(node, name) : nullptr;
        if (!event || event->isConnected(this)) continue;
        event->connect<TargetGrabber, &TargetGrabber::onTargetGrabbed>(this);
        events.addListener(this, event);
    }
    m_listenedNode = node ? node->handle() : PoolHandle();
    m_chasing = true;
    applyActive(true);
}

void TargetGrabber::stopChasing() {
    if (!m_chasing) return;
    // A creature that caught its target keeps it: only the reach for it ends.
    Grabber* grabber = m_node ? m_node->getComponent<Grabber>() : nullptr;
    const bool holdsTarget = grabber && target() && grabber->heldGrabable() == target();
    unlisten();
    m_chasing = false;
    m_targetName = Symbol();
    m_target = PoolHandle();
    Component* pilot =
        m_node ? m_node->findComponent(static_cast<u16>(PilotBase::s_componentType.id), true, Symbol(), false, false)
               : nullptr;
    if (pilot && !holdsTarget) static_cast<PilotBase*>(pilot)->setGrabbing(false);
    applyActive(false);
}

void TargetGrabber::unlisten() {
    Node* node = m_listenedNode.isNull() ? nullptr : Node::get(m_listenedNode);
    m_listenedNode = PoolHandle();
    if (!node) return;
    EventManager& events = EventManager::instance();
    for (const char* name : {"onAttach", "onDetach"}) {
        Event* event = events.findEvent(EventManager::eventKey(node, name));
        if (!event || !event->isConnected(this)) continue;
        event->disconnect(this);
        events.forgetListener(this, event);
    }
}

} // namespace TulvarGames
