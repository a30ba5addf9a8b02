/*
 * Builds a ring of elements from a template, one per shard the game asks for, and lights them.
 * Stage 3 clears and rebuilds the ring and picks two elements as references for animation; the
 * first update lights the elements of shards already stored and then switches the component off.
 * Later lighting comes from ShardDropZone through showElement. The order of the node's children is
 * the slot number for both classes, so nothing else may be inserted among them.
 */
#include "Kestrane/environment/ShardProgressCircle.h"
#include "utils/MathConstants.h"

#include <cmath>
#include <vector>
#include "components/animation/NodeAnimator.h"
#include "components/logic/SpawnNesting.h"
#include "components/logic/UniqueObject.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "utils/StringConversions.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ShardProgressCircle, UpdatePhase::FixedLogic)

namespace {


void shardProgressCircleFlagTransform(Node* node) {
    node->invalidateTransform();
    node->markTransformChanged(true, true);
}

NodeAnimator* firstAnimatorOf(Node* node) {
    if (!node) return nullptr;
    std::vector<Component*> found;
    node->getComponents(found, static_cast<u16>(NodeAnimator::s_componentType.id), true, false, true);
    return found.empty() ? nullptr : static_cast<NodeAnimator*>(found.front());
}

} // namespace

void ShardProgressCircle::registerProperties() {
    const PropertyRegistrar<Def> defs{"ShardProgressCircle::Def"};
    defs.field<FixedSymbol>(ValueType::FixedSymbolName, "elementTemplate", "", &Def::elementTemplate,
                            FixedSymbol("progressTriangle"));
    defs.field<f32>(ValueType::F32, "radius", "step=0.25 min=0 max=50", &Def::radius, 5.0f);
    defs.field<f32>(ValueType::F32, "mergeDuration", "step=0.25 min=0 max=50", &Def::mergeDuration, 2.0f);
    defs.field<f32>(ValueType::F32, "mergeScale", "step=0.5 min=0 max=10", &Def::mergeScale, 2.0f);
    const PropertyRegistrar<ShardProgressCircle> live{"ShardProgressCircle"};
    live.field<FixedSymbol>(ValueType::FixedSymbolName, "elementTemplate", "", &ShardProgressCircle::elementTemplate,
                            FixedSymbol("progressTriangle"));
    live.field<f32>(ValueType::F32, "radius", "step=0.25 min=0 max=50", &ShardProgressCircle::radius, 5.0f);
    live.field<f32>(ValueType::F32, "mergeDuration", "step=0.25 min=0 max=50", &ShardProgressCircle::mergeDuration,
                    2.0f);
    live.field<f32>(ValueType::F32, "mergeScale", "step=0.5 min=0 max=10", &ShardProgressCircle::mergeScale, 2.0f);
}

// The zone asks here too, so both work with one number. The fallback counts just for a missing
// entry; a present one replaces it, whatever its number.
u32 ShardProgressCircle::shardsNeeded(u32 fallback) {
    ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* value = config.findValue("shardsInArea", "game");
    if (!value) return fallback;
    u32 count = 0;
    StringUtils::fromStringU32(count, config.getValueText(value).c_str());
    return count;
}

void ShardProgressCircle::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3 || !m_node) return;
    m_shown = false;
    m_fullState = Symbol("full");
    build();
    const std::vector<Node*>& children = m_node->children();
    // Looked up after build, which replaced the children; cleared first, so that a ring of one
    // element keeps no second reference from before.
    m_referenceA = PoolHandle();
    m_referenceB = PoolHandle();
    if (children.size() > 0)
        if (Node* a = children[0]->findChild(Symbol("animation"), false)) m_referenceA = a->handle();
    if (children.size() > 1)
        if (Node* b = children[1]->findChild(Symbol("animation"), false)) m_referenceB = b->handle();
}

