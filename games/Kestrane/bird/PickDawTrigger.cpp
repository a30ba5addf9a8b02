/*
 * Finds the instance of the template "dawTriggers" closest to its own node and writes that node's
 * name, or paths built from it, into five properties of components on the own node. Init stage 3
 * makes the first choice and subscribes to two node events, whose handler makes the choice again.
 * The component stores no result itself, so a later run simply overwrites the properties.
 */
#include "Kestrane/bird/PickDawTrigger.h"

#include <vector>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(PickDawTrigger, UpdatePhase::None)

void PickDawTrigger::registerProperties() {}

std::string PickDawTrigger::triggerPath(const char* territory) {
    // A territory named "nest" gives ".nest:Trigger(attackTrigger)".
    return std::string(".") + territory + ":Trigger(attackTrigger)";
}

std::string PickDawTrigger::fixtureMaskPath(const char* territory) {
    return std::string(".") + territory + ":Box2dFixture(attackFixture)/collisionMask";
}

void PickDawTrigger::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3 || !m_node) return;
    pickTrigger();
    EventManager& events = EventManager::instance();
    for (const char* name : {"spawned", "onDetach"}) {
        Event* event = events.getNodeEvent(m_node, name);
        if (!event) continue;
        // The check keeps a repeated stage 3 from connecting the same handler twice.
        if (!event->isConnected(this)) event->connect<PickDawTrigger, &PickDawTrigger::onRewire>(this);
        events.addListener(this, event);
    }
}

void PickDawTrigger::onRewire(void* /*payload*/) { pickTrigger(); }

void PickDawTrigger::pickTrigger() {
    if (!isActive() || !m_node) return;
    NodeTemplate* territories = TemplateManager::instance().getNodeTemplate(Symbol("dawTriggers"));
    if (!territories) return;
    std::vector<const void*> instances;
    territories->getInstances(instances, false);
    const V2f own = m_node->position();
    Node* nearest = nullptr;
    f32 best = 0.0f;
    for (const void* instance : instances) {
        auto* node = static_cast<Node*>(const_cast<void*>(instance));
        if (!node) continue;
        const V2f d = node->position() - own;
        // Only the order of the distances matters, so the square root is spared: an offset of (3,
        // 4) compares as 25.
        const f32 squared = d.x * d.x + d.y * d.y;
        // The first node is taken whatever its distance, so the starting 0 in best is never
        // compared. On a tie the earlier instance stays.
        if (!nearest || squared < best) {
            nearest = node;
            best = squared;
        }
    }
    // With no instance at all, the properties keep the values they had.
    if (!nearest) return;

    const char* name = nearest->name().c_str();
    const std::vector<Symbol> triggers{Symbol(triggerPath(name))};
    const Symbol territory = nearest->name();
    const Symbol mask(fixtureMaskPath(name));
    m_node->setNamedComponentProperty("CreaturesObserver", "observer", "triggers", &triggers);
    m_node->setComponentProperty("NavigateHomeBehaviour", "home", &territory);
    m_node->setNamedComponentProperty("EventPropertyFixedSymbolArray", "enterCameraMask", "path", &mask);
    m_node->setNamedComponentProperty("EventPropertyFixedSymbolArray", "leftCameraMask", "path", &mask);
    m_node->setNamedComponentProperty("PickRandomWayPointBehaviour", "accomplished", "group", &territory);
}

void PickDawTrigger::release() { Component::release(); }

void PickDawTrigger::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    // Stage 1 only reaches the base class here, so a reinit does not pick a territory again.
    if (reinit) onInitStage(nullptr, 1);
}

void PickDawTrigger::writeDef(Component::Def* def) const { Component::writeDef(def); }

Component::Def* PickDawTrigger::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PickDawTrigger::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
