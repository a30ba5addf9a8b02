#pragma once
// Shows another node's drawing a second time at its own node. When the
// scene is complete it finds the node named by "original" and that node's
// first render component (the source) and copies the source's draw record;
// every frame, after the source has drawn, it queues the source's own draw
// of that frame again under its own camera mask, transform, layer and
// colour, without adding vertices. A source that drew nothing that frame,
// or that is gone, gives no clone draw.
//
// Phases: 512 forgets the source's last draw (so a draw index of an
// earlier frame, which now names other vertices, is never taken), 4096
// (after the renderers of 2048, before the frame is drawn) queues it.
#include "components/rendering/RenderBase2D.h"
#include "memory/PoolHandle.h"

namespace TUL {

class RenderClone : public RenderBase2D {
    TUL_COMPONENT(RenderClone, RenderBase2D)
public:
    struct Def : RenderBase2D::Def {
        Symbol original;
    };

    RenderClone() : RenderBase2D(&s_componentType) {}

    // Stage 3 finds the source and copies its draw record.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);

    // The source renderer while it lives; null otherwise.
    RenderBase2D* source() const;

    // Full path of the node to clone; resolved at stage 3.
    Symbol original;

private:
    void findSource();
    void queueSourceDraw();
    // One log line per clone for each kind of trouble.
    void warnOnce(u32 kind, const char* what);

    PoolHandle m_sourceNode;
    PoolHandle m_source;
    u32 m_warned = 0;
};

} // namespace TUL
