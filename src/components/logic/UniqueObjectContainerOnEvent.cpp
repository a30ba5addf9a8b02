/*
 * Ties the unique-object records to named events of a node: one component empties a container's
 * records, the other shows the container's count on a row of renderers. The display finds its
 * container and renderers at stage 3; before that its path setters only store. From then on the
 * bound event runs refresh, which sets alphas from the count, while pulse starts blinks that end
 * by sending "pulseDone" to the component's own node, which takes them out of the pulses map.
 * Refresh and pulse share litFor, so they agree on which renderers count as lit.
 */
#include "components/logic/UniqueObjectContainerOnEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "componentsystem/ComponentManager.h"
#include "components/logic/UniqueObject.h"
#include "components/logic/UniqueObjectContainer.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/InstantActions.h"
#include "core/actions/NodeActions.h"
#include "core/actions/TimingActions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PurgeUniqueObjectContainerOnEvent, UpdatePhase::None)
TUL_REGISTER_COMPONENT(ShowUniqueObjectContainerRenderersOnEvent, UpdatePhase::None)

// ---- PurgeUniqueObjectContainerOnEvent -----------------------------------------

void PurgeUniqueObjectContainerOnEvent::registerProperties() {
    UniqueObjectEventBinding::registerEventProperty<PurgeUniqueObjectContainerOnEvent, Def>(
        "PurgeUniqueObjectContainerOnEvent::Def", "PurgeUniqueObjectContainerOnEvent");
}

void PurgeUniqueObjectContainerOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    m_binding.onOwnerStage(this, stage, &onEvent);
    // Cleared at stage 0, so a component that is initialised anew can report a missing
    // UniqueObject again.
    if (stage == 0)
        m_reportedMissing = false;
}

void PurgeUniqueObjectContainerOnEvent::release() {
    Component::release();
    m_binding.forget();
}

void PurgeUniqueObjectContainerOnEvent::setEvent(Symbol name) { m_binding.set(this, name, &onEvent); }

// The binding receives its owner as a Component* and the listener comes back as void*. The cast
// therefore relies on Component being the first and only base, at the start of the object.
void PurgeUniqueObjectContainerOnEvent::onEvent(void* listener, void*) {
    static_cast<PurgeUniqueObjectContainerOnEvent*>(listener)->purge();
}

void PurgeUniqueObjectContainerOnEvent::purge() {
    const UniqueObject* unique = m_node ? m_node->getComponent<UniqueObject>() : nullptr;
    if (!unique) {
        if (!m_reportedMissing && m_node)
            TUL_LOG_ERROR("container purge on %s: the node has no UniqueObject, so there is no container to purge",
                          m_node->fullName().c_str());
        m_reportedMissing = true;
        return;
    }
    // The identity comes from the UniqueObject on this very node, and no UniqueObjectContainer is
    // looked up. The component must therefore sit on the container's node, unlike the display
    // below, which searches from the root.
    UniqueObjectManager::instance().clearContainer(unique->identity());
}

void PurgeUniqueObjectContainerOnEvent::readDef(const Component::Def* def, bool reinit) {
    m_binding.readDef<Def>(*this, def, reinit, &onEvent);
}

void PurgeUniqueObjectContainerOnEvent::writeDef(Component::Def* def) const { m_binding.writeDef<Def>(*this, def); }

Component::Def* PurgeUniqueObjectContainerOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PurgeUniqueObjectContainerOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- ShowUniqueObjectContainerRenderersOnEvent ---------------------------------

