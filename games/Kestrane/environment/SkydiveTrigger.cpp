/*
 * Marks the nodes that cross its area as above the clouds or not, and tells their root. Stage 3
 * joins just one of the node's two crossing events, chosen by isEnterArea, and a thunk hands the
 * crossing node to the matching handler. Nothing is done per step; the work happens inside those
 * events.
 */
#include "Kestrane/environment/SkydiveTrigger.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(SkydiveTrigger, UpdatePhase::None)

namespace {

void skydiveTriggerEnteredThunk(void* self, void* payload) {
    static_cast<SkydiveTrigger*>(self)->onAreaEntered(static_cast<Node*>(payload));
}
void skydiveTriggerLeftThunk(void* self, void* payload) { static_cast<SkydiveTrigger*>(self)->onAreaLeft(static_cast<Node*>(payload)); }

} // namespace

void SkydiveTrigger::registerProperties() {
    const PropertyRegistrar<Def> defs{"SkydiveTrigger::Def"};
    defs.field<bool>(ValueType::Bool, "isEnterArea", "", &Def::isEnterArea, true);
    const PropertyRegistrar<SkydiveTrigger> live{"SkydiveTrigger"};
    live.field<bool>(ValueType::Bool, "isEnterArea", "", &SkydiveTrigger::isEnterArea, true);
}

void SkydiveTrigger::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3 || !m_node) return;
    EventManager& events = EventManager::instance();
    // isEnterArea is read here to choose the event, so readDef has to have set it before stage 3.
    if (isEnterArea)
        joinOnce(this, events.getNodeEvent(m_node, "onEnter"), &skydiveTriggerEnteredThunk);
    else
        joinOnce(this, events.getNodeEvent(m_node, "onExit"), &skydiveTriggerLeftThunk);
}

void SkydiveTrigger::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    isEnterArea = static_cast<const Def*>(base)->isEnterArea;
    // Stage 1 joins nothing, so a re-read leaves the event joined at stage 3 as it was.
    if (reinit) onInitStage(nullptr, 1);
}

void SkydiveTrigger::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->isEnterArea = isEnterArea;
}

Component::Def* SkydiveTrigger::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SkydiveTrigger::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SkydiveTrigger::onAreaEntered(Node* node) {
    if (!node) return;
    const bool above = true;
    node->setComponentProperty("BirdFoldMovement", "isAboveClouds", &above);
    if (!isEnterArea) return;
    // The event goes to the root of the node that crossed, not to the area's own root, and only
    // after the flag is set.
    if (Node* root = node->root()) EventManager::instance().send(root, "enterSkyDrop", this);
}

void SkydiveTrigger::onAreaLeft(Node* node) {
    // A node deleted inside the area can arrive as null; then neither the flag nor the event is
    // touched.
    if (!node) return;
    const bool above = false;
    node->setComponentProperty("BirdFoldMovement", "isAboveClouds", &above);
    if (isEnterArea) return;
    if (Node* root = node->root()) EventManager::instance().send(root, "exitSkyDrop", this);
}

} // namespace TulvarGames
