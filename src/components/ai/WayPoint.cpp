/*
 * Builds the way point graph from node paths and lets renderers colour it for the debug drawing.
 * Before stage 3 a way point only stores its neighbour paths; stage 3 sends them through
 * setNeighbours, which fills links and linkLengths. A right click in the editor changes the path
 * list and runs the same step again. Renderers write into the groupColours of matching way points,
 * and a way point draws only while that map has an entry. Links are handles, so their users go
 * through live() and skip those that give null.
 */
#include "components/ai/WayPoint.h"

#include <cmath>
#include <cstring>
#include <string>
#include "components/ai/LiveComponent.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(WayPoint, UpdatePhase::DebugDraw)
TUL_REGISTER_COMPONENT(WayPointRenderer, UpdatePhase::FixedLogic)

namespace {

constexpr u32 wayPointDebugLayer = 52;
constexpr f32 wayPointDebugDepth = 7.0f;
// The longest text a level symbol keeps.
constexpr std::size_t wayPointMaxSymbolLength = 1023;

// Half the width of the node's world bounds, in the node's own x scale.
f32 rimDistance(Node* node) {
    const Rect2f& bounds = node->getWorldBounds();
    const f32 scale = node->worldScale().x;
    // A zero scale would make the division below give infinity or NaN. Otherwise bounds 6 wide at
    // scale 2 give 6 * 0.5 / 2 = 1.5.
    if (scale == 0.0f) return 0.0f;
    return (bounds.maxX - bounds.minX) * 0.5f / scale;
}

} // namespace

// ---- WayPoint ----------------------------------------------------------------

void WayPoint::registerProperties() {
    const PropertyRegistrar<Def> defs{"WayPoint::Def"};
    defs.field<std::vector<Symbol>>(ValueType::SymbolList, "neighbours", "visible=false", &Def::neighbours, {});
    defs.field<std::vector<Symbol>>(ValueType::SymbolList, "groups", "", &Def::groups, {});
    const PropertyRegistrar<WayPoint> own{"WayPoint"};
    own.rw<std::vector<Symbol>, &WayPoint::neighboursNames, &WayPoint::setNeighbours>(ValueType::SymbolList, "neighbours",
                                                                         "visible=false", {});
    own.field<std::vector<Symbol>>(ValueType::SymbolList, "groups", "", &WayPoint::groups, {});
}

WayPoint* WayPoint::live(PoolHandle handle) {
    // The type id comes from the handle, not from WayPoint, and the cast is unchecked, so callers
    // must pass only handles of way points or of types derived from it.
    return static_cast<WayPoint*>(liveComponent(handle.typeId(), handle));
}

void WayPoint::appendGroup(Symbol group, std::vector<PoolHandle>& out) {
    std::vector<Component*> all;
    ComponentManager::getComponents(all, s_componentType.id);
    for (Component* component : all) {
        const auto* point = static_cast<const WayPoint*>(component);
        // placed() is also false for a way point without a node. Handles already in the list stay,
        // since this only appends.
        if (point->state() != 0 && point->isInGroup(group) && point->placed()) out.push_back(point->handle());
    }
}

V2f WayPoint::worldPosition() const { return m_node ? m_node->worldPosition() : V2f(0.0f, 0.0f); }

bool WayPoint::placedAt(const V2f& at) {
    // A comparison with NaN is false and infinity exceeds the limit, so both fail without a test
    // of their own. At the limit two points differ by at most 2e18 on an axis, and the squared
    // distance is at most 4e36 + 4e36 = 8e36, still below the float maximum of about 3.4e38.
    return std::fabs(at.x) <= wayPointFarthest && std::fabs(at.y) <= wayPointFarthest;
}

bool WayPoint::placed() const { return m_node && placedAt(m_node->worldPosition()); }