void ShowUniqueObjectContainerRenderersOnEvent::registerProperties() {
    using S = ShowUniqueObjectContainerRenderersOnEvent;
    // Each setting is registered twice, for the Def and for the component. The defaults given here
    // repeat the initialisers of both in the header, so a changed default has to be changed in all
    // these places.
    PropertyManager& pm = PropertyManager::instance();
    const char* def = "ShowUniqueObjectContainerRenderersOnEvent::Def";
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, def, "fadeDuration", "", true, &Def::fadeDuration, 0.0f));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, def, "pulseAll", "", true, &Def::pulseAll, false));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, def, "pulseAlpha", "", true, &Def::pulseAlpha, 0.1f));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, def, "pulseDuration", "", true, &Def::pulseDuration, 1.0f));
    pm.registerProperty(new Property<Def, Symbol>(ValueType::SymbolName, def, "event", "", true, &Def::event, Symbol()));
    pm.registerProperty(new Property<Def, SymbolArray>(ValueType::SymbolList, def, "lightupNodes", "", true,
                                                       &Def::lightupNodes, SymbolArray()));
    pm.registerProperty(new Property<Def, SymbolArray>(ValueType::SymbolList, def, "lightoffNodes", "", true,
                                                       &Def::lightoffNodes, SymbolArray()));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, def, "ignoreStoredObjects", "", true,
                                                &Def::ignoreStoredObjects, false));
    const char* own = "ShowUniqueObjectContainerRenderersOnEvent";
    pm.registerProperty(new Property<S, f32>(ValueType::F32, own, "fadeDuration", "", true, &S::fadeDuration, 0.0f));
    pm.registerProperty(new Property<S, bool>(ValueType::Bool, own, "pulseAll", "", true, &S::pulseAll, false));
    pm.registerProperty(new Property<S, f32>(ValueType::F32, own, "pulseAlpha", "", true, &S::pulseAlpha, 0.1f));
    pm.registerProperty(
        new Property<S, f32>(ValueType::F32, own, "pulseDuration", "", true, &S::pulseDuration, 1.0f));
    // Event and lightupNodes go through their setters on the live component, because a new value
    // has to reconnect the listener or resolve the renderers again; a plain field write would
    // leave the old ones in use.
    pm.registerProperty(
        new RwProperty<S, Symbol, &S::event, &S::setEvent>(ValueType::SymbolName, own, "event", "", true, Symbol()));
    pm.registerProperty(new RwProperty<S, SymbolArray, &S::getLightupNodes, &S::setLightupNodes>(
        ValueType::SymbolList, own, "lightupNodes", "", true, SymbolArray()));
    pm.registerProperty(new Property<S, SymbolArray>(ValueType::SymbolList, own, "lightoffNodes", "", true,
                                                     &S::lightoffNodes, SymbolArray()));
    pm.registerProperty(new CallbackProperty<S, &S::pulse>(own, "pulse", ""));
    pm.registerProperty(new Property<S, bool>(ValueType::Bool, own, "ignoreStoredObjects", "", true,
                                              &S::ignoreStoredObjects, false));
}

namespace {

// Appends without clearing, so several nodes can build one list in call order. Handles are kept
// instead of pointers because a renderer can go before the list is used again.
void uniqueObjectContainerOnEventAppendRenderers(std::vector<PoolHandle>& out, const Node* node) {
    std::vector<Component*> found;
    node->getComponents(found, static_cast<u16>(RenderBase2D::s_componentType.id), true, true, true);
    for (Component* component : found)
        out.push_back(component->handle());
}

// The lit count for the renderer count, capacity and count; see
// computeLitCount.
u32 litFor(u32 renderers, u32 capacity, u32 stored) {
    // A container that holds nothing is full from the start.
    if (capacity == 0)
        return renderers;
    // With 5 renderers, capacity 10 and 3 stored objects, x is 5 / 10 * 3 = 1.5, which rounds to
    // 2; one stored object gives 0.5 and already lights 1. The result is not capped: 12 stored
    // would give 6, which the callers tolerate because they only compare indices with it.
    const f32 x = static_cast<f32>(renderers) / static_cast<f32>(capacity) * static_cast<f32>(stored);
    const f32 rounded = x >= 0.0f ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
    return rounded <= 0.0f ? 0u : static_cast<u32>(rounded);
}

} // namespace