void ShardProgressCircle::build() {
    // The ring's children are its elements, and a save of the level writes
    // them with it: a level loaded from a player's save (after a death)
    // brings the elements of the earlier start. Built again on top of them,
    // the new unlit elements hid the old ones, and the lit slots were those
    // of the old ones underneath. The elements are built here alone.
    while (!m_node->children().empty()) {
        Node* old = m_node->children().back();
        Node::destroy(old, false);
        // A node that cannot go would stop the loop.
        if (!m_node->children().empty() && m_node->children().back() == old) break;
    }
    const u32 n = shardsNeeded(3);
    NodeTemplate* templ = TemplateManager::instance().getNodeTemplate(Symbol(elementTemplate.c_str()));
    // By now the old elements have been cleared, so a missing template or a count of 0 leaves no
    // new ring, and showElement finds nothing to light.
    if (!templ || n == 0) return;
    // The elements are spawned like any spawner's nodes: an element whose
    // template builds a circle of itself is a loop, cut at the same bound.
    const SpawnNesting nested;
    if (!nested.entered()) {
        nested.reportCut(templ, "ShardProgressCircle", m_node->fullName().c_str(), elementTemplate.c_str());
        return;
    }
    // Negative, so the slots run clockwise with y up, beginning at the top. Four elements step by
    // -90 degrees; with radius 5 they stand at (0, 5), (5, 0), (0, -5) and (-5, 0).
    const f32 step = -2.0f * Math::pi / static_cast<f32>(n);
    for (u32 i = 0; i < n; ++i) {
        Node* element = templ->instantiate(nullptr, Symbol());
        if (!element) break;
        m_node->addChild(element->handle());
        // Three elements are drawn for their rotation as they are; other
        // counts turn each element to face its place on the ring.
        if (n != 3) {
            element->setRotation(static_cast<f32>(i) * step);
            shardProgressCircleFlagTransform(element);
        }
        const f32 a = Math::pi / 2.0f + static_cast<f32>(i) * step;
        element->setPosition(V2f(radius * std::cos(a), radius * std::sin(a)));
        shardProgressCircleFlagTransform(element);
        element->refreshFullName(true);
        // The stages run after the element has its parent, place and full name, so that its
        // components start from the final values. A circle inside the element would build itself
        // during stage 3, while nested is still in scope.
        element->advanceStage(nullptr, 2, true);
        element->advanceStage(nullptr, 3, true);
        element->setActive(false);
        if (SpawnNesting::cutting()) break;
    }
}

// An index past the last child, or an element without an animation child, gives null; showElement
// then does nothing.
Node* ShardProgressCircle::animationNodeOf(u32 index) const {
    if (!m_node || index >= m_node->children().size()) return nullptr;
    return m_node->children()[index]->findChild(Symbol("animation"), false);
}

void ShardProgressCircle::showElement(u32 index) {
    Node* m = animationNodeOf(index);
    if (!m) return;
    m->setComponentProperty("AnimationStateMachine", "currentState", &m_fullState);
    std::vector<Component*> animators;
    m->getComponents(animators, static_cast<u16>(NodeAnimator::s_componentType.id), true, false, true);
    Node* reference = Node::get(m_referenceA);
    // The animators need a partner other than themselves: lighting element 0 takes element 1 as
    // reference, lighting element 2 takes element 0. In a ring of one element no leader is found,
    // and only the state changes.
    if (reference == m) reference = Node::get(m_referenceB);
    NodeAnimator* leader = firstAnimatorOf(reference);
    if (!leader) return;
    for (Component* animator : animators)
        if (animator != leader) static_cast<NodeAnimator*>(animator)->syncWith(leader);
}

void ShardProgressCircle::update(u32 /*phase*/) {
    if (m_shown || !m_node) return;
    Node* top = m_node->root();
    // The count comes from the container at the root, while the zone counts on its own node; the
    // two agree when the zone sits on the root.
    if (const auto* container = top ? top->getComponent<UniqueObject>() : nullptr) {
        const u32 stored = UniqueObjectManager::instance().getStoredCount("shard", container->identity());
        // Two stored shards light elements 0 and 1, and freeSlot then hands out slots from 2 on.
        // Counts beyond the ring are ignored by showElement.
        for (u32 k = 0; k < stored; ++k) showElement(k);
    }
    // Set even without a container, as the lighting is tried just once.
    m_shown = true;
    applyActive(false);
}

void ShardProgressCircle::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    elementTemplate = def->elementTemplate;
    radius = def->radius;
    mergeDuration = def->mergeDuration;
    mergeScale = def->mergeScale;
    // Stage 1 does no work of this class's own, so a changed radius or template shows when stage 3
    // runs next.
    if (reinit) onInitStage(nullptr, 1);
}

void ShardProgressCircle::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->elementTemplate = elementTemplate;
    def->radius = radius;
    def->mergeDuration = mergeDuration;
    def->mergeScale = mergeScale;
}

Component::Def* ShardProgressCircle::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ShardProgressCircle::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
