#pragma once
// The editor's marker of a link or anchor point: a small sprite that is
// active only while the in-game editor is on, follows the editor's switch
// by itself, keeps its node upright and sized in proportion to its parent,
// and hides while the animation tool is in use. A NURBS path or curve in
// the same subtree takes its control points from the marked nodes.
//
// It updates in phase 1024, so the node pass after that phase still sees
// the node's render-dirty flag and writes the scale and rotation set here
// into the draw records before the phase-2048 renderers submit.
#include "components/rendering/SpriteRenderer.h"

namespace TUL {

class LinkPointRenderer : public SpriteRenderer {
    TUL_COMPONENT(LinkPointRenderer, SpriteRenderer)
public:
    struct Def : SpriteRenderer::Def {};

    LinkPointRenderer() : SpriteRenderer(&s_componentType) {}

    // Stage 1, after the sprite's: texture "linkPoint", size (2, 2), the
    // front of its layer, inactive, material "textured", and the editor's
    // switch followed.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Switching on is ignored while the editor is off.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 1024: keeps the node upright and scaled to its parent, then
    // draws unless the editor's animation tool is in use.
    void update(u32 phase) override;

private:
    // The global "onEditorToggled": the payload points at the editor's on
    // flag.
    void onEditorToggled(void* payload);
};

} // namespace TUL