// Stage 0 drops all that an earlier life left behind, and stage 3 resolves the container and the
// renderers. The other stages only run the base class.
void ShowUniqueObjectContainerRenderersOnEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_binding.forget();
        m_pulseDone.forget();
        m_lightup.clear();
        m_lightoff.clear();
        pulses.clear();
        m_container = PoolHandle();
        litCount = 0;
    }
    if (stage != 3 || !m_node)
        return;
    m_container = PoolHandle();
    if (Node* root = m_node->root()) {
        // The search starts at the root of the node's tree, so the container need not be on this
        // node. When none is found the handle stays null, and refresh and pulse then do nothing.
        Component* found = root->findComponent(static_cast<u16>(UniqueObjectContainer::s_componentType.id), true,
                                               Symbol(), false, false);
        if (found)
            m_container = found->handle();
    }
    // The three setters are called with the values they already hold: the lists were only stored
    // while the stage was below 3, and this call resolves them. It has to come before the loops
    // and computeLitCount, which work on the resolved handles.
    setEvent(m_binding.name());
    setLightupNodes(lightupNodes);
    setLightoffNodes(lightoffNodes);
    for (RenderBase2D* renderer : lightoffRenderers())
        renderer->getNode()->setBlendable(true);
    // Lightup renderers are made active but fully transparent, so the row starts dark and alpha
    // alone decides what is seen.
    for (RenderBase2D* renderer : lightupRenderers()) {
        renderer->getNode()->setBlendable(true);
        renderer->applyActive(true);
        renderer->setAlpha(0.0f);
    }
    // Taken even when ignoreStoredObjects keeps the row dark, since pulse measures its stagger
    // from litCount.
    litCount = computeLitCount();
    if (!ignoreStoredObjects)
        refresh();
    m_pulseDone.connect(0, m_node, Symbol("pulseDone"), this, &onPulseDoneEvent);
}

void ShowUniqueObjectContainerRenderersOnEvent::release() {
    Component::release();
    m_binding.forget();
    m_pulseDone.forget();
    pulses.clear();
}

void ShowUniqueObjectContainerRenderersOnEvent::setEvent(Symbol name) { m_binding.set(this, name, &onEvent); }

// The bound event only refreshes; blinking is started through pulse, which is also registered as a
// callback property.
void ShowUniqueObjectContainerRenderersOnEvent::onEvent(void* listener, void*) {
    static_cast<ShowUniqueObjectContainerRenderersOnEvent*>(listener)->refresh();
}

void ShowUniqueObjectContainerRenderersOnEvent::onPulseDoneEvent(void* listener, void* payload) {
    static_cast<ShowUniqueObjectContainerRenderersOnEvent*>(listener)->onPulseDone(payload);
}

UniqueObjectContainer* ShowUniqueObjectContainerRenderersOnEvent::container() const {
    return Actions::liveComponent<UniqueObjectContainer>(m_container);
}

// Returns the renderers that still exist and have a node, and writes the shortened list back to
// the caller's handles. Order is kept, because a renderer's position decides when it lights up.
std::vector<RenderBase2D*> ShowUniqueObjectContainerRenderersOnEvent::liveRenderers(std::vector<PoolHandle>& handles) {
    std::vector<RenderBase2D*> live;
    std::vector<PoolHandle> kept;
    for (PoolHandle handle : handles) {
        if (RenderBase2D* renderer = Actions::liveComponent<RenderBase2D>(handle)) {
            if (!renderer->getNode())
                continue;
            live.push_back(renderer);
            kept.push_back(handle);
        }
    }
    handles.swap(kept);
    return live;
}

std::vector<RenderBase2D*> ShowUniqueObjectContainerRenderersOnEvent::lightupRenderers() {
    return liveRenderers(m_lightup);
}

std::vector<RenderBase2D*> ShowUniqueObjectContainerRenderersOnEvent::lightoffRenderers() {
    return liveRenderers(m_lightoff);
}

bool ShowUniqueObjectContainerRenderersOnEvent::hasPulse(const RenderBase2D* renderer) const {
    return renderer && pulses.count(renderer->handle().value()) != 0;
}

