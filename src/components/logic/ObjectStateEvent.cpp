/*
 * Sends events on the component's own node as that node goes through init and level unload.
 * onInitStage sends two of them directly and, at stage 4, connects onUnloadLevel to the global
 * unload event, so that a global firing is passed on as a node event through sendOwn. release
 * takes that connection down before the base part is released.
 */
#include "components/logic/ObjectStateEvent.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ObjectStateEvent, UpdatePhase::None)

namespace {
// Names both the global event listened to and the node event sent in answer, so a change here
// changes both.
const char* const unloadLevelName = "unloadLevel";
}

void ObjectStateEvent::registerProperties() {}

void ObjectStateEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 2) {
        sendOwn("ownerLoaded");
    } else if (stage == 4) {
        sendOwn("levelStarts");
        EventManager& events = EventManager::instance();
        if (Event* unload = events.getEvent(Symbol(unloadLevelName))) {
            // Keeps a repeated stage 4 from connecting a second time; addListener still runs then.
            if (!unload->isConnected(this))
                unload->connect<ObjectStateEvent, &ObjectStateEvent::onUnloadLevel>(this);
            events.addListener(this, unload);
        }
    }
}

void ObjectStateEvent::release() {
    EventManager& events = EventManager::instance();
    // Looked up, not made: after a level unload the record may be gone.
    if (Event* unload = events.findEvent(Symbol(unloadLevelName))) {
        unload->disconnect(this);
        events.forgetListener(this, unload);
    }
    Component::release();
}

void ObjectStateEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    if (reinit)
        onInitStage(nullptr, 1);
}

void ObjectStateEvent::writeDef(Component::Def* def) const {
    if (def)
        Component::writeDef(def);
}

Component::Def* ObjectStateEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ObjectStateEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ObjectStateEvent::onUnloadLevel(void*) { sendOwn(unloadLevelName); }

void ObjectStateEvent::sendOwn(const char* event) {
    // Without a node there is nothing to send the event on, so it is dropped.
    if (m_node)
        EventManager::instance().send(m_node, event, this);
}

} // namespace TUL
