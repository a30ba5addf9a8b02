#include "ui/tulved/tools/GraphicalEditor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/NodeUtilsDetail.h"
#include "core/actions/NodeActions.h"
#include "core/actions/ReplaceNodes.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/TemplateManager.h"
#include "core/Tulvar.h"
#include "core/UndoManager.h"
#include "graphics/Camera2D.h"
#include "graphics/DebugDraw.h"
#include "graphics/RenderManager.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"

namespace TUL {

namespace {

constexpr f32 graphEdMoveThreshold = 5.0f;
constexpr f32 graphEdRectThreshold = 8.0f;

f32 graphEdPixelDistance(const V2f& a, const V2f& b) {
    const V2f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

bool graphEdLayerPickable(const Node* node) {
    const u32 layer = static_cast<u32>(node->layer());
    return layer < static_cast<u32>(Layer::count) && Layer::visible[layer] && !Layer::locked[layer];
}

f32 graphEdDiagonal(Node* node) {
    const Rect2f& b = node->getWorldBounds();
    return b.width() * b.width() + b.height() * b.height();
}

// Puts the node on a layer, its definition and template override mark
// included.
void graphEdApplyLayer(Node* node, Layer::Value layer, bool updateDef) {
    node->setLayer(layer);
    node->updateLayer(layer);
    if (updateDef && node->def()) {
        node->def()->layer = layer;
        NodeUtils::Detail::markOverridden(node, Node::defPropertyHandles().layer, true);
    }
}

// The undo record of a layer change: a revert goes back to the layer the
// node had at start, a second revert forward to the new one.
class GraphicalEditorLayerAction : public Actions::NodeAction {
public:
    GraphicalEditorLayerAction(Node* node, bool updateDef, Layer::Value to)
        : NodeAction(node, updateDef, 0.0f), target(to) {}
    void start() override {
        NodeAction::start();
        if (Node* n = getNode()) {
            from = n->layer();
            markToRestore = TemplateManager::instance().isOverridden(n, Node::defPropertyHandles().layer);
        }
    }
    void update(f32) override {
        if (Node* n = getNode()) graphEdApplyLayer(n, target, updateDef);
    }
    void reverse() override { std::swap(from, target); }
    // The layer's override mark goes back with the layer.
    void revert() override {
        Node* n = getNode();
        if (!n) return;
        const PropertyBase* property = Node::defPropertyHandles().layer;
        const bool markNow = TemplateManager::instance().isOverridden(n, property);
        NodeAction::revert();
        if (updateDef && Node::get(node)) {
            NodeUtils::Detail::markOverridden(n, property, markToRestore);
            markToRestore = markNow;
        }
    }

    Layer::Value from = Layer::Value{};
    Layer::Value target;
    bool markToRestore = false;
};

} // namespace

void GraphicalEditor::reset() {
    TulvedEditorBase::reset();
    dragged = pressedOnSelection = rectSelecting = rectArmed = false;
    setDragMode(0);
    hoveredHandle = -1;
    focus = PoolHandle();
    lockHorizontal = lockVertical = axisLockArmed = false;
    showAllFrames = cycleMode = doubleClickPending = false;
    updateDefinitions = true;
    forgetPointerNodes();
    grabOffsets.clear();
    turnsLeftOut.clear();
    registerProperties();
}

void GraphicalEditor::registerProperties() {
    PropertyManager& properties = PropertyManager::instance();
    if (!properties.findProperty("GraphicalEditor", "pauseOnMouseDown"))
        properties.registerProperty(new Property<GraphicalEditor, bool>(
            ValueType::Bool, "GraphicalEditor", "pauseOnMouseDown", "", false, &GraphicalEditor::pauseOnMouseDown,
            false));
    ConfigurationManager::instance().registerProperty("pauseOnMouseDown", "GraphicalEditor.pauseOnMouseDown",
                                                      static_cast<void*>(this), "editor", false, true);
}

void GraphicalEditor::clearHistory() { UndoManager::instance().clear(); }

void GraphicalEditor::forgetPointerNodes() {
    visited.clear();
    underPointer.clear();
}

void GraphicalEditor::computeFrame() {
    if (selection) selection->computeBounds(frame);
}

Node* GraphicalEditor::currentParentNode() const {
    return selection && selection->hasParent ? Node::get(selection->currentParent) : nullptr;
}

V2f GraphicalEditor::gridStep() {
    const GUIManager& gui = GUIManager::instance();
    const Camera2D* editorCamera = RenderManager::instance().directorsCamera();
    const f32 zoom = editorCamera ? editorCamera->zoom : 1.0f;
    f32 factor = 0.5f;
    if (zoom < 0.5f) factor = 20.0f;
    else if (zoom < 1.0f) factor = 10.0f;
    else if (zoom < 2.0f) factor = 5.0f;
    else if (zoom <= 10.0f) factor = 1.0f;
    return gui.grid * factor;
}

bool GraphicalEditor::gridUsable(const V2f& step) {
    return std::isfinite(step.x) && std::isfinite(step.y) && step.x > 0.0f && step.y > 0.0f;
}

// ---- Picking ----------------------------------------------------------------

void GraphicalEditor::hoverPick(const V2f& point) {
    if (!selection) return;
    std::vector<Node*> candidates;
    bool includeChildren = false;
    const NodeTemplate* family = nullptr;
    if (InputManager::instance().isKeyDown(Key::T) && selection->count() == 1)
        if (Node* only = selection->firstNode(); only && TemplateManager::instance().getInstanceInfo(only)) {
            const auto* root = static_cast<const TemplateBase*>(TemplateManager::instance().getRootTemplate(only, nullptr));
            if (root && root != static_cast<const void*>(only) && root->kind == 1 && !root->name.empty())
                family = static_cast<const NodeTemplate*>(root);
        }
    if (family) {
        // 't' held: among the instances of the selected node's template
        // and of the templates derived from it.
        std::vector<const void*> instances;
        family->getInstances(instances, true);
        TemplateManager& templates = TemplateManager::instance();
        for (const void* object : instances) {
            const TemplateInstanceRecord* record = templates.getInstanceInfo(object);
            if (!record || record->kind != 0) continue;
            candidates.push_back(const_cast<Node*>(static_cast<const Node*>(object)));
        }
        includeChildren = true;
    } else if (Node* parent = currentParentNode()) {
        if (ctrlHeld) {
            std::vector<Node*> all;
            parent->getDescendants(all);
            for (Node* node : all)
                if (altHeld || node->getComponent<Box2dBody>()) candidates.push_back(node);
        } else {
            parent->getChildren(candidates);
        }
        includeChildren = true;
    } else {
        candidates = Node::rootNodes();
        const std::vector<Node*>& spawned = Node::spawnedRootNodes();
        candidates.insert(candidates.end(), spawned.begin(), spawned.end());
    }
    pickAmong(point, includeChildren, candidates);
}

void GraphicalEditor::pickAmong(const V2f& point, bool includeChildren, std::vector<Node*>& candidates) {
    if (!selection) return;
    std::vector<Node*> found;
    focus = selection->pickNode(point, found, includeChildren, &candidates);
    underPointer.clear();
    for (Node* node : found) underPointer.push_back(node->handle());
}

void GraphicalEditor::focusNextStacked(bool layerChecked) {
    // Nodes that died since the hover drop out here.
    std::vector<Node*> stack;
    for (const PoolHandle handle : underPointer)
        if (Node* node = Node::get(handle)) stack.push_back(node);
    std::stable_sort(stack.begin(), stack.end(),
                     [](Node* a, Node* b) { return graphEdDiagonal(a) < graphEdDiagonal(b); });
    if (stack.empty()) {
        visited.clear();
        return;
    }
    Node* next = nullptr;
    for (Node* node : stack)
        if (std::find(visited.begin(), visited.end(), node->handle()) == visited.end()) {
            next = node;
            break;
        }
    if (!next) {
        visited.clear();
        next = stack.front();
    }
    if (layerChecked && !graphEdLayerPickable(next)) return;
    visited.push_back(next->handle());
    focus = next->handle();
}

void GraphicalEditor::focusFirstSelected() {
    if (selection && selection->count() > 0 && dragMode != 0)
        if (Node* first = selection->firstNode()) focus = first->handle();
}

void GraphicalEditor::clickSelect(const V2f&) {
    if (!selection) return;
    if (cycleMode) focusNextStacked(true);
    if (!Node::get(focus)) {
        selection->clear();
    } else if (selection->contains(focus)) {
        if (shiftHeld) selection->remove(focus);
    } else if (shiftHeld) {
        selection->add(focus);
    } else {
        selection->selectOnly(focus);
    }
    if (selection->count() > 0) {
        selection->removeLocked();
        if (manager) manager->refreshNodeBrowser();
    }
    notifyLayers();
}

// ---- Edits ------------------------------------------------------------------

bool GraphicalEditor::mayEdit(Node* node) const {
    return node && (GUIManager::instance().isPausedForEditing() || !node->hasPhysicalChild());
}

void GraphicalEditor::moveNode(Node* node, const V2f& position) {
    if (!mayEdit(node)) return;
    GUIManager& gui = GUIManager::instance();
    V2f target = position;
    const V2f step = gridStep();
    if (gui.showGrid && (dragMode == 0 || dragMode == 1) && gridUsable(step)) {
        const V2f old = node->position();
        node->setPosition(target);
        const V2f p = node->pivotWorldPosition();
        node->setPosition(old);
        const V2f s(std::floor(p.x / step.x) * step.x, std::floor(p.y / step.y) * step.y);
        V2f correction = s - p;
        if (Node* parent = node->parent())
            correction = parent->worldToLocal(s) - parent->worldToLocal(p);
        target = target + correction;
    }
    NodeUtils::moveTo(node, target, updateDefinitions, true);
}

void GraphicalEditor::rotateNode(Node* node, f32 radians) {
    if (mayEdit(node)) NodeUtils::rotateTo(node, updateDefinitions, true, radians);
}

void GraphicalEditor::scaleNode(Node* node, const V2f& scale) {
    if (mayEdit(node)) NodeUtils::scaleTo(node, scale, updateDefinitions, true);
}

void GraphicalEditor::shearNode(Node* node, const V2f& shear) {
    if (mayEdit(node)) NodeUtils::shearTo(node, shear, updateDefinitions, true);
}

template <class Apply, class Restore, class Commit>
void GraphicalEditor::keepPivot(Node* node, Apply apply, Restore restore, Commit commit) {
    if (!mayEdit(node)) return;
    const V2f pivot = frame.pivot;
    const V2f c = node->worldToLocal(pivot);
    apply();
    const V2f w = node->localToWorld(c);
    V2f origin = node->worldPosition() + (pivot - w);
    if (Node* parent = node->parent()) origin = parent->worldToLocal(origin);
    restore();
    moveNode(node, origin);
    commit();
}

void GraphicalEditor::rotateSelectionBy(f32 radians) {
    if (!selection) return;
    for (const PoolHandle handle : std::vector<PoolHandle>(selection->nodes)) {
        Node* node = Node::get(handle);
        if (!node) continue;
        const f32 old = node->rotation();
        f32 value = old + radians;
        if (shiftHeld) {
            constexpr f32 quarter = 0.7853982f;
            f32& leftOut = turnsLeftOut[handle];
            const f32 wanted = value + leftOut;
            value = std::round(wanted / quarter) * quarter;
            leftOut = wanted - value;
        } else {
            turnsLeftOut.erase(handle);
        }
        keepPivot(
            node, [&] { node->setRotation(value); }, [&] { node->setRotation(old); },
            [&] { rotateNode(node, value); });
    }
}

void GraphicalEditor::scaleSelectionBy(const V2f& factors) {
    if (!selection) return;
    for (const PoolHandle handle : std::vector<PoolHandle>(selection->nodes)) {
        Node* node = Node::get(handle);
        if (!node) continue;
        const V2f old = node->scale();
        const V2f value(old.x * factors.x, old.y * factors.y);
        keepPivot(
            node, [&] { node->setScale(value); }, [&] { node->setScale(old); }, [&] { scaleNode(node, value); });
    }
}

void GraphicalEditor::shearSelectionBy(const V2f& delta) {
    if (!selection) return;
    for (const PoolHandle handle : std::vector<PoolHandle>(selection->nodes)) {
        Node* node = Node::get(handle);
        if (!node) continue;
        const V2f old = node->shear();
        const V2f value = old + delta;
        keepPivot(
            node, [&] { node->setShear(value); }, [&] { node->setShear(old); }, [&] { shearNode(node, value); });
    }
}

i32 GraphicalEditor::pickHandle(const V2f& point) const {
    if (!selection || !selection->firstNode() || !camera) return -1;
    const f32 reach = 6.0f * camera->pixelSize().x;
    const V2f* points[8] = {&frame.corners[0],     &frame.corners[1],     &frame.corners[2],
                            &frame.corners[3],     &frame.edgeCentres[0], &frame.edgeCentres[1],
                            &frame.edgeCentres[2], &frame.edgeCentres[3]};
    for (i32 i = 0; i < 8; ++i)
        if (std::fabs(points[i]->x - point.x) <= reach && std::fabs(points[i]->y - point.y) <= reach) return i;
    return -1;
}

bool GraphicalEditor::transformByPointer() {
    Node* first = selection ? selection->firstNode() : nullptr;
    if (!first) return false;
    const V2f centre = camera ? camera->applyParallax(frame.pivot, static_cast<u32>(first->layer())) : frame.pivot;
    const V2f now = currentWorld - centre, before = previousWorld - centre;
    if (dragMode == 2) {
        rotateSelectionBy(std::atan2(now.y, now.x) - std::atan2(before.y, before.x));
    } else if (dragMode == 3) {
        // A pointer on or through the pivot gives no usable ratio: such a
        // step changes nothing rather than writing an infinite scale.
        const f32 r = std::sqrt(now.x * now.x + now.y * now.y) / std::sqrt(before.x * before.x + before.y * before.y);
        if (!std::isfinite(r) || r == 0.0f) return true;
        V2f factors(r, r);
        if (axisLockArmed) {
            if (!lockHorizontal && !lockVertical) {
                const V2f motion = currentWorld - previousWorld;
                if (std::fabs(motion.x) > std::fabs(motion.y)) lockHorizontal = true;
                else lockVertical = true;
            }
            if (lockHorizontal) factors = lockVertical ? V2f(1.0f, 1.0f) : V2f(r, 1.0f);
            else factors = V2f(1.0f, r);
        }
        scaleSelectionBy(factors);
    } else if (dragMode == 4) {
        V2f d = currentWorld - previousWorld;
        if (!lockHorizontal && !lockVertical) {
            if (std::fabs(d.y) < std::fabs(d.x)) lockHorizontal = true;
            else lockVertical = true;
        }
        if (lockHorizontal) {
            d.x = 0.0f;
            if (lockVertical) d.y = 0.0f;
        } else if (lockVertical) {
            d.y = 0.0f;
        }
        shearSelectionBy(V2f(d.y / 2.0f, d.x / 2.0f));
    }
    return true;
}

V2f GraphicalEditor::localForApparent(Node* node, const V2f& apparent) const {
    V2f world = camera ? camera->removeParallax(apparent, static_cast<u32>(node->layer())) : apparent;
    if (Node* parent = node->parent()) return parent->worldToLocal(world);
    return world;
}

void GraphicalEditor::moveSelectionBy(const V2f& delta) {
    if (!selection) return;
    const std::vector<PoolHandle> nodes = selection->nodes;
    for (const PoolHandle handle : nodes) {
        Node* node = Node::get(handle);
        if (!node) continue;
        moveNode(node, localForApparent(node, node->parallaxWorldPosition() + delta));
    }
}

bool GraphicalEditor::nudge(u32 key) {
    if (ctrlHeld || altHeld) return false;
    const f32 s = shiftHeld ? 10.0f : 1.0f;
    V2f delta(0.0f, 0.0f);
    switch (key) {
    case Key::LEFT: delta = V2f(-0.1f * s, 0.0f); break;
    case Key::RIGHT: delta = V2f(0.1f * s, 0.0f); break;
    case Key::UP: delta = V2f(0.0f, 0.1f * s); break;
    case Key::DOWN: delta = V2f(0.0f, -0.1f * s); break;
    default: return false;
    }
    moveSelectionBy(delta);
    UndoManager::instance().snap();
    return true;
}

// ---- Groups, layers, deletion -----------------------------------------------

void GraphicalEditor::enterGroup(PoolHandle node, bool selectOld) {
    if (!selection) return;
    const PoolHandle old = selection->hasParent ? selection->currentParent : PoolHandle();
    selection->clear();
    if (selectOld && Node::get(old)) selection->add(old);
    selection->currentParent = node;
    selection->hasParent = Node::get(node) != nullptr;
    forgetPointerNodes();
}

void GraphicalEditor::leaveGroup(bool selectOld) {
    if (!selection) return;
    const PoolHandle old = selection->hasParent ? selection->currentParent : PoolHandle();
    selection->clear();
    if (selectOld && Node::get(old)) selection->add(old);
    selection->hasParent = false;
    selection->currentParent = PoolHandle();
    forgetPointerNodes();
}

void GraphicalEditor::deleteSelection() {
    if (!selection || selection->count() == 0) return;
    focus = PoolHandle();
    forgetPointerNodes();
    // Only nodes of a scope are deleted; the record holds just those.
    std::vector<Node*> going;
    for (Node* node : liveSelected())
        if (!node->scope().empty()) going.push_back(node);
    auto* record = new Actions::ReplaceNodes(going);
    selection->deleteSelected();
    record->setAfter({});
    Actions::ReplaceNodes::pushAsOneStep(record);
}

std::vector<Node*> GraphicalEditor::liveSelected() const {
    std::vector<Node*> nodes;
    if (selection)
        for (const PoolHandle handle : selection->nodes)
            if (Node* node = Node::get(handle)) nodes.push_back(node);
    return nodes;
}

void GraphicalEditor::pasteAsOneStep(PoolHandle parent, bool centre, const V2f& position) {
    const std::vector<PoolHandle> before = selection->nodes;
    auto* record = new Actions::ReplaceNodes({});
    selection->paste(parent, centre, position);
    // A clipboard that holds no nodes leaves the selection as it was.
    std::vector<Node*> made;
    for (Node* node : liveSelected())
        if (std::find(before.begin(), before.end(), node->handle()) == before.end()) made.push_back(node);
    record->setAfter(made);
    Actions::ReplaceNodes::pushAsOneStep(record);
}

void GraphicalEditor::groupAsOneStep() {
    const std::vector<Node*> members = liveSelected();
    if (members.size() < 2) {
        selection->group();
        return;
    }
    auto* record = new Actions::ReplaceNodes(members);
    selection->group();
    Node* group = selection->firstNode();
    // Refused (the nodes lie under different parents): nothing to record.
    if (selection->count() != 1 || !group || std::find(members.begin(), members.end(), group) != members.end()) {
        delete record;
        return;
    }
    record->setAfter({group});
    Actions::ReplaceNodes::pushAsOneStep(record);
}

void GraphicalEditor::ungroupAsOneStep() {
    Node* group = selection->count() == 1 ? selection->firstNode() : nullptr;
    if (!group) {
        selection->ungroup();
        return;
    }
    const PoolHandle groupHandle = group->handle();
    auto* record = new Actions::ReplaceNodes({group});
    selection->ungroup();
    // A group with components of its own stays, emptied.
    std::vector<Node*> after = liveSelected();
    if (Node* kept = Node::get(groupHandle); kept && !Node::isMarkedForDeletion(kept)) after.push_back(kept);
    record->setAfter(after);
    Actions::ReplaceNodes::pushAsOneStep(record);
}

void GraphicalEditor::applyTransformAsOneStep(bool bodiesOnly) {
    // Applying reaches up to the highest ancestor with a non-uniform
    // transform: that subtree is what changes.
    std::vector<Node*> changing;
    for (Node* node : liveSelected()) {
        Node* top = NodeUtils::findNonUniformAncestor(node);
        changing.push_back(top ? top : node);
    }
    auto* record = new Actions::ReplaceNodes(changing);
    std::vector<PoolHandle> changingHandles;
    for (Node* node : changing) changingHandles.push_back(node->handle());
    const std::vector<PoolHandle> handles = selection->nodes;
    for (const PoolHandle handle : handles)
        if (Node* node = Node::get(handle)) NodeUtils::applyTransform(node, bodiesOnly);
    std::vector<Node*> after;
    for (const PoolHandle handle : changingHandles)
        if (Node* node = Node::get(handle)) after.push_back(node);
    record->setAfter(after);
    Actions::ReplaceNodes::pushAsOneStep(record);
}

void GraphicalEditor::changeLayers(i32 by) {
    if (!selection) return;
    for (const PoolHandle handle : selection->nodes) {
        Node* node = Node::get(handle);
        if (!node) continue;
        const i32 layer = std::clamp(static_cast<i32>(node->layer()) + by, 0, 51);
        const auto value = static_cast<Layer::Value>(layer);
        UndoManager::instance().push(new UndoManager::Entry(
            "changeLayer", new GraphicalEditorLayerAction(node, updateDefinitions, value), node, node->def()));
        graphEdApplyLayer(node, value, updateDefinitions);
    }
    UndoManager::instance().snap();
    notifyLayers();
}

void GraphicalEditor::layerUp() { changeLayers(1); }
void GraphicalEditor::layerDown() { changeLayers(-1); }

void GraphicalEditor::notifyLayers() {
    std::string text = " ";
    if (selection)
        for (const PoolHandle handle : selection->nodes)
            if (Node* node = Node::get(handle)) {
                char part[32];
                std::snprintf(part, sizeof part, " %u", static_cast<u32>(node->layer()));
                text += part;
            }
    EventManager::instance().getEvent(Symbol("Tulvared_ChangeLayer"))->send(const_cast<char*>(text.c_str()));
}

void GraphicalEditor::focusCameraOnSelection() {
    Node* node = selection ? selection->firstNode() : nullptr;
    if (!node || !camera) return;
    while (node->parent()) node = node->parent();
    camera->setTargetPosition(node->position(), true);
}

// ---- Pointer ----------------------------------------------------------------

bool GraphicalEditor::mousePressed(i32 x, i32 y, u32 button) {
    TulvedEditorBase::mousePressed(x, y, button);
    if (!selection) return false;
    if (button == 0) {
        turnsLeftOut.clear();
        if (InputManager::instance().isKeyDown(Key::X) && selection->count() > 0) {
            computeFrame();
            const std::vector<PoolHandle> nodes = selection->nodes;
            for (const PoolHandle handle : nodes) {
                Node* node = Node::get(handle);
                if (!node) continue;
                V2f from = frame.pivot, to = currentWorld;
                if (Node* parent = node->parent()) {
                    from = parent->worldToLocal(from);
                    to = parent->worldToLocal(to);
                }
                moveNode(node, node->position() + (to - from));
            }
            UndoManager::instance().snap();
            return true;
        }
        Node* first = selection->firstNode();
        Node* parent = currentParentNode();
        if (parent && camera) {
            const V2f pivot = camera->applyParallax(parent->pivotWorldPosition(), static_cast<u32>(parent->layer()));
            if (graphEdPixelDistance(pivot, pressWorld) <= 6.0f * camera->pixelSize().x) setDragMode(5);
        }
        bool outsideFirst = true;
        if (first) {
            const Rect2f b = first->getLayerBounds(camera);
            outsideFirst = currentWorld.x < b.minX || currentWorld.x > b.maxX || currentWorld.y < b.minY ||
                           currentWorld.y > b.maxY;
        }
        bool arm = !selection->contains(focus) &&
                   (!first || outsideFirst || (parent && first == parent) || altHeld);
        if (arm && doubleClickPending) {
            arm = false;
            if (parent) {
                const Rect2f b = parent->getLayerBounds(camera);
                arm = currentWorld.x < b.minX || currentWorld.x > b.maxX || currentWorld.y < b.minY ||
                      currentWorld.y > b.maxY;
            }
        }
        if (arm) {
            rectArmed = true;
        } else if (first) {
            pressedOnSelection = true;
            const bool running = !Tulvar::instance().isPaused();
            for (const PoolHandle handle : selection->nodes) {
                Node* node = Node::get(handle);
                if (!node) continue;
                Box2dBody* body = running ? node->getComponent<Box2dBody>() : nullptr;
                if (body && body->b2body() && body->b2body()->GetType() == b2_dynamicBody) {
                    beginBodyDrag(body);
                    break;
                }
                grabOffsets[handle] = node->parallaxWorldPosition() - pressWorld;
            }
            computeFrame();
        }
    } else if (button == 2 && Node::get(focus)) {
        EventManager::instance().getEvent(Symbol("nodeRightClicked"))->send(Node::get(focus));
    }
    return false;
}

bool GraphicalEditor::doubleClicked(i32 x, i32 y, u32 button) {
    TulvedEditorBase::doubleClicked(x, y, button);
    if (button == 0) doubleClickPending = true;
    return false;
}

bool GraphicalEditor::mouseMoved(i32 x, i32 y) {
    if (TulvedEditorBase::mouseMoved(x, y)) return true;
    if (!selection) return false;
    const f32 d = graphEdPixelDistance(currentScreen, pressScreen);
    if (dragMode == 5) {
        if (Node* parent = currentParentNode()) {
            V2f point = currentWorld;
            const V2f step = gridStep();
            if (manager && manager->showGrid && gridUsable(step))
                point = V2f(std::floor(point.x / step.x) * step.x, std::floor(point.y / step.y) * step.y);
            NodeUtils::setPivot(parent, parent->worldToLocal(point), true);
            computeFrame();
            return true;
        }
    }
    if (!dragged && !pressedOnSelection) {
        const i32 handle = pickHandle(currentWorld);
        if (handle < 0 || rectSelecting) {
            lockHorizontal = lockVertical = axisLockArmed = false;
            setDragMode(0);
        } else {
            hoveredHandle = handle;
            if (handle == 4 || handle == 6) {
                lockVertical = axisLockArmed = true;
            } else if (handle == 5 || handle == 7) {
                lockHorizontal = axisLockArmed = true;
            } else {
                hoveredHandle = -1;
                lockHorizontal = lockVertical = false;
            }
            setDragMode(altHeld ? (handle < 4 ? 2u : 4u) : 3u);
            if (Node* first = selection->firstNode()) focus = first->handle();
        }
        computeFrame();
    }
    if (dragMode != 0) {
        if ((pressedOnSelection && d <= graphEdRectThreshold && !dragged) || (!pressedOnSelection && !dragged))
            return false;
        transformByPointer();
        dragged = true;
        pressedOnSelection = false;
        return true;
    }
    if ((rectArmed && d > graphEdRectThreshold) || rectSelecting) {
        const f32 minX = std::min(pressWorld.x, currentWorld.x), maxX = std::max(pressWorld.x, currentWorld.x);
        const f32 minY = std::min(pressWorld.y, currentWorld.y), maxY = std::max(pressWorld.y, currentWorld.y);
        if (altHeld)
            selection->selectInRect(minX, minY, maxX, maxY, currentParentNode(), shiftHeld);
        else
            selection->selectInsideRect(minX, minY, maxX, maxY, currentParentNode(), shiftHeld);
        notifyLayers();
        rectSelecting = true;
        rectArmed = false;
        return true;
    }
    if ((pressedOnSelection && d > graphEdMoveThreshold) || dragged) {
        V2f target = currentWorld;
        const std::vector<PoolHandle> nodes = selection->nodes;
        for (const PoolHandle handle : nodes) {
            Node* node = Node::get(handle);
            if (!node) continue;
            auto offset = grabOffsets.try_emplace(handle, V2f(0.0f, 0.0f)).first->second;
            moveNode(node, localForApparent(node, target + offset));
        }
        computeFrame();
        pressedOnSelection = false;
        dragged = true;
        return true;
    }
    if (pressedOnSelection) return false;
    Node* first = selection->firstNode();
    const bool insideFrame = first && currentWorld.x >= frame.minX && currentWorld.x <= frame.maxX &&
                             currentWorld.y >= frame.minY && currentWorld.y <= frame.maxY;
    if (insideFrame && !currentParentNode() && !shiftHeld)
        focus = first->handle();
    else if (!InputManager::instance().isKeyDown(Key::X))
        hoverPick(currentWorld);
    return false;
}

bool GraphicalEditor::mouseReleased(i32 x, i32 y, u32 button) {
    if (TulvedEditorBase::mouseReleased(x, y, button)) return true;
    if (button != 0 || !selection) return false;
    grabOffsets.clear();
    turnsLeftOut.clear();
    if (pressedOnSelection || dragged) {
        if (shiftHeld && selection->contains(focus) && !dragged) selection->remove(focus);
    } else if (dragMode == 0 && !rectSelecting) {
        if (doubleClickPending) {
            Node* parent = currentParentNode();
            Node* first = selection->firstNode();
            if (!Node::get(focus) || (first && first->handle() != focus && !parent)) {
                if (parent && parent->parent())
                    enterGroup(parent->parent()->handle(), false);
                else
                    leaveGroup(false);
            } else {
                enterGroup(focus, false);
            }
            mouseMoved(x, y);
        } else if (Node::get(focus) || focus != PoolHandle()) {
            clickSelect(currentWorld);
        }
        computeFrame();
    }
    setDragMode(0);
    if (rectSelecting && manager) manager->cancelTool();
    if (dragged) UndoManager::instance().snap();
    doubleClickPending = pressedOnSelection = rectArmed = dragged = rectSelecting = false;
    lockVertical = lockHorizontal = false;
    return true;
}

// ---- Keys -------------------------------------------------------------------

bool GraphicalEditor::keyDown(u32 key, bool alt, bool ctrl, bool shift) {
    if (TulvedEditorBase::keyDown(key, alt, ctrl, shift)) return true;
    if (!selection) return false;
    const bool any = selection->count() > 0;
    focusFirstSelected();
    if (GwenManager::instance().isGuiBusy()) return false;
    if (key == Key::BACKSPACE || key == Key::DEL) {
        if (!any) return false;
        deleteSelection();
        return true;
    }
    if (key == Key::ESCAPE) {
        if (shift) {
            leaveGroup(false);
            selection->clear();
        } else if (currentParentNode() && !any) {
            Node* parent = currentParentNode();
            if (parent->parent())
                enterGroup(parent->parent()->handle(), true);
            else
                leaveGroup(true);
        } else {
            selection->clear();
        }
        focus = PoolHandle();
        forgetPointerNodes();
        UndoManager::instance().clear();
        return true;
    }
    const PoolHandle parentHandle = currentParentNode() ? selection->currentParent : PoolHandle();
    const V2f noPosition(FLT_MAX, FLT_MAX);
    if (ctrl) {
        switch (key) {
        case Key::A:
            if (alt || shift || !currentParentNode()) return false;
            {
                std::vector<Node*> children;
                currentParentNode()->getChildren(children);
                selection->addAll(children);
                GwenManager::instance().refresh();
            }
            return true;
        case Key::B:
            if (alt) return false;
            if (!shift) {
                showAllFrames = !showAllFrames;
                return true;
            }
            if (!any) return false;
            selection->copy();
            pasteAsOneStep(parentHandle, false, currentWorld);
            return true;
        case Key::C:
            if (shift) return false;
            if (alt) selection->copyColor();
            else selection->copy();
            return true;
        case Key::V:
            if (alt) selection->pasteColor();
            else pasteAsOneStep(parentHandle, !shift, noPosition);
            return true;
        case Key::G:
            if (alt) return false;
            if (shift) {
                if (!any) return false;
                ungroupAsOneStep();
            } else {
                groupAsOneStep();
            }
            return true;
        case Key::D:
            if (shift || !any) return false;
            selection->copy();
            pasteAsOneStep(parentHandle, false, noPosition);
            return true;
        case Key::X:
            // Cut acts but leaves the key to the manager.
            if (!shift && any) {
                selection->copy();
                deleteSelection();
            }
            return false;
        case Key::K:
            if (shift) return false;
            applyTransformAsOneStep(alt);
            return true;
        case Key::Y:
        case Key::I: break;
        default: return false;
        }
    }
    if (key == Key::Z && !ctrl && !alt && !shift) {
        focusCameraOnSelection();
        return true;
    }
    if (key == Key::X && !ctrl && !alt && !shift) {
        focus = PoolHandle();
        return true;
    }
    if (key == Key::Y && !alt && !shift) {
        cycleMode = true;
        return true;
    }
    if (key == Key::I && !alt && !shift) {
        if (!any) return false;
        enterGroup(selection->firstNode()->handle(), false);
        return true;
    }
    if (ctrl) return false;
    if (key == 43) {
        if (!any) return false;
        layerUp();
        return true;
    }
    if (key == 45 && !alt) {
        if (!any) return false;
        layerDown();
        return true;
    }
    return nudge(key);
}

bool GraphicalEditor::keyUp(u32 key, bool alt, bool ctrl, bool shift) {
    TulvedEditorBase::keyUp(key, alt, ctrl, shift);
    focusFirstSelected();
    if (key == Key::Y && !GwenManager::instance().isGuiBusy()) {
        cycleMode = false;
        return true;
    }
    return false;
}

} // namespace TUL
