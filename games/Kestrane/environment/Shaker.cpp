/*
 * Shakes a set of drawn nodes sideways while a count of visitors is above zero. Stage 3 gathers
 * the nodes as handles and joins the node events that feed the count; the first entry records rest
 * places, each frame update offsets the nodes from them, and the last exit restores them. Nodes
 * are looked up again through their handles at each use, so one that has gone is skipped.
 */
#include "Kestrane/environment/Shaker.h"

#include "components/motion/MotionSupport.h"
#include "components/rendering/RenderBase2D.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Shaker, UpdatePhase::FrameAnimation)

namespace {

void shakerEnteredThunk(void* self, void*) { static_cast<Shaker*>(self)->startShaking(); }
void shakerLeftThunk(void* self, void*) { static_cast<Shaker*>(self)->stopShaking(); }

void shakerPlaceAt(Node* node, const V2f& position) {
    node->setPosition(position);
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

} // namespace

void Shaker::registerProperties() {
    const PropertyRegistrar<Def> defs{"Shaker::Def"};
    defs.field<f32>(ValueType::F32, "amount", "", &Def::amount, 1.0f);
    const PropertyRegistrar<Shaker> live{"Shaker"};
    live.field<f32>(ValueType::F32, "amount", "", &Shaker::amount, 1.0f);
}

void Shaker::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3) return;
    m_shaking = false;
    m_intruders = 0;
    collectShakenNodes();
    if (!m_node) return;
    EventManager& events = EventManager::instance();
    joinOnce(this, events.getNodeEvent(m_node, "onEnter"), &shakerEnteredThunk);
    joinOnce(this, events.getNodeEvent(m_node, "onExit"), &shakerLeftThunk);
}

void Shaker::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The base gets false because the restart below must wait until amount has been read.
    Component::readDef(base, false);
    amount = static_cast<const Def*>(base)->amount;
    if (reinit) onInitStage(nullptr, 1);
}

void Shaker::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->amount = amount;
}

Component::Def* Shaker::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Shaker::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Shaker::collectShakenNodes() {
    m_shakenNodes.clear();
    m_restPositions.clear();
    if (!m_node) return;
    // The area is measured once, so nodes that move in or out of it later do not change the list.
    const Rect2f area = m_node->getWorldBounds();
    // Without the game camera the search places every layer without its
    // parallax.
    const Camera2D* camera = RenderManager::instance().gameCamera();
    std::vector<Node*> found;
    Node::findNodesInRect(area, found, nullptr, camera, false, true, false);
    const u32 renderType = RenderBase2D::s_componentType.id;
    // Without a type id there is nothing to search for, so the list stays empty.
    if (renderType == ComponentType::noId) return;
    for (Node* node : found) {
        if (!node || node == m_node || node->layer() <= Layer::main) continue;
        if (!node->findComponent(static_cast<u16>(renderType), true, Symbol(), true, false)) continue;
        m_shakenNodes.push_back(node->handle());
    }
}

void Shaker::startShaking() {
    if (m_intruders++ > 0) return;
    // Taken afresh at each start, so a node moved between two shakes returns to its newer place.
    for (PoolHandle handle : m_shakenNodes)
        if (Node* node = Node::get(handle)) m_restPositions[handle] = node->position();
    m_shaking = true;
}

void Shaker::stopShaking() {
    // An exit without a matching entry must not wrap the unsigned count round to its highest
    // value.
    if (m_intruders == 0) return;
    if (--m_intruders > 0) return;
    m_shaking = false;
    for (PoolHandle handle : m_shakenNodes) {
        Node* node = Node::get(handle);
        const auto rest = m_restPositions.find(handle);
        if (node && rest != m_restPositions.end()) shakerPlaceAt(node, rest->second);
    }
}

void Shaker::update(u32 phase) {
    if (phase != UpdatePhase::FrameAnimation || !m_shaking) return;
    const f32 dt = static_cast<f32>(MotionClock::deltaTime());
    const f32 half = 0.5f * amount;
    for (PoolHandle handle : m_shakenNodes) {
        Node* node = Node::get(handle);
        const auto rest = m_restPositions.find(handle);
        if (!node || rest == m_restPositions.end()) continue;
        // The draw is centred by half of amount: with amount 1, a draw of 0.8 and a frame time of
        // 0.02 the node stands 0.3 x 0.02 = 0.006 from its rest place in x. Starting from the rest
        // place, not the current one, keeps the offsets from adding up.
        const f32 r = randomFloat(amount);
        shakerPlaceAt(node, V2f(rest->second.x + (r - half) * dt, rest->second.y));
    }
}

} // namespace TulvarGames