// Each path is taken relative to this node and names a parent; the renderers are gathered child by
// child. The order of the paths, then of the child names, is the order in which the row fills.
// Paths that lead nowhere are skipped.
void ShowUniqueObjectContainerRenderersOnEvent::setLightupNodes(SymbolArray paths) {
    lightupNodes = std::move(paths);
    if (initStage() < 3 || !m_node)
        return;
    m_lightup.clear();
    for (Symbol path : lightupNodes) {
        const Node* parent = Node::findRelative(m_node, path);
        if (!parent)
            continue;
        // Byte-wise name order; of equal names the first child only.
        std::vector<const Node*> children(parent->children().begin(), parent->children().end());
        // Bytes are compared, not numbers: "slot10" comes before "slot2", so numbered children
        // need leading zeros to light in numeric order. The sort must be stable for the first of
        // several equally named children to be the one kept.
        std::stable_sort(children.begin(), children.end(), [](const Node* a, const Node* b) {
            return std::strcmp(a->name().c_str(), b->name().c_str()) < 0;
        });
        for (std::size_t i = 0; i < children.size(); ++i) {
            // Equal names are neighbours after the sort, so comparing with the previous child is
            // enough for a run of any length.
            if (i > 0 && std::strcmp(children[i - 1]->name().c_str(), children[i]->name().c_str()) == 0)
                continue;
            uniqueObjectContainerOnEventAppendRenderers(m_lightup, children[i]);
        }
    }
    pulses.clear();
}

// Unlike the lightup paths, these are not resolved relative to this node, and each names the node
// to gather from, not a parent whose children are gathered.
void ShowUniqueObjectContainerRenderersOnEvent::setLightoffNodes(SymbolArray paths) {
    lightoffNodes = std::move(paths);
    if (initStage() < 3)
        return;
    m_lightoff.clear();
    for (Symbol path : lightoffNodes)
        if (const Node* node = Node::findNode(path))
            uniqueObjectContainerOnEventAppendRenderers(m_lightoff, node);
}

u32 ShowUniqueObjectContainerRenderersOnEvent::computeLitCount() const {
    const UniqueObjectContainer* shown = container();
    if (!shown)
        return 0;
    u32 renderers = 0;
    // Counts live handles without dropping the dead ones, as the method is const. A lost renderer
    // shrinks the total, so the same stored count is spread over the renderers that remain.
    for (PoolHandle handle : m_lightup)
        if (Actions::liveComponent<RenderBase2D>(handle))
            ++renderers;
    return litFor(renderers, shown->capacity, shown->numStoredObjects());
}

void ShowUniqueObjectContainerRenderersOnEvent::refresh() {
    if (!container())
        return;
    ActionManager& actions = ActionManager::instance();
    // Running blinks are stopped before any alpha is set; a fade still at work would overwrite the
    // values written below.
    for (const auto& entry : pulses)
        actions.removeAction(entry.second);
    pulses.clear();
    // Fetched before the count is computed: this call prunes m_lightup, so computeLitCount then
    // counts the same renderers that the loop indexes.
    const std::vector<RenderBase2D*> renderers = lightupRenderers();
    const u32 lit = computeLitCount();
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        // With 5 renderers and a lit count of 2, indices 2 to 4 go dark and indices 0 and 1 get
        // full alpha. The lit ones are written only when fadeDuration is above 0; otherwise they
        // keep the alpha they have.
        if (i >= lit)
            renderers[i]->setAlpha(0.0f);
        else if (fadeDuration > 0.0f)
            renderers[i]->setAlpha(1.0f);
    }
    litCount = lit;
}

void ShowUniqueObjectContainerRenderersOnEvent::pulse() {
    const UniqueObjectContainer* shown = container();
    if (!shown || !m_node)
        return;
    const std::vector<RenderBase2D*> renderers = lightupRenderers();
    // With no capacity the container is full: nothing is left to blink, and
    // the stagger would divide by zero.
    if (shown->capacity == 0 || renderers.empty())
        return;
    const f32 perObject = static_cast<f32>(renderers.size()) / static_cast<f32>(shown->capacity);
    // The count is read afresh here, whereas litCount dates from the last refresh or
    // initialisation. Objects filed since then no longer blink, though the stagger below still
    // starts from the older count.
    const u32 lit = litFor(static_cast<u32>(renderers.size()), shown->capacity, shown->numStoredObjects());
    ActionManager& actions = ActionManager::instance();
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        // Here fadeDuration acts only as a switch for blinking the dark renderers; the timing
        // comes from pulseDuration alone. With pulseAll neither the lit count nor fadeDuration
        // matters.
        const bool blinks = pulseAll || (i >= lit && fadeDuration > 0.0f);
        if (!blinks)
            continue;
        RenderBase2D* renderer = renderers[i];
        // The stagger is measured in objects, not renderers. With 5 renderers for capacity 10,
        // perObject is 0.5; an offset of 2 and a pulseDuration of 1 give 2 / 0.5 * 2 * 1 / 10 =
        // 0.8. Fewer renderers per object thus mean longer gaps between neighbours.
        const f32 offset = pulseAll ? static_cast<f32>(i) : static_cast<f32>(i) - static_cast<f32>(litCount);
        // A count that dropped since the last refresh puts a dark renderer
        // below the lit count: it starts at once.
        const f32 delay = offset <= 0.0f ? 0.0f : offset / perObject * 2.0f * pulseDuration / 10.0f;
        Node* node = renderer->getNode();
        // Fading up and fading down take four tenths of pulseDuration each, so one blink lasts 0.8
        // of it after its delay.
        const f32 fade = 4.0f * pulseDuration / 10.0f;
        const PoolHandle sequence = actions.runSequence(
            new Actions::Delay(delay), new Actions::FadeNodeTo(node, fade, pulseAlpha),
            new Actions::FadeNodeTo(node, fade, 0.0f), new Actions::SendEvent(m_node, "pulseDone", renderer), nullptr);
        // A blink already running goes on; only its handle is replaced.
        pulses[renderer->handle().value()] = sequence;
    }
}