void WayPoint::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3) return;
    // A way point at a place that is no number, or so far out that the
    // distances to it are none, is passed over by every creature; the level
    // hears of the position it gave.
    if (m_node && !placed()) {
        const auto pair = [](const V2f& v) { return DataChecks::text(v.x) + " " + DataChecks::text(v.y); };
        const auto fault = [](const V2f& v) {
            return std::isfinite(v.x) && std::isfinite(v.y)
                       ? "lies farther out than " + DataChecks::text(wayPointFarthest)
                       : std::string("is not a finite number");
        };
        const V2f given = m_node->position();
        const V2f world = m_node->worldPosition();
        // The node's own position decides who is named as the cause. A node at x = 5 that its
        // parents carry out to 2e18 is reported with its world position, while 2e18 given on the
        // node itself is reported directly.
        const std::string why =
            placedAt(given) ? "is placed by the node's parents at " + pair(world) + ", which " + fault(world)
                            : fault(given);
        DataChecks::report(this, "position", pair(given), why.c_str(), "no creature goes to this way point");
    }
    // The report above does not end the set-up: a misplaced way point still gets its links and its
    // listener.
    setNeighbours(neighbourPaths);
    EventManager& events = EventManager::instance();
    if (Event* clicked = events.getEvent(FixedSymbol("nodeRightClicked"))) {
        if (!clicked->isConnected(this)) clicked->connect<WayPoint, &WayPoint::onNodeRightClicked>(this);
        events.addListener(this, clicked);
    }
}

void WayPoint::release() {
    Component::release();
    neighbourPaths.clear();
    links.clear();
    linkLengths.clear();
    groupColours.clear();
}

bool WayPoint::isInGroup(Symbol group) const {
    // The empty group matches a way point that lists no groups; a way point with groups matches
    // only the names in its list.
    if (group.empty() && groups.empty()) return true;
    for (Symbol g : groups)
        if (g == group) return true;
    return false;
}

void WayPoint::setNeighbours(std::vector<Symbol> names) {
    // Other nodes may not exist yet before stage 3, so the names wait unresolved and no error is
    // logged for them.
    if (m_initStage < 3 || !m_node) {
        neighbourPaths = std::move(names);
        return;
    }
    std::vector<Node*> resolved;
    for (Symbol name : names) {
        if (Node* node = Node::findRelative(m_node, name))
            resolved.push_back(node);
        else
            TUL_LOG_ERROR("WayPoint on %s: no node \"%s\" to link to; the link is dropped", m_node->fullName().c_str(),
                          name.c_str());
    }
    // The old count is taken before the lists are emptied, because the test at the end needs it to
    // see whether links were added or dropped.
    const std::size_t before = neighbourPaths.size();
    neighbourPaths.clear();
    links.clear();
    linkLengths.clear();
    const V2f own = m_node->worldPosition();
    for (Node* node : resolved) {
        neighbourPaths.push_back(node->fullName());
        Component* found = node->findComponent(static_cast<u16>(s_componentType.id), true, Symbol(), true, false);
        // A node without a way point keeps its path in neighbourPaths but gets no link, so the two
        // lists can differ in length and must not be paired by index.
        if (!found) continue;
        links.push_back(found->handle());
        // The length is the straight distance at this moment: points at (0, 0) and (3, 4) give 5,
        // and moving one later leaves 5 until the neighbours are set again.
        linkLengths[found->handle()] = glm::length(node->worldPosition() - own);
    }
    // A changed count in the level scope goes back into the definition. With three stored paths of
    // which one finds no node, two remain, and the saved list is rewritten without the dead one.
    if (m_node->scope() == Symbol("level") && neighbourPaths.size() != before) writeBackNeighbours();
}

std::vector<Symbol> WayPoint::neighboursNames() const {
    std::vector<Symbol> names;
    Node* ownRoot = m_node ? m_node->root() : nullptr;
    for (PoolHandle handle : links) {
        const WayPoint* other = live(handle);
        if (!other || !other->getNode()) continue;
        Node* node = other->getNode();
        const char* path = node->fullName().c_str();
        // Under a shared root the first part of the path is replaced: "level.path.a" becomes
        // "root.path.a", and the root node itself, having no dot, becomes "root". With a root
        // named "ab" a path of 1022 characters would grow to 1024, over the limit of 1023, so the
        // full path is used.
        if (ownRoot && node->root() == ownRoot) {
            // Built whole: a cut name would be a dead link at the next load.
            // A root name shorter than "root" lengthens the name, and one
            // that no longer fits a symbol keeps the full path instead.
            const char* dot = std::strchr(path, '.');
            std::string name = std::string("root") + (dot ? dot : "");
            names.push_back(name.size() <= wayPointMaxSymbolLength ? Symbol(name) : node->fullName());
        } else {
            names.push_back(node->fullName());
        }
    }
    return names;
}

