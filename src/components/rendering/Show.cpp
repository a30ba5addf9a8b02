/*
 * Gathers the render components under a node into a list of handles and switches them on or off
 * together. readDef stores the exclusion paths, stage 2 joins them to the node's name and walks
 * the subtree, and setShown works on the list that walk left. The soup event repeats the walk and
 * applies the stored state again through refresh. The list is a snapshot: a renderer added later
 * joins it only when the walk is repeated.
 */
#include "components/rendering/Show.h"

#include <string>
#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Show, UpdatePhase::None)

void Show::registerProperties() {
    const PropertyRegistrar<Def> defs{"Show::Def"};
    defs.field<SymbolArray>(ValueType::SymbolList, "excludePaths", "", &Def::excludePaths, SymbolArray());

    const PropertyRegistrar<Show> own{"Show"};
    own.field<SymbolArray>(ValueType::SymbolList, "excludePaths", "", &Show::excludePaths, SymbolArray());
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<Show, &Show::show>("Show", "show", ""));
    pm.registerProperty(new CallbackProperty<Show, &Show::hide>("Show", "hide", ""));
}

// The effects share the motion components' engine object, so a test can run
// them on a clock of its own.
f64 Show::scaledTime() { return MotionClock::engine().gameTime(); }
f64 Show::realTime() { return MotionClock::engine().timeSinceStart(); }
f64 Show::frameTime() { return MotionClock::engine().scaledDelta(); }

void Show::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_shown = true;
        // A pooled object is reused: nothing of its former group stays.
        m_renderers.clear();
        m_excludedNodes.clear();
        if (m_node)
            m_node->makeDynamic(true);
    } else if (stage == 2) {
        collectRenderers();
        // Without a node the path would name the global event.
        if (!m_node)
            return;
        EventManager& events = EventManager::instance();
        if (Event* soup = events.getNodeEvent(m_node, "soupConfigured")) {
            // Keeps a repeated stage 2 from connecting the handler a second time.
            if (!soup->isConnected(this))
                soup->connect<Show, &Show::onSoupConfigured>(this);
            events.addListener(this, soup);
        }
    }
}

// Only the handles are dropped: renderers that were hidden stay hidden.
void Show::release() {
    m_renderers.clear();
    m_excludedNodes.clear();
    Component::release();
}

void Show::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base gets false so that a requested re-initialisation waits until excludePaths is stored
    // below.
    Component::readDef(def, false);
    excludePaths = static_cast<const Def*>(def)->excludePaths;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Show::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->excludePaths = excludePaths;
}

Component::Def* Show::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Show::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Show::collectRenderers() {
    m_excludedNodes.clear();
    m_renderers.clear();
    if (!m_node)
        return;
    // Joined as a string: a deep node path must still match its exclusion
    // (only the symbol's own length limit applies).
    const std::string base = m_node->fullName().c_str();
    for (Symbol entry : excludePaths) {
        if (entry.empty())
            continue;
        // On node "a.b" the entry "c.d" becomes "a.b.c.d". It must equal a node's full name
        // exactly; an entry that matches none excludes nothing.
        m_excludedNodes.insert(Symbol(base + "." + entry.c_str()));
    }
    collectFrom(m_node);
}

void Show::collectFrom(Node* node) {
    // Tested before anything is gathered, so returning here leaves out the node's own renderers
    // and its whole subtree.
    if (m_excludedNodes.count(node->fullName()) != 0) {
        node->makeDynamic(true);
        return;
    }
    const u32 renderType = RenderBase2D::s_componentType.id;
    if (renderType != ComponentType::noId) {
        std::vector<Component*> found;
        node->getComponents(found, static_cast<u16>(renderType), true, false, true);
        for (Component* component : found)
            m_renderers.push_back(component->handle());
    }
    // A copy: nothing here changes the children, but the list is the node's.
    const std::vector<Node*> children = node->children();
    for (Node* child : children)
        collectFrom(child);
}

// The state is stored even when the group is empty, so refresh can apply it to renderers found
// later. Showing an already shown group still resets the alphas: with a saved alpha of 0.8 faded
// to 0.2, show gives 0.8, while hide leaves 0.2.
void Show::setShown(bool shown) {
    m_shown = shown;
    forEachRenderer([shown](RenderBase2D& renderer) {
        renderer.applyActive(shown);
        renderer.setVisible(shown);
        if (shown)
            renderer.setAlpha(renderer.savedBlendColor().a);
    });
}

void Show::refresh() {
    collectRenderers();
    setShown(m_shown);
}

void Show::restoreAlphas() {
    forEachRenderer([](RenderBase2D& renderer) { renderer.setAlpha(renderer.savedBlendColor().a); });
}

// The pointers are looked up at this call and may dangle once a renderer is destroyed, so use them
// at once and don't store them.
std::vector<RenderBase2D*> Show::renderers() const {
    std::vector<RenderBase2D*> out;
    forEachRenderer([&out](RenderBase2D& renderer) { out.push_back(&renderer); });
    return out;
}

} // namespace TUL
