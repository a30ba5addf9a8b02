// Apply transform: baking rotation, scale and shear of a subtree into its
// children, paths and bodies, so that nodes end with identity transforms.
#include <cmath>
#include "components/motion/Path.h"
#include "core/EventManager.h"
#include "core/NodeUtils.h"
#include "core/NodeUtilsDetail.h"
#include "core/Tulvar.h"
#include "utils/MathUtils.h"

namespace TUL::NodeUtils {

using Detail::bodyOf;
using Detail::markOverridden;

namespace {

// The node apply transform runs on (null outside it) and its pivot world
// position taken before the first pass: in bodies-only mode that node may
// have no saved record of its own (neither a body nor a path), yet the
// second pass needs one.
struct AppliedNode {
    Node* node = nullptr;
    V2f pivotBefore{0.0f, 0.0f};
};
AppliedNode& applied() {
    static AppliedNode current;
    return current;
}

// A node whose path is drawn by a sprite keeps its points as they are.
bool hasBakeablePath(const Node* node) {
    return Detail::hasComponentOfType(node, "Path", false) &&
           !Detail::hasComponentOfType(node, "SpriteRenderer", false);
}

Path* pathOf(const Node* node) { return node ? node->getComponent<Path>() : nullptr; }

void saveOnce(Node* node, const V2f& pathOffset, const V2f& pivot) {
    // A later entry for the same node never replaces the first.
    savedPivots().emplace(node, SavedPivot{pathOffset, pivot});
}

V2f toWorldThrough(Node* context, const V2f& p) { return context ? context->localToWorld(p) : p; }

} // namespace

std::map<Node*, SavedPivot>& savedPivots() {
    static std::map<Node*, SavedPivot> pivots;
    return pivots;
}

bool hasNonUniformTransform(Node* node) {
    if (!node) return false;
    const V2f scale = node->scale();
    const V2f shear = node->shear();
    // NaN counts as non-uniform on either test.
    return !(std::fabs(scale.x - scale.y) < 1.1920929e-7f) || shear.x != 0.0f || shear.y != 0.0f;
}

Node* findNonUniformAncestor(Node* node) {
    if (!node) return nullptr;
    if (node->parent())
        if (Node* above = findNonUniformAncestor(node->parent())) return above;
    return hasNonUniformTransform(node) ? node : nullptr;
}

void applyTransformToNonUniform(Node* node) {
    if (!node) return;
    if (hasNonUniformTransform(node)) {
        applyTransform(node, false);
        return;
    }
    const PoolHandle self = node->handle();
    for (const PoolHandle child : Detail::childHandles(node)) {
        if (!Node::get(self)) return;
        applyTransformToNonUniform(Node::get(child));
    }
}

void applyTransform(Node* node, bool bodiesOnly) {
    if (!node) return;
    Tulvar& engine = Tulvar::instance();
    const bool wasPaused = engine.isPaused();
    if (!wasPaused) engine.setPaused(true);

    // A transform below a non-uniform scale or a shear can't be expressed in
    // a child's own transform: apply the highest such ancestor instead.
    while (node->parent()) {
        Node* ancestor = findNonUniformAncestor(node->parent());
        if (!ancestor) break;
        node = ancestor;
    }

    Node* context = node->parent();
    applied() = AppliedNode{node, node->pivotWorldPosition()};
    bakeTransform(node, context, bodiesOnly);
    bakePaths(node, context, bodiesOnly);
    centerOnChildren(node, bodiesOnly);

    applied() = AppliedNode();
    savedPivots().clear();
    engine.setPaused(wasPaused);
}

void bakeTransform(Node* node, Node* context, bool bodiesOnly) {
    if (!node) return;
    for (Node* child : node->children()) {
        if (!bodiesOnly || bodyOf(child)) {
            bakeTransform(child, context, bodiesOnly);
            continue;
        }
        // Re-expressed relative to the context; the second pass puts it back.
        saveOnce(child, V2f(0.0f, 0.0f), child->pivotWorldPosition());
        M33f transform = MathUtils::m33FromM23(child->worldTransform());
        if (context) transform = context->getInverseWorldTransform() * transform;
        child->setLocalTransformM33f(transform);
    }

    if (hasBakeablePath(node)) {
        if (Path* path = pathOf(node)) {
            const V2f offset = path->bakeTransform(context);
            V2f pivot = node->pivotWorldPosition();
            if (context) pivot = context->worldToLocal(pivot);
            saveOnce(node, offset, pivot);
        }
    }
    resetTransform(node);
}

void bakePaths(Node* node, Node* context, bool bodiesOnly) {
    if (!node) return;
    const auto found = savedPivots().find(node);

    if (bodiesOnly && !bodyOf(node)) {
        V2f savedPivot;
        if (found != savedPivots().end())
            savedPivot = found->second.pivot;
        else
            savedPivot = node == applied().node ? applied().pivotBefore : node->pivotWorldPosition();
        V2f target = node->worldPosition() + savedPivot - node->pivotWorldPosition();
        if (node->parent()) target = node->parent()->worldToLocal(target);
        const f32 rotation = node->worldRotation();
        const V2f scale = node->worldScale();
        const f32 shear = node->worldShear();
        moveTo(node, target, true, false);
        rotateTo(node, true, false, rotation);
        scaleTo(node, scale, true, false);
        shearTo(node, V2f(shear, 0.0f), true, false);
        // The applied node was reset by the first pass while its children
        // were re-expressed against its parent: they must be put back too,
        // or they would end up shifted by the node's own offset.
        if (node != applied().node) return;
        for (Node* child : node->children()) bakePaths(child, context, bodiesOnly);
        return;
    }

    if (hasBakeablePath(node) && found != savedPivots().end()) {
        const SavedPivot saved = found->second;
        V2f position = saved.pathOffset;
        if (node->parent() != context) {
            position = toWorldThrough(context, position);
            if (node->parent()) position = node->parent()->worldToLocal(position);
        }
        node->setPosition(position);
        setPivot(node, node->worldToLocal(toWorldThrough(context, saved.pivot)), true);
        markOverridden(node, Node::defPropertyHandles().pivot, true);
        moveTo(node, position, true, false);
        markOverridden(node, Node::defPropertyHandles().position, true);
        EventManager::instance().send(node, "pathChanged", nullptr);
    }
    for (Node* child : node->children()) bakePaths(child, context, bodiesOnly);
}

void centerOnChildren(Node* node, bool bodiesOnly) {
    if (!node) return;
    if (bodiesOnly && !bodyOf(node)) return;
    for (Node* child : node->children()) centerOnChildren(child, bodiesOnly);
    if (Detail::hasComponentOfType(node, "Path", false) || node->children().empty()) return;

    V2f mean(0.0f, 0.0f);
    for (const Node* child : node->children()) mean += child->position();
    mean /= static_cast<f32>(node->children().size());

    // The node's rotation, scale and shear are identity by now, so moving
    // the children against the node keeps them and the pivot in place.
    for (Node* child : node->children()) {
        moveTo(child, child->position() - mean, true, false);
        markOverridden(child, Node::defPropertyHandles().position, true);
    }
    setPivot(node, node->pivot() - mean, true);
    markOverridden(node, Node::defPropertyHandles().pivot, true);
    moveTo(node, node->position() + mean, true, false);
    markOverridden(node, Node::defPropertyHandles().position, true);
}

} // namespace TUL::NodeUtils
