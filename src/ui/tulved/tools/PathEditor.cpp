/*
 * Lets the user reshape Path components with mouse and keyboard, working on a flat list of
 * world-space copies of their points. That list, the selection and the hovered index are the
 * shared state: a copy names its path by handle and its place by index, so the live path is looked
 * up again before an edit. Most edits push an undo entry, change the live path and mark it
 * changed. A following rebuildPoints(true) writes marked paths to their definitions and refreshes
 * the copies, while UndoManager::snap() closes the undo step, so a whole drag counts as one.
 * Drawing reads the same state back to show markers, guides and lines.
 */
#include "ui/tulved/tools/PathEditor.h"

#include <algorithm>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/logic/Trigger.h"
#include "components/motion/Path.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "core/UndoManager.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "platform/Keys.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/tools/GraphicalEditor.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/tools/PathActions.h"
#include "utils/MathUtils.h"
#include "utils/Random.h"

namespace TUL {

namespace {

// Markers are drawn on this layer. The same number is the limit in draw() for looking a layer up
// in Layer::locked and Layer::visible.
constexpr u32 pathEdLayer = 52;
constexpr f32 pathEdDepth = 7.0f;
// Measured in screen pixels and multiplied by pixel() when used, so a point is equally easy to hit
// at any zoom. With 0.1 world units per pixel the radius is 1.5 world units.
constexpr f32 pathEdHitPixels = 15.0f;

// Gives null once the path behind the handle is gone. Copies of points can outlive their path, so
// each use has to allow for that.
Path* pathEdLive(PoolHandle handle) { return Actions::liveComponent<Path>(handle); }

// The node's own path of exactly the plain type: derived paths generate
// their points and are not reshaped by hand.
Path* pathEdExactOn(const Node* node) {
    // While Path has no type id there is nothing meaningful to compare with, so the search ends
    // before looking at any component.
    if (!node || Path::s_componentType.id == ComponentType::noId) return nullptr;
    for (Component* component : node->components())
        if (component && component->getType() && component->getType()->id == Path::s_componentType.id)
            return static_cast<Path*>(component);
    return nullptr;
}

f32 pathEdLength(const V2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A missing path or node counts as layer 0, so callers can pass the result of a failed lookup
// straight in.
u32 pathEdLayerOf(const Path* path) {
    const Node* node = path ? path->getNode() : nullptr;
    return node ? static_cast<u32>(node->layer()) : 0u;
}

// The engine's identity (a glm matrix made from 1 is not: its six numbers
// read as the engine's two columns and translation squash every point onto
// one line, and the marker is never seen).
void pathEdMarker(const V2f& at, f32 half, const color4f& colour) {
    drawBox(at - V2f(half, half), at + V2f(half, half), MathUtils::m23Identity(), colour, false, pathEdLayer,
            pathEdDepth);
}

// Rounds each axis to the nearest multiple of its step: with a step of (2, 2), (3.2, -4.9) becomes
// (4, -4). It divides by the step, so a zero step must be ruled out first, which callers do
// through pathEdGridShown().
V2f pathEdRound(const V2f& p, const V2f& step) {
    return V2f(std::round(p.x / step.x) * step.x, std::round(p.y / step.y) * step.y);
}

// The step is written even when the answer is false, but it may be divided by only after a true
// result, because that is when gridUsable() has accepted it.
bool pathEdGridShown(V2f& step) {
    step = GraphicalEditor::gridStep();
    return GUIManager::instance().showGrid && GraphicalEditor::gridUsable(step);
}

} // namespace

// A function-local static keeps one address for the whole run. reset() hands that address to the
// configuration as a bare pointer, so the object must not move or die early.
PathEditor::Settings& PathEditor::settings() {
    static Settings values;
    return values;
}

// ---- Lifecycle ------------------------------------------------------------------

void PathEditor::reset() {
    TulvedEditorBase::reset();
    hoveredPoint = -1;
    // Kept for commitPath(), which skips marking the override when this lookup found nothing.
    pointsProperty = PropertyManager::instance().findProperty("Path::Def", "points");
    PropertyManager& properties = PropertyManager::instance();
    // reset() can run more than once. Looking for one of the two properties first keeps the pair
    // from being registered again.
    if (!properties.findProperty("PathEditor", "weldDistance")) {
        properties.registerProperty(new Property<Settings, f32>(ValueType::F32, "PathEditor", "weldDistance", "",
                                                                false, &Settings::weldDistance, 0.001f));
        properties.registerProperty(new Property<Settings, f32>(ValueType::F32, "PathEditor", "snapDistance", "",
                                                                false, &Settings::snapDistance, 5.0f));
    }
    ConfigurationManager& configuration = ConfigurationManager::instance();
    void* object = static_cast<void*>(&settings());
    configuration.registerProperty("PathEditor.weldDistance", "PathEditor.weldDistance", object, "editor", true, true);
    configuration.registerProperty("PathEditor.snapDistance", "PathEditor.snapDistance", object, "editor", true, true);
}

void PathEditor::setActive(bool on) {
    // The game is paused before the base class switches the tool on. Switching off does not resume
    // it here.
    if (on) Tulvar::instance().setPaused(true);
    TulvedEditorBase::setActive(on);
}

// Ends every gesture and mode at once. Marks in changedPaths are dropped without a commit, and
// points already moved on a live path stay where they are.
void PathEditor::cancel() {
    insertMode = drawing = drawPending = false;
    pointPressed = pointDragging = rectPending = rectDragging = axisLock = false;
    snappedX = snappedY = false;
    lockHorizontal = lockVertical = axisLockArmed = false;
    selectedPoints.clear();
    hoveredPoint = -1;
    changedPaths.clear();
    if (active) rebuildPoints(false);
}

// ---- Points -----------------------------------------------------------------------

void PathEditor::markChanged(const Path* path) {
    // Stores the handle, not the pointer, so a path destroyed before the next rebuild leaves no
    // dangling entry.
    if (path) changedPaths.insert(path->handle());
}

bool PathEditor::isChanged(const Path* path) const { return path && changedPaths.count(path->handle()) != 0; }

bool PathEditor::isSelected(const PointRef& point) const {
    for (const PointRef& selected : selectedPoints)
        if (selected.sameAs(point)) return true;
    return false;
}

// Resolves the selected handles to live nodes and drops those that are gone. If none is left, the
// selection's current parent is edited instead, so its path stays reachable with nothing selected.
std::vector<Node*> PathEditor::editedNodes() const {
    std::vector<Node*> nodes;
    if (!selection) return nodes;
    for (const PoolHandle handle : selection->nodes)
        if (Node* node = Node::get(handle)) nodes.push_back(node);
    if (nodes.empty() && selection->hasParent)
        if (Node* parent = Node::get(selection->currentParent)) nodes.push_back(parent);
    return nodes;
}

// Call with true after an edit and with false when just the view of the points has to be renewed.
// Either way changedPaths ends up empty, so a false call forgets pending marks without writing
// them. A marked path is written only if it is found through editedNodes(). The hovered index is
// not adjusted, which is why its users check it against the list size.
void PathEditor::rebuildPoints(bool commit) {
    points.clear();
    for (Node* node : editedNodes()) collect(node, commit);
    changedPaths.clear();
    // A point whose path went, or whose index the path no longer has (after
    // 'r' or 'a'), would reach past the end of the path's lists.
    selectedPoints.erase(std::remove_if(selectedPoints.begin(), selectedPoints.end(),
                                        [](const PointRef& point) {
                                            const Path* path = pathEdLive(point.path);
                                            return !path || point.index >= path->points.size();
                                        }),
                         selectedPoints.end());
}

void PathEditor::collect(Node* node, bool commit) {
    if (Path::s_componentType.id == ComponentType::noId) return;
    std::vector<Component*> paths;
    // The result may hold several paths. Each is transformed by its own node below, not by the
    // node that was asked.
    node->getComponents(paths, static_cast<u16>(Path::s_componentType.id), true, true, true);
    for (Component* component : paths) {
        auto* path = static_cast<Path*>(component);
        Node* owner = path->getNode();
        if (!owner) continue;
        const bool changed = commit && isChanged(path);
        // Bounds are brought up to date before commitPath() runs, so whoever handles its event
        // finds them matching the new points.
        if (changed) path->updateBounds();
        for (std::size_t i = 0; i < path->points.size(); ++i) {
            const PointRef point{path->handle(), static_cast<u64>(i), owner->localToWorld(path->points[i])};
            points.push_back(point);
            // Selected points are separate copies. Without this refresh they would keep the
            // position from before the edit, and the next offset would be added to an old place.
            for (PointRef& selected : selectedPoints)
                if (selected.sameAs(point)) selected.position = point.position;
        }
        if (changed) commitPath(path);
    }
}

// Carries the live points over to the component's own definition, marks them as overridden and
// announces the change. The event goes last, so receivers see the definition already updated.
void PathEditor::commitPath(Path* path) {
    Node* node = path->getNode();
    if (!node) return;
    if (auto* def = static_cast<Path::Def*>(path->ownDef())) def->points = path->points;
    // The target is the node's present position, so the node itself is not displaced.
    NodeUtils::moveTo(node, node->position(), true, false);
    if (pointsProperty) TemplateManager::instance().setOverridden(path, pointsProperty, true);
    EventManager::instance().send(node, "pathChanged", this);
}

// World units covered by one screen pixel, taken from the x axis. Without a camera it is 1, which
// makes pixel distances and world distances the same.
f32 PathEditor::pixel() const { return camera ? camera->pixelSize().x : 1.0f; }

// Where a point seems to lie through a camera, after the parallax of its path's layer. Stored
// positions are free of parallax, so anything compared with the mouse or drawn on screen has to
// pass through here. A null camera gives the stored position.
V2f PathEditor::apparent(const PointRef& point, const Camera2D* through) const {
    if (!through) return point.position;
    return through->applyParallax(point.position, pathEdLayerOf(pathEdLive(point.path)));
}

bool PathEditor::insideView(const V2f& point) const {
    if (!camera) return true;
    const V2u window = Camera2D::windowSize();
    const V2f a = camera->screenToWorld(V2f(0.0f, 0.0f));
    const V2f b = camera->screenToWorld(V2f(static_cast<f32>(window.x), static_cast<f32>(window.y)));
    // The screen's corners may map to world corners in either order on each axis, so the smaller
    // and larger values are sorted out here. Points exactly on the border count as inside.
    return point.x >= std::min(a.x, b.x) && point.x <= std::max(a.x, b.x) && point.y >= std::min(a.y, b.y) &&
           point.y <= std::max(a.y, b.y);
}

// Returns an index into points, or -1. The first point within the radius wins, not the nearest, so
// overlapping points are picked in list order. It looks through the first camera, as draw() does
// for its markers, so a click matches what is seen.
i32 PathEditor::hitTestPoint(const V2f& world) const {
    const Camera2D* first = RenderManager::instance().firstCamera();
    const f32 radius = pathEdHitPixels * pixel();
    for (std::size_t i = 0; i < points.size(); ++i)
        if (pathEdLength(apparent(points[i], first) - world) <= radius) return static_cast<i32>(i);
    return -1;
}

// ---- Edits ------------------------------------------------------------------------

void PathEditor::movePathNodeTo(Path* path, i32 index, const V2f& world) {
    Node* node = path ? path->getNode() : nullptr;
    if (!node || index < 0 || static_cast<std::size_t>(index) >= path->points.size()) return;
    const V2f local = node->worldToLocal(world);
    auto* action = new Actions::MovePathNodeTo(path, index, local, 1.0f);
    // Pushed while the path still holds the old point.
    UndoManager::instance().push(new UndoManager::Entry("movePathNodeTo", action, path));
    path->setPoint(local, index);
    markChanged(path);
}

// Moves the hovered point to the target, after grid or neighbour snapping, and returns how far it
// really went, so that the rest of the selection can follow by the same amount. Holding ctrl turns
// both kinds of snapping off. Without a valid hovered point the result is zero and nothing moves.
V2f PathEditor::dragHoveredPoint(V2f target) {
    if (hoveredPoint < 0 || static_cast<std::size_t>(hoveredPoint) >= points.size()) return V2f(0.0f, 0.0f);
    // A copy, not a reference: rebuildPoints() below clears the list, and the old position is
    // needed for the delta.
    const PointRef hovered = points[static_cast<std::size_t>(hoveredPoint)];
    Path* path = pathEdLive(hovered.path);
    if (!path) return V2f(0.0f, 0.0f);
    // The mouse gives an apparent position, so the layer's parallax is taken out before comparing
    // with stored positions.
    if (camera) target = camera->removeParallax(target, pathEdLayerOf(path));
    if (!ctrlHeld) {
        V2f step;
        if (pathEdGridShown(step)) {
            target = pathEdRound(target, step);
        } else {
            snappedX = snappedY = false;
            m_snapCandidates.clear();
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (static_cast<i32>(i) == hoveredPoint) continue;
                const PointRef& other = points[i];
                // Selected points in view travel along with this drag, so snapping to them would
                // mean chasing a moving mark.
                if (isSelected(other) && insideView(apparent(other, camera))) continue;
                const f32 dx = std::fabs(other.position.x - target.x), dy = std::fabs(other.position.y - target.y);
                m_snapCandidates.push_back({other.position.x, other.position.y, dx, dy, dx * dx + dy * dy});
            }
            // With the nearest points first, each axis takes its value from the closest point that
            // qualifies on that axis.
            std::stable_sort(m_snapCandidates.begin(), m_snapCandidates.end(),
                             [](const SnapCandidate& a, const SnapCandidate& b) { return a.distance < b.distance; });
            // The setting is in pixels, so it is scaled to world units: 5 pixels at 0.1 units each
            // give 0.5.
            const f32 t = settings().snapDistance * pixel();
            // The axes snap independently and may use different points. With a threshold of 0.5
            // and a target of (10.3, 4.0), a point at (10.0, 9.0) gives x and one at (2.0, 4.2)
            // gives y, so the target becomes (10.0, 4.2).
            for (const SnapCandidate& candidate : m_snapCandidates) {
                if (!snappedY && candidate.dy < t) {
                    target.y = candidate.y;
                    snappedY = true;
                }
                if (!snappedX && candidate.dx < t) {
                    target.x = candidate.x;
                    snappedX = true;
                }
                if (snappedX && snappedY) break;
            }
        }
    }
    const V2f delta = target - hovered.position;
    points[static_cast<std::size_t>(hoveredPoint)].position = target;
    movePathNodeTo(path, static_cast<i32>(hovered.index), target);
    rebuildPoints(true);
    return delta;
}

void PathEditor::moveSelectedBy(const V2f& offset) {
    const bool hasHovered = hoveredPoint >= 0 && static_cast<std::size_t>(hoveredPoint) < points.size();
    const std::vector<PointRef> moved = selectedPoints;
    for (const PointRef& point : moved) {
        // dragHoveredPoint() has already moved this one, so moving it again would apply the offset
        // twice.
        if (hasHovered && point.sameAs(points[static_cast<std::size_t>(hoveredPoint)])) continue;
        movePathNodeTo(pathEdLive(point.path), static_cast<i32>(point.index), point.position + offset);
    }
}

// Picks by apparent position. Shift keeps the former selection, and alt takes points out instead
// of adding them. Since the selection is emptied first unless shift is held, alt has something to
// remove only together with shift. The corners may come in any order.
u32 PathEditor::selectPointsInRect(const V2f& a, const V2f& b) {
    hoveredPoint = -1;
    if (!shiftHeld) selectedPoints.clear();
    const V2f low(std::min(a.x, b.x), std::min(a.y, b.y)), high(std::max(a.x, b.x), std::max(a.y, b.y));
    for (const PointRef& point : points) {
        const V2f p = apparent(point, camera);
        if (p.x < low.x || p.x > high.x || p.y < low.y || p.y > high.y) continue;
        const bool selected = isSelected(point);
        if (!selected && !altHeld) {
            selectedPoints.push_back(point);
        } else if (selected && altHeld) {
            selectedPoints.erase(std::remove_if(selectedPoints.begin(), selectedPoints.end(),
                                                [&point](const PointRef& s) { return s.sameAs(point); }),
                                 selectedPoints.end());
        }
    }
    return static_cast<u32>(selectedPoints.size());
}

void PathEditor::addPointAtMouse() {
    V2f step;
    const bool grid = pathEdGridShown(step);
    // Least spacing between drawn points, in world units: the diagonal of a grid cell, or about
    // 1.41 without a grid. A step of (3, 4) asks for a distance of 5.
    const f32 minimum = grid ? pathEdLength(step) : 1.4142135f;
    const bool hasHovered = hoveredPoint >= 0 && static_cast<std::size_t>(hoveredPoint) < points.size();
    // Spacing is measured from the point drawn last, which is made the hovered one below. With
    // nothing hovered it starts from where the mouse was pressed.
    const V2f reference = hasHovered ? points[static_cast<std::size_t>(hoveredPoint)].position : pressWorld;
    if (pathEdLength(currentWorld - reference) < minimum) return;
    Node* node = selection ? selection->firstNode() : nullptr;
    if (Path* path = pathEdExactOn(node)) {
        const V2f local = node->worldToLocal(currentWorld);
        // Built before addPoint(), while the size of the list is still the index the new point
        // will get.
        auto* action = new Actions::InsertPathNode(path, static_cast<i32>(path->points.size()), local, 1.0f);
        auto* entry = new UndoManager::Entry("insertPathNodeByMouse", action, path);
        const u32 index = path->addPoint(local);
        PointRef point{path->handle(), index, currentWorld};
        if (grid) point.position = pathEdRound(point.position, step);
        points.push_back(point);
        hoveredPoint = static_cast<i32>(points.size() - 1);
        UndoManager::instance().push(entry);
        // Written through at once: a drawn point that reached only the live
        // path would be missing from the saved level.
        commitPath(path);
    }
    UndoManager::instance().snap();
}

void PathEditor::insertAtMouse() {
    Node* node = selection ? selection->firstNode() : nullptr;
    if (Path* path = pathEdExactOn(node)) {
        // Marked up front so that the rebuildPoints(true) at the end writes the path to its
        // definition.
        markChanged(path);
        const V2f local = node->worldToLocal(currentWorld);
        // The index is not known until the path has chosen the nearest place, so 0 is passed for
        // now and replaced below, before the entry is pushed.
        auto* action = new Actions::InsertPathNode(path, 0, local, 1.0f);
        auto* entry = new UndoManager::Entry("insertPathNodeByMouse", action, path);
        const i32 index = path->insertPointNearest(local);
        action->index = index;
        points.clear();
        points.push_back(PointRef{path->handle(), static_cast<u64>(index), currentWorld});
        hoveredPoint = 0;
        UndoManager::instance().push(entry);
    }
    UndoManager::instance().snap();
    rebuildPoints(true);
}

// Adds a node halfway between each selected point and the one before it on its path.
void PathEditor::insertPathNode() {
    for (std::size_t k = selectedPoints.size(); k > 0; --k) {
        const PointRef point = selectedPoints[k - 1];
        Path* path = static_cast<Path*>(ComponentManager::getComponentIfValid(Path::s_componentType.id, point.path));
        path = path ? pathEdLive(point.path) : nullptr;
        if (!path || point.index > path->points.size()) continue;
        const i32 index = static_cast<i32>(point.index);
        markChanged(path);
        // Taken before the edge is split, while both neighbours still have their old indices. For
        // index 2, with points 1 and 2 at (0, 0) and (4, 2), the middle is (2, 1).
        const V2f mid = (path->pointAt(index - 1) + path->pointAt(index)) * 0.5f;
        auto* entry = new UndoManager::Entry("insertPathNode", new Actions::InsertPathNode(path, index, mid, 1.0f),
                                             path);
        path->subdivideEdge(index);
        UndoManager::instance().push(entry);
    }
    UndoManager::instance().snap();
    rebuildPoints(true);
}

void PathEditor::removePathNode() {
    // Sorted by index and then walked from the back, so the highest index goes first and the lower
    // ones stay valid. With 1 and 3 selected, 3 is removed before 1; the other way round, 3 would
    // by then mean the former point 4.
    std::stable_sort(selectedPoints.begin(), selectedPoints.end(),
                     [](const PointRef& a, const PointRef& b) { return a.index < b.index; });
    for (std::size_t k = selectedPoints.size(); k > 0; --k) {
        const PointRef point = selectedPoints[k - 1];
        Path* path = pathEdLive(point.path);
        if (!path || point.index >= path->points.size()) continue;
        const i32 index = static_cast<i32>(point.index);
        markChanged(path);
        UndoManager::instance().push(
            new UndoManager::Entry("removePathNode", new Actions::RemovePathNode(path, index, 1.0f), path));
        path->removePoint(index);
    }
    selectedPoints.clear();
    UndoManager::instance().snap();
    rebuildPoints(true);
}

void PathEditor::selectAllPoints() {
    hoveredPoint = -1;
    selectedPoints = points;
    rebuildPoints(false);
}

// Adds the nodes carrying a trigger to the selection, leaving nodes already selected in place. The
// type id must match exactly, so types derived from Trigger are passed over.
void PathEditor::selectTriggerNodes() {
    hoveredPoint = -1;
    points.clear();
    selectedPoints.clear();
    if (selection && Trigger::s_componentType.id != ComponentType::noId) {
        std::vector<Component*> triggers;
        ComponentManager::getComponents(triggers, Trigger::s_componentType.id);
        for (Component* trigger : triggers)
            if (trigger && trigger->getType() && trigger->getType()->id == Trigger::s_componentType.id &&
                trigger->getNode())
                selection->addNode(trigger->getNode());
    }
    rebuildPoints(false);
}

void PathEditor::clearPoints() {
    if (!selection) return;
    for (const PoolHandle handle : selection->nodes) {
        Path* path = pathEdExactOn(Node::get(handle));
        if (!path) continue;
        while (!path->points.empty()) path->removePoint(static_cast<i32>(path->points.size() - 1));
        rebuildPoints(true);
    }
}

void PathEditor::resample() {
    if (!selection) return;
    for (const PoolHandle handle : selection->nodes) {
        Path* path = pathEdExactOn(Node::get(handle));
        if (!path || path->points.empty()) continue;
        const std::size_t n = path->points.size();
        V2fArray sampled;
        // Takes 2n - 1 samples at steps of 1 / 2n: three points give five samples, at 0, 1/6, 2/6,
        // 3/6 and 4/6. They are gathered in a separate list because sampling still reads the old
        // points.
        for (std::size_t i = 0; i + 1 < 2 * n; ++i)
            sampled.push_back(path->sampleSpline(static_cast<f32>(i) / static_cast<f32>(2 * n)));
        path->points = sampled;
        path->updateBounds();
        rebuildPoints(true);
    }
}

void PathEditor::jitter() {
    if (!selection) return;
    for (const PoolHandle handle : selection->nodes) {
        Node* node = Node::get(handle);
        Path* path = pathEdExactOn(node);
        if (!path) continue;
        // Each point is shifted relative to the one before it, so the first stays put. The
        // previous point is read from the live path and has therefore already been shifted when
        // its turn came.
        for (std::size_t i = 1; i < path->points.size(); ++i) {
            const V2f previous = path->points[i - 1], current = path->points[i];
            V2f d = current - previous;
            const f32 length = pathEdLength(d);
            // Two coinciding points have no direction. Leaving d at zero avoids a division by zero
            // and keeps such a point where it is.
            if (length > 0.0f) d = d / length;
            const f32 r = randomFloat(2.0f);
            const V2f moved(current.x + r * d.y, current.y + r * d.x);
            movePathNodeTo(path, static_cast<i32>(i), node->localToWorld(moved));
        }
    }
    UndoManager::instance().snap();
    rebuildPoints(true);
}

void PathEditor::snapAllToGrid() {
    const V2f step = GraphicalEditor::gridStep();
    // Written as a negated comparison so that a NaN step is refused as well as a tiny one. The
    // check must come before the divisions below. Whether the grid is shown does not matter here.
    if (!(step.x * step.x + step.y * step.y > 1e-6f) || !GraphicalEditor::gridUsable(step)) return;
    const std::vector<PointRef> all = points;
    for (const PointRef& point : all) {
        // Rounds down, unlike dragging, which takes the nearest line: with a step of 2, (3.9,
        // -0.5) goes to (2, -2).
        const V2f floored(std::floor(point.position.x / step.x) * step.x,
                          std::floor(point.position.y / step.y) * step.y);
        movePathNodeTo(pathEdLive(point.path), static_cast<i32>(point.index), floored);
    }
    UndoManager::instance().snap();
    rebuildPoints(true);
}

// Moves entries lying close together to their common mean, changing the list but not the paths.
// Closeness is measured from the first entry of a group and does not chain: with a distance of 1,
// x values 0, 0.8 and 1.6 make a group of the first two at 0.4, and 1.6 stays. The comparison is
// strict, so a distance of 0 welds nothing.
void PathEditor::weldGroups(std::vector<PointRef>& list, f32 distance) {
    std::vector<std::size_t> remaining(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) remaining[i] = i;
    while (!remaining.empty()) {
        const std::size_t first = remaining.front();
        std::vector<std::size_t> group{first};
        remaining.erase(remaining.begin());
        for (auto it = remaining.begin(); it != remaining.end();) {
            if (pathEdLength(list[*it].position - list[first].position) < distance) {
                group.push_back(*it);
                it = remaining.erase(it);
            } else {
                ++it;
            }
        }
        if (group.size() < 2) continue;
        V2f mean(0.0f, 0.0f);
        // Averaged after the group is complete, so the position used for the comparisons does not
        // drift while members are gathered.
        for (const std::size_t i : group) mean += list[i].position;
        mean = mean / static_cast<f32>(group.size());
        for (const std::size_t i : group) list[i].position = mean;
    }
}

void PathEditor::moveEntries(const std::vector<PointRef>& list) {
    for (const PointRef& point : list)
        movePathNodeTo(pathEdLive(point.path), static_cast<i32>(point.index), point.position);
}

void PathEditor::weldSelected() {
    // Here the reach is a number of pixels and so depends on the zoom, whereas weldAll() uses a
    // fixed distance in world units.
    weldGroups(selectedPoints, settings().snapDistance * pixel());
    moveEntries(selectedPoints);
    UndoManager::instance().snap();
    rebuildPoints(true);
}

void PathEditor::weldAll() {
    // Runs parallel to group: entry k of one belongs to entry k of the other, which lets the
    // welded positions be copied back to the right points. Points out of view take no part in the
    // welding.
    std::vector<std::size_t> visible;
    std::vector<PointRef> group;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (insideView(apparent(points[i], camera))) {
            visible.push_back(i);
            group.push_back(points[i]);
        }
    weldGroups(group, settings().weldDistance);
    for (std::size_t k = 0; k < visible.size(); ++k) points[visible[k]].position = group[k].position;
    const std::vector<PointRef> all = points;
    moveEntries(all);
    UndoManager::instance().snap();
    rebuildPoints(true);
}

void PathEditor::removePathComponent() {
    // Works with exactly one selected point, so there is no doubt which path is meant.
    if (selectedPoints.size() != 1) return;
    if (Path* path = pathEdLive(selectedPoints.front().path)) {
        // Done before the removal, since the handle is read from the path itself.
        changedPaths.erase(path->handle());
        if (Node* node = path->getNode()) node->removeComponent(path, true);
    }
    selectedPoints.clear();
    rebuildPoints(false);
}

void PathEditor::addPathComponent() {
    Node* node = selection ? selection->firstNode() : nullptr;
    if (!node || Path::s_componentType.id == ComponentType::noId) return;
    Component* component = node->addComponent(static_cast<u16>(Path::s_componentType.id), nullptr);
    if (!component) return;
    // The component starts without a definition and gets one of its own here, which is where
    // commitPath() later stores the points. It is read and attached before the component's stage
    // is raised.
    if (auto* def = static_cast<Path::Def*>(ComponentManager::createDef(Symbol("Path"), nullptr))) {
        def->autoCenter = false;
        component->readDef(def, true);
        component->setOwnDef(def);
    }
    node->raiseComponentStage(component);
    // The node has to be among the edited ones for the rebuild below to find the new path.
    selection->selectOnly(node->handle());
    rebuildPoints(false);
}

// ---- Input ------------------------------------------------------------------------

bool PathEditor::mousePressed(i32 x, i32 y, u32 button) {
    if (TulvedEditorBase::mousePressed(x, y, button)) return true;
    if (button != 0) {
        // Any other button breaks off the gesture that was waiting or under way and is then left
        // for others to handle.
        rectPending = pointPressed = pointDragging = drawPending = drawing = false;
        return false;
    }
    if (insertMode) {
        insertAtMouse();
        return true;
    }
    if (!rectDragging) {
        const i32 hit = hitTestPoint(pressWorld);
        if (hit < 0) {
            rectPending = true;
            hoveredPoint = -1;
            if (!shiftHeld) selectedPoints.clear();
        } else {
            pointPressed = true;
            const PointRef point = points[static_cast<std::size_t>(hit)];
            if (shiftHeld) {
                if (isSelected(point))
                    selectedPoints.erase(std::remove_if(selectedPoints.begin(), selectedPoints.end(),
                                                        [&point](const PointRef& s) { return s.sameAs(point); }),
                                         selectedPoints.end());
                else
                    selectedPoints.push_back(point);
            }
            // A point that is already selected keeps the whole selection, so several points can be
            // dragged by one of them. An unselected point replaces the selection unless shift is
            // held. If shift has just taken the point out, this press does not make it the hovered
            // one.
            if (isSelected(point)) {
                hoveredPoint = hit;
            } else if (!shiftHeld) {
                selectedPoints.assign(1, point);
                hoveredPoint = hit;
            }
        }
        // Closes the undo step here, so the coming drag does not merge with earlier edits.
        UndoManager::instance().snap();
    }
    return true;
}

bool PathEditor::mouseMoved(i32 x, i32 y) {
    if (TulvedEditorBase::mouseMoved(x, y)) return true;
    if (rectPending || rectDragging) {
        selectPointsInRect(pressWorld, previousWorld);
        rectDragging = true;
        rectPending = false;
    }
    if (drawPending || drawing) {
        addPointAtMouse();
        drawing = true;
        drawPending = false;
    }
    if (!pointDragging && !pointPressed) return false;
    V2f target = currentWorld;
    if (shiftHeld) {
        const V2f d = currentWorld - pressWorld;
        // Shift locks the drag to the axis with the larger movement since the press. A movement of
        // (3, -5) keeps x at its pressed value; when both are equal, y is held.
        if (std::fabs(d.y) > std::fabs(d.x)) target.x = pressWorld.x;
        else target.y = pressWorld.y;
    }
    axisLock = shiftHeld;
    const V2f delta = dragHoveredPoint(target);
    // Uses the movement after snapping, not that of the mouse, so the selected points keep their
    // arrangement. If snapping takes the leading point from (4, 4) to (6, 4), the others move by
    // (2, 0). Their positions were refreshed by the rebuild inside dragHoveredPoint().
    if (selectedPoints.size() > 1) moveSelectedBy(delta);
    rebuildPoints(true);
    pointDragging = true;
    pointPressed = false;
    return true;
}

bool PathEditor::mouseReleased(i32 x, i32 y, u32 button) {
    if (TulvedEditorBase::mouseReleased(x, y, button)) return true;
    if (button == 0) {
        if (pointDragging) {
            // No step was closed while the mouse moved, so the many small moves of one drag are
            // undone together.
            UndoManager::instance().snap();
            rebuildPoints(true);
        } else {
            rebuildPoints(false);
        }
    }
    hoveredPoint = -1;
    pointPressed = pointDragging = rectPending = rectDragging = drawPending = drawing = false;
    axisLock = snappedX = snappedY = false;
    return false;
}

bool PathEditor::keyDown(u32 key, bool alt, bool ctrl, bool shift) {
    if (TulvedEditorBase::keyDown(key, alt, ctrl, shift)) return true;
    if (guiBusy()) return false;
    switch (key) {
    case Key::ESCAPE:
        if (alt || ctrl || shift) return false;
        selectedPoints.clear();
        hoveredPoint = -1;
        return true;
    case Key::INS:
    case Key::PLUS:
        // Without shift a node is inserted, with shift and ctrl a whole component is added, and
        // shift alone is passed on. The removal keys below follow the same pattern.
        if (!shift) insertPathNode();
        else if (ctrl) addPathComponent();
        else return false;
        return true;
    case Key::BACKSPACE:
    case Key::MINUS:
    case Key::DEL:
        if (!shift) removePathNode();
        else if (ctrl) removePathComponent();
        else return false;
        return true;
    case Key::LEFT:
    case Key::RIGHT:
    case Key::UP:
    case Key::DOWN: {
        // The nudge is in world units and does not change with the zoom.
        const f32 s = shift ? 1.0f : 0.1f;
        const V2f offset = key == Key::LEFT    ? V2f(-s, 0.0f)
                           : key == Key::RIGHT ? V2f(s, 0.0f)
                           : key == Key::UP    ? V2f(0.0f, s)
                                               : V2f(0.0f, -s);
        moveSelectedBy(offset);
        // Each nudge is a step of its own.
        UndoManager::instance().snap();
        rebuildPoints(true);
        return true;
    }
    default:
        break;
    }
    // Other ctrl combinations are turned away in this block, so Ctrl+S or Ctrl+Z cannot fall
    // through to the plain S and Z commands below.
    if (ctrl) {
        switch (key) {
        case Key::A:
            selectAllPoints();
            return true;
        case Key::T:
            selectTriggerNodes();
            return true;
        case Key::W:
            if (shift) weldAll();
            else weldSelected();
            return true;
        default:
            return false;
        }
    }
    switch (key) {
    case Key::A:
        resample();
        return true;
    case Key::D:
        // Points are laid once the mouse moves, and no button has to be held. Letting go of the
        // key ends the drawing.
        drawPending = true;
        return true;
    case Key::I:
        insertMode = true;
        return true;
    case Key::R:
        clearPoints();
        return true;
    case Key::S:
        snapAllToGrid();
        return true;
    case Key::Z:
        jitter();
        return true;
    default:
        return false;
    }
}

bool PathEditor::keyUp(u32 key, bool alt, bool ctrl, bool shift) {
    if (TulvedEditorBase::keyUp(key, alt, ctrl, shift)) return true;
    if (guiBusy() || ctrl) return false;
    if (key == Key::D) {
        drawPending = drawing = false;
        return true;
    }
    if (key == Key::I) {
        insertMode = false;
        return true;
    }
    return false;
}

// ---- Drawing ----------------------------------------------------------------------

void PathEditor::draw() {
    RenderManager& render = RenderManager::instance();
    const Camera2D* first = render.firstCamera();
    const f32 px = pixel();
    for (const PoolHandle handle : selection ? selection->nodes : std::vector<PoolHandle>()) {
        Node* node = Node::get(handle);
        if (!node) continue;
        const Rect2f b = node->getLayerBounds(first);
        const u32 layer = static_cast<u32>(node->layer());
        // The limit is tested first because it guards the array lookups. A node on layer 52 or
        // above is never shown as blocked.
        const bool blocked = layer < 52 && (Layer::locked[layer] || !Layer::visible[layer]);
        drawRect(V2f(b.minX, b.minY), V2f(b.maxX, b.maxY),
                 blocked ? color4f(1.0f, 0.0f, 0.0f, 0.3f) : color4f(1.0f, 1.0f, 0.0f, 0.08f));
    }
    for (const PointRef& point : points)
        pathEdMarker(apparent(point, first), 3.0f * px,
                     point.index == 0 ? color4f(0.8f, 0.0f, 0.6f, 1.0f) : color4f(0.6f, 0.0f, 0.6f, 0.6f));
    const bool hasHovered = hoveredPoint >= 0 && static_cast<std::size_t>(hoveredPoint) < points.size();
    if (hasHovered) {
        const PointRef& hovered = points[static_cast<std::size_t>(hoveredPoint)];
        const V2f at = hovered.position;
        const color4f guide(0.0f, 0.8f, 0.3f, 1.0f);
        // A shared x shows as a vertical guide and a shared y as a horizontal one, each reaching
        // 200 world units to both sides.
        if (snappedX) drawLine(at - V2f(0.0f, 200.0f), at + V2f(0.0f, 200.0f), guide);
        if (snappedY) drawLine(at - V2f(200.0f, 0.0f), at + V2f(200.0f, 0.0f), guide);
        pathEdMarker(apparent(hovered, first), 3.0f * px, color4f(0.8f, 0.8f, 0.2f, 0.6f));
    }
    const color4f rectColour = axisLock ? color4f(0.0f, 0.8f, 0.3f, 1.0f) : color4f(0.9f, 0.9f, 0.4f, 0.6f);
    if (rectPending || rectDragging) drawRect(pressWorld, previousWorld, rectColour);
    // Drawn after the ordinary markers, at the same size, so the selection colour lies over them.
    for (const PointRef& point : selectedPoints) pathEdMarker(apparent(point, first), 3.0f * px, rectColour);

    const PoolHandle hoveredPath = hasHovered ? points[static_cast<std::size_t>(hoveredPoint)].path : PoolHandle();
    for (Node* node : editedNodes()) {
        if (Path::s_componentType.id == ComponentType::noId) break;
        std::vector<Component*> paths;
        node->getComponents(paths, static_cast<u16>(Path::s_componentType.id), true, true, true);
        for (Component* component : paths) {
            auto* path = static_cast<Path*>(component);
            Node* owner = path->getNode();
            if (!owner || path->points.empty()) continue;
            std::vector<V2f> line;
            line.reserve(path->points.size());
            const u32 layer = static_cast<u32>(owner->layer());
            // Lines come from the live paths and not from the copied points, with the parallax of
            // the owner's layer applied so that they meet the markers.
            for (const V2f& p : path->points) {
                const V2f world = owner->localToWorld(p);
                line.push_back(first ? first->applyParallax(world, layer) : world);
            }
            drawPolyline(line.data(), static_cast<i32>(line.size()),
                         path->handle() == hoveredPath ? color4f(0.8f, 0.0f, 0.6f, 1.0f)
                                                       : color4f(0.6f, 0.0f, 0.6f, 0.6f),
                         path->closed, false, V2f(0.0f, 0.0f));
        }
    }
    // Frames what the camera named camera1 sees, if there is one.
    if (const Camera2D* game = render.camera(Symbol("camera1"))) {
        const V2u window = Camera2D::windowSize();
        const V2f a = game->screenToWorld(V2f(0.0f, 0.0f));
        const V2f b = game->screenToWorld(V2f(static_cast<f32>(window.x), static_cast<f32>(window.y)));
        drawRect(V2f(std::min(a.x, b.x), std::min(a.y, b.y)), V2f(std::max(a.x, b.x), std::max(a.y, b.y)),
                 color4f(1.0f, 0.0f, 1.0f, 1.0f));
    }
    if (GUIManager::instance().showGrid) GraphicalEditor::drawGrid(camera);
}

} // namespace TUL
