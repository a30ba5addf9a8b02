/*
 * Ties a sprite's active state and drawing to the editor. Both the toggle event and direct calls
 * end in applyActive, which asks the editor view before it lets the marker on. When the node has
 * changed, update first derives its scale and rotation from the parent, then hands over to the
 * sprite's drawing.
 */
#include "components/rendering/LinkPointRenderer.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace TUL {

TUL_REGISTER_COMPONENT(LinkPointRenderer, UpdatePhase::FrameLate)

void LinkPointRenderer::registerProperties() {}

void LinkPointRenderer::onInitStage(const Component::Def* def, u32 stage) {
    SpriteRenderer::onInitStage(def, stage);
    if (stage != 1)
        return;
    setTexture(FixedSymbol("linkPoint"));
    setSize(V2f(2.0f, 2.0f));
    setLayerZ(15.0f);
    applyActive(false);
    setMaterial(FixedSymbol("textured"));
    EventManager& events = EventManager::instance();
    Event* toggled = events.getEvent(FixedSymbol("onEditorToggled"));
    // A repeated stage 1 finds the connection in place and does not connect twice.
    if (toggled && !toggled->isConnected(this)) {
        toggled->connect<LinkPointRenderer, &LinkPointRenderer::onEditorToggled>(this);
        events.addListener(this, toggled);
    }
}

u32 LinkPointRenderer::applyActive(bool active) {
    // A refused switch-on returns the present state; switching off is not checked.
    if (active && !EditorView::current().editorEnabled())
        return state();
    return SpriteRenderer::applyActive(active);
}

void LinkPointRenderer::onEditorToggled(void* payload) {
    if (payload)
        applyActive(*static_cast<const bool*>(payload));
}

void LinkPointRenderer::readDef(const Component::Def* def, bool reinit) { SpriteRenderer::readDef(def, reinit); }

void LinkPointRenderer::writeDef(Component::Def* def) const { SpriteRenderer::writeDef(def); }

Component::Def* LinkPointRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* LinkPointRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void LinkPointRenderer::update(u32 phase) {
    Node* node = m_node;
    Node* parent = node ? node->parent() : nullptr;
    // Without a parent or a change this frame the node keeps its scale and rotation, and drawing
    // still goes on below.
    if (parent && node->changedThisFrame()) {
        const u32 spatialType = Spatial2d::s_componentType.id;
        if (Component* found = ComponentManager::findComponentOfBaseType(spatialType, parent->components())) {
            const V2f s = static_cast<Spatial2d*>(found)->size();
            // The shorter side decides: a parent of size (10, 4) gives k = 0.2 * 4 = 0.8.
            const f32 k = 0.2f * std::min(s.x, s.y);
            node->setScale(V2f(k, k));
        }
        // The negated world rotation cancels the turn the node inherits from its parent.
        node->setRotation(-parent->worldRotation());
    }
    if (!EditorView::current().isAnimationToolCurrent())
        SpriteRenderer::update(phase);
}

} // namespace TUL