void WayPoint::writeBackNeighbours() {
    auto* own = static_cast<Def*>(ownDef());
    if (!own) return;
    own->neighbours = neighboursNames();
    if (const PropertyBase* property = PropertyManager::instance().findProperty("WayPoint::Def", "neighbours"))
        TemplateManager::instance().setOverridden(this, property, true);
}

void WayPoint::onNodeRightClicked(void* payload) {
    // The event reaches each way point that listens, and the selection test picks those that act.
    // With several selected, one click changes the link of each of them.
    if (!m_node || !EditorView::current().isSelected(m_node)) return;
    auto* clicked = static_cast<Node*>(payload);
    if (!clicked) return;
    Component* other = ComponentManager::findComponent(s_componentType.id, clicked->components());
    // A click on the way point's own node is ignored, so this never links a way point to itself.
    if (!other || other == this) return;
    std::vector<Symbol> paths = neighbourPaths;
    // Once resolved, neighbourPaths holds full names, so comparing with the full name finds an
    // existing link. The click is a toggle: a path that is found is removed, otherwise it is
    // added.
    const Symbol path = clicked->fullName();
    bool removed = false;
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        if (*it == path) {
            paths.erase(it);
            removed = true;
            break;
        }
    }
    if (!removed) paths.push_back(path);
    setNeighbours(paths);
    // setNeighbours writes back only in the level scope, so this call is what stores an edit made
    // in another scope.
    writeBackNeighbours();
}

void WayPoint::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setNeighbours(own->neighbours);
    groups = own->groups;
    if (reinit) onInitStage(nullptr, 1);
}

void WayPoint::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->neighbours = neighboursNames();
    own->groups = groups;
}

Component::Def* WayPoint::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WayPoint::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void WayPoint::update(u32 /*phase*/) {
    // An empty groupColours means no renderer has chosen this way point. Leaving here also keeps
    // the division by k below from being a division by zero.
    if (groupColours.empty() || !Tulvar::instance().debugStageActive() || !m_node) return;
    const V2f m = m_node->worldPosition();
    for (PoolHandle handle : links) {
        WayPoint* other = live(handle);
        if (!other || !other->getNode()) continue;
        Node* node = other->getNode();
        // The line takes the colour of the way point it leads to, from the first entry in the
        // map's order, or white if that point has none.
        const V4f c = other->groupColours.empty() ? V4f(1.0f, 1.0f, 1.0f, 1.0f) : other->groupColours.begin()->second;
        const V2f p = node->worldPosition();
        const V2f between = p - m;
        const f32 length = glm::length(between);
        if (length > 0.0f) {
            const V2f d = between / length;
            // The line is moved 0.1 sideways from its direction, so that links running both ways
            // do not cover each other. From (0, 0) to (10, 0) the offset is (0, 0.1), and on the
            // way back it is (0, -0.1). With a rim distance of 1 the first line ends at (9, 0.1).
            const V2f o = 0.1f * V2f(-d.y, d.x);
            const V2f e = p + o - rimDistance(node) * d;
            drawLine(m + o, e, c);
            drawCircle(e, V4f(c.r, c.g, c.b, 0.3f), true, V2f(0.0f, 0.0f), wayPointDebugLayer, 1.0f, wayPointDebugDepth);
        } else {
            // Two way points on one spot give no direction: only the dot.
            drawCircle(p, V4f(c.r, c.g, c.b, 0.3f), true, V2f(0.0f, 0.0f), wayPointDebugLayer, 1.0f, wayPointDebugDepth);
        }
    }
    // Each group gets a circle of its own size around the same centre, from the largest down. With
    // three groups the sizes are the full rim distance, two thirds and one third of it, so each
    // colour keeps a visible share.
    const f32 k = static_cast<f32>(groupColours.size());
    const f32 radius = rimDistance(m_node);
    u32 i = 0;
    for (const auto& [group, colour] : groupColours) {
        drawCircle(m, colour, true, V2f(0.0f, 0.0f), wayPointDebugLayer, (k - static_cast<f32>(i)) * radius / k, wayPointDebugDepth);
        ++i;
    }
}

