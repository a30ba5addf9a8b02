#include "core/actions/NodeActions.h"
#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/SpriteActions.h"

namespace TUL::Actions {

namespace {

// Every renderer of the node and its descendants (the node's own first),
// derived types included.
std::vector<PoolHandle> collectRenderers(Node* node) {
    std::vector<PoolHandle> handles;
    const u32 typeId = RenderBase2D::s_componentType.id;
    if (!node || typeId == ComponentType::noId) return handles;
    std::vector<Component*> found;
    node->getComponents(found, static_cast<u16>(typeId), true, true, true);
    handles.reserve(found.size());
    for (Component* component : found) handles.push_back(component->handle());
    return handles;
}

// Runs `apply` on each renderer that still lives.
template <class Apply> void forEachLiveRenderer(const std::vector<PoolHandle>& renderers, Apply apply) {
    for (PoolHandle handle : renderers)
        if (RenderBase2D* renderer = liveComponent<RenderBase2D>(handle)) apply(*renderer);
}

// The instant sets write straight onto the node, outside the editor's
// bookkeeping, and let its transform follow.
template <class Write> void writeOntoNode(PoolHandle handle, Write write) {
    Node* n = liveNode(handle);
    if (!n) return;
    write(*n);
    n->invalidateTransform();
    n->markTransformChanged(true, true);
}

} // namespace

// ---- NodeAction ----------------------------------------------------------------

NodeAction::NodeAction(Node* node, bool updateDef, f32 duration)
    : FiniteTimeAction(duration), node(handleOf(node)), updateDef(updateDef) {}

Node* NodeAction::getNode() const {
    return liveNode(node);
}

// ---- The transform tweens --------------------------------------------------------

template <class T> void NodeValueTween<T>::aimAt(const T& target) {
    to = target;
    if (Node* n = getNode()) from = read(n);
    delta = to - from;
}

template <class T> void NodeValueTween<T>::start() {
    FiniteTimeAction::start();
    if (Node* n = getNode()) {
        from = read(n);
        const PropertyBase* property = updateDef ? markedProperty() : nullptr;
        m_markKnown = property != nullptr;
        if (property) m_markToRestore = TemplateManager::instance().isOverridden(n, property);
        const T* field = updateDef ? defField(n) : nullptr;
        m_defKnown = field != nullptr;
        if (field) m_defToRestore = *field;
    }
    delta = to - from;
}

template <class T> void NodeValueTween<T>::revert() {
    Node* n = getNode();
    const PropertyBase* property = m_markKnown && n ? markedProperty() : nullptr;
    TemplateManager& templates = TemplateManager::instance();
    const bool markNow = property && templates.isOverridden(n, property);
    T* field = m_defKnown && n ? defField(n) : nullptr;
    const T defNow = field ? *field : T{};
    NodeAction::revert();
    // Writing the definition marked the value overridden; it goes back to
    // what it was before, and the next revert brings this one back.
    if (property && Node::get(node)) {
        templates.setOverridden(n, property, m_markToRestore);
        m_markToRestore = markNow;
    }
    // The revert wrote the node's start value into the definition; it gets
    // back the value it had instead.
    if (field && Node::get(node) && defField(n) == field) {
        *field = m_defToRestore;
        m_defToRestore = defNow;
    }
}

template <class T> void NodeValueTween<T>::update(f32 t) {
    if (Node* n = getNode()) write(n, from + delta * t);
    FiniteTimeAction::update(t);
}

template <class T> void NodeValueTween<T>::stop() {
    done = true;
    if (Node* n = getNode()) write(n, to);
}

template <class T> void NodeValueTween<T>::reverse() {
    reversed = !reversed;
    const T lastStart = from;
    Node* n = getNode();
    from = n ? read(n) : to;
    to = lastStart;
    delta = to - from;
}

template class NodeValueTween<f32>;
template class NodeValueTween<V2f>;

MoveNodeTo::MoveNodeTo(Node* node, const V2f& to, f32 duration) : MoveNodeTo(node, false, to, duration) {}

MoveNodeTo::MoveNodeTo(Node* node, bool updateDef, const V2f& to, f32 duration)
    : NodeValueTween<V2f>(node, updateDef, duration) {
    aimAt(to);
}

V2f MoveNodeTo::read(Node* n) const {
    return n->position();
}

void MoveNodeTo::write(Node* n, const V2f& value) {
    NodeUtils::moveTo(n, value, updateDef, false);
}

const PropertyBase* MoveNodeTo::markedProperty() const { return Node::defPropertyHandles().position; }

V2f* MoveNodeTo::defField(Node* n) const { return n->def() ? &n->def()->position : nullptr; }

MoveNodeBy::MoveNodeBy(Node* node, bool updateDef, const V2f& offset, f32 duration)
    : MoveNodeTo(node, updateDef, V2f(0.0f, 0.0f), duration) {
    aimBy(offset);
}

MoveNodeBy::MoveNodeBy(Node* node, const V2f& offset, f32 duration) : MoveNodeBy(node, false, offset, duration) {}

RotateNodeTo::RotateNodeTo(Node* node, f32 duration, f32 to) : RotateNodeTo(node, false, duration, to) {}

RotateNodeTo::RotateNodeTo(Node* node, bool updateDef, f32 duration, f32 to)
    : NodeValueTween<f32>(node, updateDef, duration) {
    aimAt(to);
}

f32 RotateNodeTo::read(Node* n) const {
    return n->rotation();
}

void RotateNodeTo::write(Node* n, const f32& value) {
    NodeUtils::rotateTo(n, updateDef, false, value);
}

const PropertyBase* RotateNodeTo::markedProperty() const { return Node::defPropertyHandles().rotation; }

f32* RotateNodeTo::defField(Node* n) const { return n->def() ? &n->def()->rotation : nullptr; }

RotateNodeBy::RotateNodeBy(Node* node, bool updateDef, f32 duration, f32 offset)
    : RotateNodeTo(node, updateDef, duration, 0.0f) {
    aimBy(offset);
}

RotateNodeBy::RotateNodeBy(Node* node, f32 duration, f32 offset) : RotateNodeBy(node, false, duration, offset) {}

ScaleNodeTo::ScaleNodeTo(Node* node, const V2f& to, f32 duration) : ScaleNodeTo(node, false, to, duration) {}

ScaleNodeTo::ScaleNodeTo(Node* node, bool updateDef, const V2f& to, f32 duration)
    : NodeValueTween<V2f>(node, updateDef, duration) {
    aimAt(to);
}

V2f ScaleNodeTo::read(Node* n) const {
    return n->scale();
}

void ScaleNodeTo::write(Node* n, const V2f& value) {
    NodeUtils::scaleTo(n, value, updateDef, false);
}

const PropertyBase* ScaleNodeTo::markedProperty() const { return Node::defPropertyHandles().scale; }

V2f* ScaleNodeTo::defField(Node* n) const { return n->def() ? &n->def()->scale : nullptr; }

ScaleNodeBy::ScaleNodeBy(Node* node, bool updateDef, const V2f& offset, f32 duration)
    : ScaleNodeTo(node, updateDef, V2f(0.0f, 0.0f), duration) {
    aimBy(offset);
}

ScaleNodeBy::ScaleNodeBy(Node* node, const V2f& offset, f32 duration) : ScaleNodeBy(node, false, offset, duration) {}

ShearNodeTo::ShearNodeTo(Node* node, const V2f& to, f32 duration) : ShearNodeTo(node, false, to, duration) {}

ShearNodeTo::ShearNodeTo(Node* node, bool updateDef, const V2f& to, f32 duration)
    : NodeValueTween<V2f>(node, updateDef, duration) {
    aimAt(to);
}

V2f ShearNodeTo::read(Node* n) const {
    return n->shear();
}

void ShearNodeTo::write(Node* n, const V2f& value) {
    NodeUtils::shearTo(n, value, updateDef, false);
}

const PropertyBase* ShearNodeTo::markedProperty() const { return Node::defPropertyHandles().shear; }

V2f* ShearNodeTo::defField(Node* n) const { return n->def() ? &n->def()->shear : nullptr; }

// ---- Alpha and colour of a subtree ---------------------------------------------

SetNodeAlpha::SetNodeAlpha(Node* node, f32 alpha) : SetNodeAlpha(node, 0.0f, alpha) {}

SetNodeAlpha::SetNodeAlpha(Node* node, f32 duration, f32 alpha)
    : NodeAction(node, false, duration), alpha(alpha), renderers(collectRenderers(node)) {}

void SetNodeAlpha::start() {
    FiniteTimeAction::start();
    forEachLiveRenderer(renderers, [this](RenderBase2D& renderer) { renderer.setAlpha(alpha); });
}

SetNodeColor::SetNodeColor(Node* node, const color4f& color, f32 duration)
    : NodeAction(node, false, duration), color(color), renderers(collectRenderers(node)) {}

void SetNodeColor::start() {
    FiniteTimeAction::start();
    forEachLiveRenderer(renderers, [this](RenderBase2D& renderer) { renderer.setBlendColor(color); });
}

// ---- Sprite node actions ---------------------------------------------------------

SpriteNodeAction::SpriteNodeAction(Node* node, f32 duration)
    : NodeAction(node, false, duration), renderers(collectRenderers(node)) {}

SpriteNodeAction::~SpriteNodeAction() {
    for (FiniteTimeAction* child : children) {
        child->skipToEnd();
        delete child;
    }
}

void SpriteNodeAction::start() {
    FiniteTimeAction::start();
    for (FiniteTimeAction* child : children) child->start();
}

void SpriteNodeAction::update(f32 t) {
    FiniteTimeAction::update(t);
    for (FiniteTimeAction* child : children) child->update(t);
}

void SpriteNodeAction::reverse() {
    reversed = !reversed;
    for (FiniteTimeAction* child : children) child->reverse();
}

void SpriteNodeAction::skipToEnd() {
    elapsed = duration;
    for (FiniteTimeAction* child : children) child->skipToEnd();
}

void SpriteNodeAction::stop() {
    done = true;
    for (FiniteTimeAction* child : children) child->stop();
}

void SpriteNodeAction::fadeEachAlphaTo(f32 alpha) {
    for (PoolHandle handle : renderers) children.push_back(new FadeAlpha(handle, duration, alpha, true));
}

FadeNodeTo::FadeNodeTo(Node* node, f32 duration, f32 alpha) : SpriteNodeAction(node, duration) {
    fadeEachAlphaTo(alpha);
}

FadeNodeTo::FadeNodeTo(Node* node, const color4f& color, f32 duration) : SpriteNodeAction(node, duration) {
    for (PoolHandle handle : renderers) children.push_back(new Fade(handle, duration, color, true));
}

FadeInNode::FadeInNode(Node* node, f32 duration) : SpriteNodeAction(node, duration) {
    fadeEachAlphaTo(1.0f);
}

FadeOutNode::FadeOutNode(Node* node, f32 duration) : SpriteNodeAction(node, duration) {
    fadeEachAlphaTo(0.0f);
}

BlinkNode::BlinkNode(Node* node, u32 count, f32 duration) : SpriteNodeAction(node, duration) {
    for (PoolHandle handle : renderers) {
        RenderBase2D* renderer = liveComponent<RenderBase2D>(handle);
        if (renderer && renderer->isActive() && renderer->visible())
            children.push_back(new Blink(handle, duration, count));
    }
}

// ---- Instant node actions --------------------------------------------------------

SetNodePosition::SetNodePosition(Node* node, const V2f& position) : node(handleOf(node)), position(position) {}

void SetNodePosition::execute() {
    writeOntoNode(node, [this](Node& n) { n.setPosition(position); });
}

SetNodeScale::SetNodeScale(Node* node, const V2f& scale) : node(handleOf(node)), scale(scale) {}

void SetNodeScale::execute() {
    writeOntoNode(node, [this](Node& n) { n.setScale(scale); });
}

SetNodeActive::SetNodeActive(Node* node, bool active) : node(handleOf(node)), active(active) {}

void SetNodeActive::execute() {
    if (Node* n = liveNode(node)) n->setActive(active);
}

SetComponentActive::SetComponentActive(Component* component, bool active)
    : component(handleOf(component)), active(active) {}

void SetComponentActive::execute() {
    if (Component* live = liveComponent<Component>(component)) live->applyActive(active);
}

} // namespace TUL::Actions
