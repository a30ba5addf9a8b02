// Node transforms: local setters, the lazily computed world matrix, its
// decomposition and inverse, bounds, visibility against cameras, the
// editor's spatial searches and the switch of physical nodes between
// simulation and Box2D edit mode.
#include <bit>
#include <cfloat>
#include <cmath>
#include "core/Node.h"
#include "core/NodePhysicsLink.h"
#include "core/NodeRegistry.h"
#include "graphics/RenderManager.h"
#include "core/SavegameManager.h"
#include "utils/MathUtils.h"

namespace TUL {

using namespace MathUtils;

namespace {

NodePhysicsLink* g_physicsLink = nullptr;

bool isFinite(const V2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Rect2f grown(const Rect2f& r, const V2f& margin) {
    return Rect2f(r.minX - margin.x, r.minY - margin.y, r.maxX + margin.x, r.maxY + margin.y);
}

} // namespace

// The bits of Node::TransformFlags in its byte, for the walk that reads and
// writes them together.
namespace FlagBits {
constexpr u8 worldDirty = 1u << 0;
constexpr u8 inverseDirty = 1u << 1;
constexpr u8 decompositionDirty = 1u << 2;
constexpr u8 worldBoundsDirty = 1u << 3;
constexpr u8 useParentTransform = 1u << 4;
constexpr u8 boundsMarkedBelow = 1u << 5;
constexpr u8 hasChildren = 1u << 6;
constexpr u8 hasNextSibling = 1u << 7;

// The compiler lays the flags out as these bits (both targets' ABIs give
// the first field the lowest bit); checked here so a change shows at once.
// Clang can't bit_cast bit-fields at compile time; the game's builds (GCC,
// both targets) check the layout, which the ABI fixes for every compiler.
#if !defined(__clang__)
template <class Set> constexpr u8 only(Set set) {
    Node::TransformFlags flags;
    flags.worldDirty = flags.inverseDirty = flags.decompositionDirty = flags.worldBoundsDirty = false;
    flags.useParentTransform = flags.boundsMarkedBelow = flags.hasChildren = flags.hasNextSibling = false;
    set(flags);
    return std::bit_cast<u8>(flags);
}
static_assert(sizeof(Node::TransformFlags) == 1);
static_assert(only([](Node::TransformFlags& f) { f.worldDirty = true; }) == worldDirty);
static_assert(only([](Node::TransformFlags& f) { f.inverseDirty = true; }) == inverseDirty);
static_assert(only([](Node::TransformFlags& f) { f.decompositionDirty = true; }) == decompositionDirty);
static_assert(only([](Node::TransformFlags& f) { f.worldBoundsDirty = true; }) == worldBoundsDirty);
static_assert(only([](Node::TransformFlags& f) { f.useParentTransform = true; }) == useParentTransform);
static_assert(only([](Node::TransformFlags& f) { f.boundsMarkedBelow = true; }) == boundsMarkedBelow);
static_assert(only([](Node::TransformFlags& f) { f.hasChildren = true; }) == hasChildren);
static_assert(only([](Node::TransformFlags& f) { f.hasNextSibling = true; }) == hasNextSibling);
#endif
} // namespace FlagBits

NodePhysicsLink* nodePhysicsLink() { return g_physicsLink; }
void setNodePhysicsLink(NodePhysicsLink* link) { g_physicsLink = link; }

// ---- Local setters --------------------------------------------------------

void Node::setPosition(const V2f& position) {
    m_position = position;
    NodeAccess::localTransformChanged(*this);
}

void Node::setPivot(const V2f& pivot) {
    m_pivot = pivot;
    NodeAccess::localTransformChanged(*this);
}

void Node::setScale(const V2f& scale) {
    m_scale = scale;
    NodeAccess::localTransformChanged(*this);
}

void Node::setRotation(f32 radians) {
    m_rotation = radians;
    slot().trigDirty = true;
    NodeAccess::localTransformChanged(*this);
}

void Node::setShear(const V2f& shear) {
    m_shear = shear;
    // As the matrix tests it: -0 is no shear, NaN is one.
    slot().hasShear = shear.x != 0.0f || shear.y != 0.0f;
    NodeAccess::localTransformChanged(*this);
}

void Node::setUseParentTransform(bool use) {
    // The parent's mark of a fully marked subtree may not cover this node
    // once it follows the parent.
    if (m_parent)
        NodeAccess::clearBoundsMarks(*m_parent);
    tf().useParentTransform = use;
    NodeAccess::localTransformChanged(*this);
}

void Node::setLocalTransform(const M23f& m) {
    const f64 c0x = m23Data(m)[0], c0y = m23Data(m)[1];
    const f64 c1x = m23Data(m)[2], c1y = m23Data(m)[3];
    setPosition(m23Translation(m));

    // A zero column (zero scale) has no direction: the parts it would
    // define keep their current values instead of becoming NaN.
    const f64 sx = std::sqrt(c0x * c0x + c0y * c0y);
    f64 ux, uy;
    if (sx > 0.0 && std::isfinite(sx)) {
        ux = c0x / sx;
        uy = c0y / sx;
        setRotation(static_cast<f32>(std::atan2(uy, ux)));
    } else {
        ux = std::cos(static_cast<f64>(m_rotation));
        uy = std::sin(static_cast<f64>(m_rotation));
    }
    const f64 e = c1x * ux + c1y * uy;
    const f64 px = c1x - e * ux, py = c1y - e * uy;
    const f64 g = std::sqrt(px * px + py * py);
    f64 sigma = 1.0;
    if (g > 0.0 && std::isfinite(g)) {
        sigma = (py / g) * ux - (px / g) * uy;
        setShear(V2f(static_cast<f32>(e * sigma / g), 0.0f));
    } else {
        setShear(V2f(m_shear.x, 0.0f));
    }
    const f64 sy = (g > 0.0 && std::isfinite(g)) ? g * sigma : 0.0;
    setScale(V2f(std::isfinite(sx) ? static_cast<f32>(sx) : 0.0f, static_cast<f32>(sy)));
}

void Node::setLocalTransformM33f(const M33f& m) { setLocalTransform(m23FromM33(m)); }

// ---- Invalidation ---------------------------------------------------------

void Node::invalidateTransform() {
    tf().worldDirty = true;
    markChanged();
    tf().inverseDirty = true;
    tf().decompositionDirty = true;
    for (Node* child : m_children)
        if (child->tf().useParentTransform && !child->tf().worldDirty)
            child->invalidateTransform();
}

void Node::markTransformChanged(bool toChildren, bool toParents) {
    tf().worldBoundsDirty = true;
    if (toChildren)
        NodeAccess::markBoundsBelow(*this);
    if (toParents) {
        Node* node = this;
        while (node->tf().useParentTransform && node->m_parent) {
            node->m_parent->tf().worldBoundsDirty = true;
            node = node->m_parent;
        }
    }
}

void NodeAccess::markBoundsBelow(Node& node) {
    // A subtree marked whole before and not cleaned since needs nothing.
    if (node.tf().boundsMarkedBelow)
        return;
    for (Node* child : node.m_children) {
        if (child->tf().useParentTransform) {
            child->tf().worldBoundsDirty = true;
            markBoundsBelow(*child);
        }
    }
    node.tf().boundsMarkedBelow = true;
}

void NodeAccess::clearBoundsMarks(Node& from) {
    // A clear mark on a following node means a clear one on its parent, so
    // the walk ends at the first clear mark or at a node that doesn't follow.
    for (Node* node = &from; node && node->tf().boundsMarkedBelow; node = node->m_parent) {
        node->tf().boundsMarkedBelow = false;
        if (!node->tf().useParentTransform)
            break;
    }
}

void NodeAccess::linkChild(Node& parent, Node& child) {
    Node::TransformSlot& entry = child.slot();
    Node::TransformSlot& parentEntry = parent.slot();
    entry.nextSibling = parentEntry.firstChild;
    entry.flags.hasNextSibling = parentEntry.flags.hasChildren;
    parentEntry.firstChild = child.m_slot;
    parentEntry.flags.hasChildren = true;
}

void NodeAccess::unlinkChild(Node& parent, const Node& child) {
    Node::TransformSlot* const slots = Node::s_slots;
    Node::TransformSlot& entry = child.slot();
    Node::TransformSlot* previous = &parent.slot();
    if (!previous->flags.hasChildren)
        return;
    if (previous->firstChild == child.m_slot) {
        previous->firstChild = entry.nextSibling;
        previous->flags.hasChildren = entry.flags.hasNextSibling;
        entry.flags.hasNextSibling = false;
        return;
    }
    for (previous = &slots[previous->firstChild]; previous->flags.hasNextSibling;
         previous = &slots[previous->nextSibling]) {
        if (previous->nextSibling == child.m_slot) {
            previous->nextSibling = entry.nextSibling;
            previous->flags.hasNextSibling = entry.flags.hasNextSibling;
            entry.flags.hasNextSibling = false;
            return;
        }
    }
}

void NodeAccess::localTransformChanged(Node& node) {
    // invalidateTransform and markTransformChanged(true, true) in one walk
    // of the subtree. Invalidation stops at a node whose world matrix is
    // stale already (so is every matrix below it); marking bounds stops at
    // a subtree marked whole; the walk goes on below a node until both have
    // stopped there. A node is listed as changed the first time in a frame
    // it is invalidated, so a walk lists each node at most once.
    NodeRegistry::State& s = NodeRegistry::state();
    Node::TransformSlot* const slots = Node::s_slots;
    Node* const records = s.pool.data();
    const u16 frame = Node::s_frameNumber;
    Node** const listed = s.changedRoom(s.pool.usedCount() + 1);
    Node** out = listed;
    Node::TransformSlot& top = node.slot();
    top.flags.worldDirty = true;
    top.flags.inverseDirty = true;
    top.flags.decompositionDirty = true;
    top.flags.worldBoundsDirty = true;
    top.flags.boundsMarkedBelow = true;
    if (top.changedFrame != frame) {
        top.changedFrame = frame;
        *out++ = &node;
    }
    if (top.flags.hasChildren) {
        // Depth first, each node before its children, from entry to entry
        // through the child lists, without a call per node and without
        // reading a record. The flags are read and written once per entry,
        // as one byte. `levels` holds, for each level gone down into, its
        // parent's slot and whether the level above invalidates.
        std::vector<NodeRegistry::State::WalkLevel>& levels = s.walkLevels;
        if (levels.size() < 16)
            levels.resize(16);
        NodeRegistry::State::WalkLevel* level = levels.data();
        std::size_t depth = 0;
        u16 slot = top.firstChild;
        bool invalidating = true;
        for (;;) {
            Node::TransformSlot& entry = slots[slot];
            u8 flags = std::bit_cast<u8>(entry.flags);
            if (flags & FlagBits::useParentTransform) {
                const bool invalidates = invalidating && !(flags & FlagBits::worldDirty);
                const bool marked = (flags & FlagBits::boundsMarkedBelow) != 0;
                // Nothing below reads the child's own mark: it may be set
                // before its subtree is marked.
                flags |= FlagBits::worldBoundsDirty | FlagBits::boundsMarkedBelow;
                if (invalidates)
                    flags |= FlagBits::worldDirty | FlagBits::inverseDirty | FlagBits::decompositionDirty;
                entry.flags = std::bit_cast<Node::TransformFlags>(flags);
                if (invalidates && entry.changedFrame != frame) {
                    entry.changedFrame = frame;
                    *out++ = &records[slot];
                }
                if ((invalidates || !marked) && (flags & FlagBits::hasChildren)) {
                    if (depth == levels.size()) {
                        levels.resize(2 * depth);
                        level = levels.data();
                    }
                    level[depth++] = {slot, invalidating};
                    invalidating = invalidates;
                    slot = entry.firstChild;
                    continue;
                }
            }
            // On to the next sibling, up as many levels as have none left.
            while (!(std::bit_cast<u8>(slots[slot].flags) & FlagBits::hasNextSibling)) {
                if (depth == 0)
                    goto walked;
                --depth;
                slot = level[depth].parent;
                invalidating = level[depth].invalidating;
            }
            slot = slots[slot].nextSibling;
        }
    }
walked:
    s.changedCount += static_cast<std::size_t>(out - listed);
    Node* walker = &node;
    while (walker->tf().useParentTransform && walker->m_parent) {
        walker->m_parent->tf().worldBoundsDirty = true;
        walker = walker->m_parent;
    }
}

void Node::markLocalBoundsChanged() {
    view().localBoundsDirty = true;
    markTransformChanged(true, true);
}

// ---- World matrix and its parts --------------------------------------------

void Node::rotationTrig(f32& cosine, f32& sine) const {
    if (slot().trigDirty) [[unlikely]] {
        m_cosRotation = std::cos(m_rotation);
        m_sinRotation = std::sin(m_rotation);
        slot().trigDirty = false;
    }
    cosine = m_cosRotation;
    sine = m_sinRotation;
}

namespace {

const f32 identityElements[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// out = m T(position) R(rotation) H(shear) S(scale), with the rotation given
// by its cosine and sine. Written out per component (the operations and
// their order those of the vector form); m and out may be the same.
inline void composeLocal(const f32* m, const V2f& position, f32 k, f32 s, const V2f* shear, const V2f& scale,
                         f32* out) {
    const f32 a = m[0], b = m[1], c = m[2], d = m[3];
    const f32 tx = m[4] + (position.x * a + position.y * c);
    const f32 ty = m[5] + (position.x * b + position.y * d);
    f32 r0x = a * k + c * s, r0y = b * k + d * s;
    f32 r1x = c * k - a * s, r1y = d * k - b * s;
    if (shear) {
        const f32 h0x = r0x + r1x * shear->y, h0y = r0y + r1y * shear->y;
        const f32 h1x = r1x + r0x * shear->x, h1y = r1y + r0y * shear->x;
        r0x = h0x, r0y = h0y, r1x = h1x, r1y = h1y;
    }
    out[0] = r0x * scale.x;
    out[1] = r0y * scale.x;
    out[2] = r1x * scale.y;
    out[3] = r1y * scale.y;
    out[4] = tx;
    out[5] = ty;
}

} // namespace

void Node::applyLocalTransform(M23f& m) const {
    f32 k, s;
    rotationTrig(k, s);
    composeLocal(m23Data(m), m_position, k, s, slot().hasShear ? &m_shear : nullptr, m_scale, m23Data(m));
}

const M23f& Node::worldTransform() {
    TransformSlot& entry = slot();
    if (!entry.flags.worldDirty)
        return m_worldTransform;
    // The parent's matrix first (it may have to be made too), then the
    // rotation's cosine and sine, so that little is held across the calls.
    const f32* parent = identityElements;
    if (m_parent && entry.flags.useParentTransform)
        parent = m23Data(m_parent->slot().flags.worldDirty ? m_parent->worldTransform() : m_parent->m_worldTransform);
    if (entry.trigDirty) [[unlikely]] {
        m_cosRotation = std::cos(m_rotation);
        m_sinRotation = std::sin(m_rotation);
        entry.trigDirty = false;
    }
    composeLocal(parent, m_position, m_cosRotation, m_sinRotation, entry.hasShear ? &m_shear : nullptr, m_scale,
                 m23Data(m_worldTransform));
    entry.flags.worldDirty = false;
    return m_worldTransform;
}

V2f Node::worldPosition() { return m23Translation(worldTransform()); }

void Node::decomposeWorldTransform() {
    const M23f& m = worldTransform();
    const V2f c0 = m23Column0(m);
    const V2f c1 = m23Column1(m);
    tf().decompositionDirty = false;
    if (!isFinite(c0) || !isFinite(c1))
        return; // keep the last finite decomposition

    // Parts that a zero column leaves undefined keep their last values, so
    // no NaN reaches bounds, bodies or renderers.
    const f32 sx = std::sqrt(glm::dot(c0, c0));
    V2f u;
    if (sx > 0.0f) {
        u = c0 / sx;
        m_worldRotation = std::atan2(u.y, u.x);
    } else {
        u = V2f(std::cos(m_worldRotation), std::sin(m_worldRotation));
    }
    const f32 e = glm::dot(c1, u);
    const V2f p = c1 - e * u;
    const f32 g = std::sqrt(glm::dot(p, p));
    f32 sigma = 1.0f;
    if (g > 0.0f) {
        sigma = (p.y / g) * u.x - (p.x / g) * u.y;
        m_worldShear = e * sigma / g;
    }
    m_worldScale = V2f(sx, g * sigma);
}

f32 Node::worldRotation() {
    if (!m_parent)
        return m_rotation;
    if (tf().decompositionDirty)
        decomposeWorldTransform();
    return m_worldRotation;
}

V2f Node::worldScale() {
    if (!m_parent)
        return m_scale;
    if (tf().decompositionDirty)
        decomposeWorldTransform();
    return m_worldScale;
}

f32 Node::worldShear() {
    if (tf().decompositionDirty)
        decomposeWorldTransform();
    return m_worldShear;
}

const M33f& Node::getInverseWorldTransform() {
    if (!tf().inverseDirty)
        return m_inverseWorldTransform;
    const f32* e = m23Data(worldTransform());
    const f32 a = e[0], b = e[1], c = e[2], d = e[3], tx = e[4], ty = e[5];
    const f32 det = a * d - c * b;
    tf().inverseDirty = false;
    // A singular matrix (zero scale) has no inverse: keep the last one.
    if (det == 0.0f || !std::isfinite(det))
        return m_inverseWorldTransform;
    const f32 ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    const f32 itx = -(ia * tx + ic * ty);
    const f32 ity = -(ib * tx + id * ty);
    if (!std::isfinite(ia) || !std::isfinite(ib) || !std::isfinite(ic) || !std::isfinite(id) ||
        !std::isfinite(itx) || !std::isfinite(ity))
        return m_inverseWorldTransform;
    m_inverseWorldTransform = M33f(ia, ib, 0.0f, ic, id, 0.0f, itx, ity, 1.0f);
    return m_inverseWorldTransform;
}

V2f Node::localToWorld(const V2f& p) { return m23Apply(worldTransform(), p); }

V2f Node::worldToLocal(const V2f& p) {
    const M33f& inv = getInverseWorldTransform();
    const V3f r = inv * V3f(p.x, p.y, 1.0f);
    return V2f(r.x, r.y);
}

V2f Node::pivotWorldPosition() { return localToWorld(m_pivot); }

V2f Node::parallaxWorldPosition() {
    const V2f position = worldPosition();
    const f32 f = Layer::parallaxOf(layer());
    const Camera2D* camera = RenderManager::instance().firstCamera();
    if (f == 0.0f || !camera)
        return position;
    return position * (1.0f - f) + camera->position * f;
}

// ---- Bounds -----------------------------------------------------------------

const Rect2f& Node::getLocalBounds() {
    ViewSlot& entry = view();
    if (!entry.localBoundsDirty)
        return m_localBounds;
    Rect2f bounds(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    if (!NodeRegistry::Components::spatialBounds(*this, bounds))
        bounds = Rect2f();
    m_localBounds = bounds;
    entry.localBoundsDirty = false;
    return m_localBounds;
}

const Rect2f& Node::getWorldBounds() {
    const Rect2f local = getLocalBounds();
    ViewSlot& entry = view();
    if (!tf().worldBoundsDirty)
        return entry.worldBounds;
    Rect2f bounds;
    if (local.width() > 0.0f || local.height() > 0.0f) {
        const V2f first = localToWorld(V2f(local.minX, local.minY));
        bounds = Rect2f(first.x, first.y, first.x, first.y);
        bounds.include(localToWorld(V2f(local.minX, local.maxY)));
        bounds.include(localToWorld(V2f(local.maxX, local.maxY)));
        bounds.include(localToWorld(V2f(local.maxX, local.minY)));
    } else {
        const V2f pivot = pivotWorldPosition();
        bounds = Rect2f(pivot.x, pivot.y, pivot.x, pivot.y);
    }
    const bool savingDisabled = SavegameManager::instance().currentUser().empty();
    for (Node* child : m_children) {
        if (!child->m_active)
            continue;
        // In the game a child that moves on its own (a simulated body) is
        // not part of its parent; in the editor it is.
        if (!child->tf().useParentTransform && !savingDisabled)
            continue;
        const Rect2f childBounds = child->getWorldBounds();
        if (childBounds.hasArea())
            bounds.include(childBounds);
    }
    entry.worldBounds = bounds;
    tf().worldBoundsDirty = false;
    NodeAccess::clearBoundsMarks(*this);
    return entry.worldBounds;
}

Rect2f Node::getLayerBounds(const Camera2D* camera) {
    const Rect2f bounds = getWorldBounds();
    const f32 f = Layer::parallaxOf(layer());
    if (f == 0.0f || !camera)
        return bounds;
    const f32 keep = 1.0f - f;
    const V2f shift = camera->position * f;
    return Rect2f(bounds.minX * keep + shift.x, bounds.minY * keep + shift.y, bounds.maxX * keep + shift.x,
                  bounds.maxY * keep + shift.y);
}

V2f Node::size() { return getWorldBounds().size(); }

// ---- Visibility ---------------------------------------------------------------

namespace {
// The axis-aligned box around the camera's (possibly rotated) view.
Rect2f worldViewRect(const Camera2D& camera) {
    const V4f& b = camera.viewBounds;
    return Rect2f(b.x, b.y, b.z, b.w);
}
} // namespace

Rect2f Node::cameraViewRect(const Camera2D* camera) const {
    if (!camera)
        return Rect2f();
    if (isInScreenSpace()) {
        const V2f half = camera->halfViewportPixelSize;
        return Rect2f(-half.x, -half.y, half.x, half.y);
    }
    return worldViewRect(*camera);
}

bool Node::isVisibleIn(const Camera2D* camera, bool useBounds) {
    return isVisibleInGrown(camera, V2f(0.0f, 0.0f), useBounds);
}

bool Node::isVisibleInGrown(const Camera2D* camera, const V2f& margin, bool useBounds) {
    if (!camera)
        return false;
    const Rect2f rect = grown(cameraViewRect(camera), margin);
    return useBounds ? layerBoundsOverlap(rect, camera) : isWorldPositionIn(rect);
}

bool Node::isVisibleInScaled(const Camera2D* camera, bool useBounds, f32 factor) {
    if (!camera)
        return false;
    const Rect2f rect = cameraViewRect(camera);
    const V2f margin(rect.width() * (factor - 1.0f) * 0.5f, rect.height() * (factor - 1.0f) * 0.5f);
    return isVisibleInGrown(camera, margin, useBounds);
}

bool Node::isVisible(bool useBounds) {
    for (const Camera2D* camera : RenderManager::instance().cameraList())
        if (isVisibleIn(camera, useBounds))
            return true;
    return false;
}

bool Node::isVisibleScaled(bool useBounds, f32 factor) {
    for (const Camera2D* camera : RenderManager::instance().cameraList())
        if (isVisibleInScaled(camera, useBounds, factor))
            return true;
    return false;
}

u32 Node::visibleCameraMask(bool useBounds) {
    u32 mask = 0;
    const std::vector<Camera2D*>& cameras = RenderManager::instance().cameraList();
    if (!useBounds) {
        for (const Camera2D* camera : cameras)
            if (camera && isVisibleIn(camera, useBounds))
                mask |= 1u << (camera->index & 31u);
        return mask;
    }
    // Every drawn renderer asks this once per frame, so it is the test of
    // isVisibleIn written out: the node's bounds, its parallax and its
    // space are the same for every camera and are read once, and only the
    // camera's view and position are read per camera. The arithmetic is
    // getLayerBounds' own, so the answers are the same to the bit.
    // While the bounds are fresh, only the node's entries in the slot
    // tables are read, never its record.
    const u32 index = slotOf(this);
    const ViewSlot& entry = s_views[index];
    const Rect2f* bounds = nullptr;
    const f32 f = Layer::parallaxOf(entry.effectiveLayer);
    const f32 keep = 1.0f - f;
    const bool screen = isScreenSpaceLayer(entry.effectiveLayer);
    for (const Camera2D* camera : cameras) {
        if (!camera)
            continue;
        if (!bounds)
            bounds = (!entry.localBoundsDirty && !s_slots[index].flags.worldBoundsDirty) ? &entry.worldBounds
                                                                                           : &getWorldBounds();
        Rect2f view;
        if (screen) {
            const V2f half = camera->halfViewportPixelSize;
            view = Rect2f(-half.x, -half.y, half.x, half.y);
        } else {
            view = worldViewRect(*camera);
        }
        bool seen;
        if (f == 0.0f) {
            seen = bounds->overlaps(view);
        } else {
            const V2f shift = camera->position * f;
            seen = Rect2f(bounds->minX * keep + shift.x, bounds->minY * keep + shift.y, bounds->maxX * keep + shift.x,
                          bounds->maxY * keep + shift.y)
                       .overlaps(view);
        }
        if (seen)
            mask |= 1u << (camera->index & 31u);
    }
    return mask;
}

u32 Node::visibleCameraMaskScaled(bool useBounds, f32 factor) {
    u32 mask = 0;
    for (const Camera2D* camera : RenderManager::instance().cameraList())
        if (camera && isVisibleInScaled(camera, useBounds, factor))
            mask |= 1u << (camera->index & 31u);
    return mask;
}

bool Node::isVisibleInCamerasOfLayer(u32 layer, bool useBounds, f32 factor) {
    for (const Camera2D* camera : RenderManager::instance().cameraList())
        if (camera && camera->drawsLayer(layer) && isVisibleInScaled(camera, useBounds, factor))
            return true;
    return false;
}

bool Node::isVisibleScaledExcept(const std::vector<Symbol>& cameraNames, bool useBounds, f32 factor) {
    for (const Camera2D* camera : RenderManager::instance().cameraList())
        if (camera && !Symbol::isInList(camera->name, cameraNames) && isVisibleInScaled(camera, useBounds, factor))
            return true;
    return false;
}

bool Node::isWorldPositionIn(const Rect2f& rect) { return rect.contains(worldPosition()); }

bool Node::layerBoundsOverlap(const Rect2f& rect, const Camera2D* camera) {
    return getLayerBounds(camera).overlaps(rect);
}

bool Node::layerBoundsContain(const V2f& point, const Camera2D* camera) {
    return getLayerBounds(camera).contains(point);
}

bool Node::isInsideRect(const Rect2f& rect, const Camera2D* camera) { return rect.contains(getLayerBounds(camera)); }

// ---- Spatial searches -------------------------------------------------------

namespace {

// The given candidates, or every live node (copied into `all`).
const std::vector<Node*>& candidatesOr(const std::vector<Node*>* candidates, std::vector<Node*>& all) {
    if (candidates)
        return *candidates;
    all = NodeRegistry::liveNodes();
    return all;
}

} // namespace

void Node::findNodesAtPoint(const V2f& point, std::vector<Node*>& out, const std::vector<Node*>* candidates,
                            const Camera2D* camera, bool includeEmpty) {
    out.reserve(out.size() + 16);
    std::vector<Node*> all;
    for (Node* node : candidatesOr(candidates, all)) {
        if (!node)
            continue;
        if (!includeEmpty && !node->getWorldBounds().hasArea())
            continue;
        if (node->layerBoundsContain(point, camera))
            out.push_back(node);
    }
}

void Node::findNodesInRect(const Rect2f& rect, std::vector<Node*>& out, const std::vector<Node*>* candidates,
                           const Camera2D* camera, bool includeEmpty, bool ignoreCamera, bool excludeEnclosing) {
    out.reserve(out.size() + 16);
    std::vector<Node*> all;
    for (Node* node : candidatesOr(candidates, all)) {
        if (!node)
            continue;
        const Rect2f bounds = node->getLayerBounds(camera);
        if (!includeEmpty && !bounds.hasArea())
            continue;
        if (!ignoreCamera && camera && !worldViewRect(*camera).contains(bounds))
            continue;
        if (!bounds.overlaps(rect))
            continue;
        if (excludeEnclosing && bounds.contains(rect))
            continue;
        out.push_back(node);
    }
}

void Node::findNodesInsideRect(const Rect2f& rect, std::vector<Node*>& out, const std::vector<Node*>* candidates,
                               const Camera2D* camera, bool includeEmpty, bool ignoreCamera) {
    out.reserve(out.size() + 16);
    std::vector<Node*> all;
    for (Node* node : candidatesOr(candidates, all)) {
        if (!node)
            continue;
        if (!includeEmpty && !node->getWorldBounds().hasArea())
            continue;
        const Rect2f bounds = node->getLayerBounds(camera);
        if (!ignoreCamera && camera && !worldViewRect(*camera).contains(bounds))
            continue;
        if (rect.contains(bounds))
            out.push_back(node);
    }
}

// ---- Box2D edit mode ---------------------------------------------------------

void Node::onEditModeToggled(void* /*listener*/, void* payload) {
    NodePhysicsLink* link = g_physicsLink;
    if (!link || !payload)
        return;
    const bool begins = *static_cast<const bool*>(payload);
    if (link->unmirrorAnimationControllers())
        link->stepWorld(1.0f / 180.0f);
    for (Node* node : NodeRegistry::liveNodes()) {
        if (!link->hasBody(node))
            continue;
        if (begins) {
            node->setPosition(link->bodyPosition(node));
            node->setRotation(link->bodyAngle(node));
        }
        if (!node->m_parent) {
            link->syncBodyFromNode(node);
            continue;
        }
        if (begins) {
            // Back under the parent, at the definition's local placement.
            node->setUseParentTransform(true);
            if (node->m_def) {
                node->setPosition(node->m_def->position);
                node->setScale(node->m_def->scale);
                node->setRotation(node->m_def->rotation);
            }
        } else {
            // Simulated in world space: keep the place it is drawn at.
            M23f world = node->m_parent->worldTransform();
            node->applyLocalTransform(world);
            node->setUseParentTransform(false);
            node->setLocalTransform(world);
        }
        link->syncBodyFromNode(node);
    }
}

} // namespace TUL