// ---- WayPointRenderer ----------------------------------------------------------

void WayPointRenderer::registerProperties() {
    const PropertyRegistrar<Def> defs{"WayPointRenderer::Def"};
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, false);
    defs.field<std::vector<Symbol>>(ValueType::SymbolList, "groups", "", &Def::groups, {});
    defs.field<V4f>(ValueType::Color4f, "color", "", &Def::color, V4f(1.0f, 1.0f, 1.0f, 1.0f));
    defs.field<bool>(ValueType::Bool, "exclusiveGroup", "", &Def::exclusiveGroup, false);
    const PropertyRegistrar<WayPointRenderer> own{"WayPointRenderer"};
    own.rw<bool, &WayPointRenderer::visible, &WayPointRenderer::setVisible>(ValueType::Bool, "visible", "", false);
    own.field<std::vector<Symbol>>(ValueType::SymbolList, "groups", "", &WayPointRenderer::groups, {});
    own.rw<V4f, &WayPointRenderer::color, &WayPointRenderer::setColor>(ValueType::Color4f, "color", "",
                                                                       V4f(1.0f, 1.0f, 1.0f, 1.0f));
    own.field<bool>(ValueType::Bool, "exclusiveGroup", "", &WayPointRenderer::exclusiveGroup, false);
}

void WayPointRenderer::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 3) return;
    setVisible(m_visible);
    setColor(m_color);
    // The period belongs to the component type, not to this instance, so all renderers share it.
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedLogic, 1.0f);
}

void WayPointRenderer::setVisible(bool visible) {
    m_visible = visible;
    if (m_initStage < 3) return;
    std::vector<Component*> all;
    ComponentManager::getComponents(all, WayPoint::s_componentType.id);
    // The count is noted on each pass, also when hiding, because update compares against it to
    // notice new way points.
    wayPointCount = static_cast<u32>(all.size());
    for (Component* component : all) {
        auto* wayPoint = static_cast<WayPoint*>(component);
        // With exclusiveGroup a way point that lists two or more groups is passed over; one with a
        // single group or none can still match.
        if (exclusiveGroup && wayPoint->groups.size() > 1) continue;
        for (Symbol group : groups) {
            if (!wayPoint->isInGroup(group)) continue;
            if (visible)
                wayPoint->groupColours.emplace(group, m_color);
            else
                wayPoint->groupColours.erase(group);
        }
    }
}

void WayPointRenderer::setColor(V4f color) {
    m_color = color;
    // Setting the visibility again is what carries the colour on to the way points; before stage 3
    // that call only stores the flag.
    setVisible(m_visible);
}

void WayPointRenderer::update(u32 /*phase*/) {
    // With wayPointCount at 12 a used count of 13 starts a new pass over all way points, while 12
    // costs only this comparison.
    if (m_visible && ComponentManager::usedCount(WayPoint::s_componentType.id) > wayPointCount) setVisible(true);
}

void WayPointRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setVisible(own->visible);
    groups = own->groups;
    // The colour is set after the groups because setColor runs setVisible again, and that pass is
    // the one that covers the new group list.
    setColor(own->color);
    exclusiveGroup = own->exclusiveGroup;
    if (reinit) onInitStage(nullptr, 1);
}

void WayPointRenderer::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->visible = m_visible;
    own->groups = groups;
    own->color = m_color;
    own->exclusiveGroup = exclusiveGroup;
}

Component::Def* WayPointRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WayPointRenderer::defaultDef() const {
    // One shared instance is made at the first call and never freed, so the returned pointer stays
    // valid; createDef instead makes a new object each time.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