void ShowUniqueObjectContainerRenderersOnEvent::onPulseDone(void* renderer) {
    // The pointer is only compared: its renderer may be gone.
    for (auto it = pulses.begin(); it != pulses.end();) {
        // The map key is the handle's value, so the handle can be rebuilt from it. Entries of
        // vanished renderers are swept out along with the finished one.
        RenderBase2D* live = Actions::liveComponent<RenderBase2D>(PoolHandle(it->first));
        if (!live || static_cast<void*>(live) == renderer)
            it = pulses.erase(it);
        else
            ++it;
    }
}

// Acts only on the change from active to inactive; other calls go straight to the base class.
// isActive has to be asked before the base call, which is made last on each path.
u32 ShowUniqueObjectContainerRenderersOnEvent::applyActive(bool active) {
    if (active || !isActive())
        return Component::applyActive(active);
    for (RenderBase2D* renderer : lightupRenderers())
        renderer->setAlpha(0.0f);
    ActionManager& actions = ActionManager::instance();
    for (RenderBase2D* renderer : lightoffRenderers()) {
        color4f colour = renderer->blendColor();
        // The target keeps the renderer's own alpha, so only the colour goes to black. Each
        // renderer first waits its own random share of fadeDuration, so that the group does not
        // darken in step. Without a fade the colour is set at once.
        if (fadeDuration > 0.0f) {
            const color4f black(0.0f, 0.0f, 0.0f, colour.a);
            actions.runSequence(new Actions::Delay(fadeDuration * randomFloat(1.0f)),
                                new Actions::FadeNodeTo(renderer->getNode(), black, fadeDuration), nullptr);
        } else {
            colour.r = colour.g = colour.b = 0.0f;
            renderer->setBlendColor(colour);
        }
    }
    return Component::applyActive(false);
}

void ShowUniqueObjectContainerRenderersOnEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base class is always told false, so that a reinit is left to the end of this method,
    // when all the fields hold their new values.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    fadeDuration = own->fadeDuration;
    pulseAll = own->pulseAll;
    pulseAlpha = own->pulseAlpha;
    pulseDuration = own->pulseDuration;
    setEvent(own->event);
    setLightupNodes(own->lightupNodes);
    lightoffNodes = own->lightoffNodes;
    ignoreStoredObjects = own->ignoreStoredObjects;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ShowUniqueObjectContainerRenderersOnEvent::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->fadeDuration = fadeDuration;
    own->pulseAll = pulseAll;
    own->pulseAlpha = pulseAlpha;
    own->pulseDuration = pulseDuration;
    // The name lives in the binding, not in a field of the component, so it has to be fetched from
    // there.
    own->event = m_binding.name();
    own->lightupNodes = lightupNodes;
    own->lightoffNodes = lightoffNodes;
    own->ignoreStoredObjects = ignoreStoredObjects;
}

Component::Def* ShowUniqueObjectContainerRenderersOnEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One shared Def, built on the first call and kept for the life of the program; callers get it as
// const and must not free it.
const Component::Def* ShowUniqueObjectContainerRenderersOnEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
