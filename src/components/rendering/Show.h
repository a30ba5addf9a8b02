#pragma once
// Shows and hides, as one group, the drawing components of its node and of
// the node's whole subtree, less the subtrees its `excludePaths` name (paths
// relative to the node: "child" or "child.grandchild").
//
// Showing activates every governed renderer, makes it visible and puts its
// draw alpha back to its saved alpha (the colour channels stay as they
// are); hiding deactivates it and clears its visible flag. A Show that
// nobody calls leaves its renderers as they were loaded.
//
// The Show marks its node dynamic, so the static triangles baked under it
// go into a soup on its own node; that soup announces itself with the node
// event "soupConfigured", on which the Show gathers its renderers again and
// re-applies its state. Excluded nodes are marked dynamic too, so their
// baked triangles get soups of their own, outside the group.
//
// The governed renderers are kept as pool handles and looked up at each
// use: a renderer destroyed while the Show lives is skipped, the others
// keep their order (depth first, each node's renderers before its
// children's).
//
// Show is the base of the effects that work on the same group: FadeTo,
// Flash, Blink, Pulser and DistanceAlpha. They read time through the
// clocks below.
#include <set>
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class RenderBase2D;

class Show : public Component {
    TUL_COMPONENT(Show, Component)
public:
    struct Def : Component::Def {
        std::vector<Symbol> excludePaths;
    };

    Show() : Show(&s_componentType) {}

    // Stage 0: shown, node marked dynamic. Stage 2: renderers gathered and
    // "soupConfigured" of the node connected.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    // Show itself joins no update phase.
    void update(u32 /*phase*/) {}

    void show() { setShown(true); }
    void hide() { setShown(false); }
    void setShown(bool shown);
    bool shown() const { return m_shown; }
    // Rebuilds the excluded set and the renderer list from the subtree.
    void collectRenderers();
    // collectRenderers, then the stored state applied again.
    void refresh();
    // Every governed renderer's draw alpha back to its saved alpha.
    void restoreAlphas();

    // The governed renderers that still exist, in order.
    std::vector<RenderBase2D*> renderers() const;
    // The full names of the excluded nodes, as collected.
    const std::set<Symbol>& excludedNodes() const { return m_excludedNodes; }

    // The engine clocks of the effects, in seconds: scaled game time, real
    // time since start (both without frozen intervals) and the scaled time
    // by which the current frame advances.
    static f64 scaledTime();
    static f64 realTime();
    static f64 frameTime();

    std::vector<Symbol> excludePaths;

protected:
    explicit Show(const ComponentType* type) : Component(type) {}

    // Calls f for every governed renderer that still exists, in order.
    template <class F> void forEachRenderer(F&& f) const;
    // The "soupConfigured" handler.
    void onSoupConfigured(void*) { refresh(); }
    void collectFrom(Node* node);

    std::set<Symbol> m_excludedNodes;
    std::vector<PoolHandle> m_renderers;
    bool m_shown = true;
};

} // namespace TUL

#include "core/actions/ActionTargets.h"
#include "components/rendering/RenderBase2D.h"

template <class F> void TUL::Show::forEachRenderer(F&& f) const {
    for (PoolHandle handle : m_renderers)
        if (RenderBase2D* renderer = Actions::liveComponent<RenderBase2D>(handle))
            f(*renderer);
}
