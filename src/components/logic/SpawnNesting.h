#pragma once
// How deeply spawns may nest, for every maker of nodes from templates while
// a level runs (spawners, and components that build their children from a
// template): a spawned node's "spawned" listeners or its start-up may spawn
// again (a burst whose pieces spawn their sparks), a few levels in any
// level designed. A template that spawns itself at once would nest until
// the node pool is full and the stack has gone; the bound cuts it far
// below either, and far above any designed burst.
//
//   const SpawnNesting nested;
//   if (!nested.entered()) { nested.reportCut(templ, "Spawner", node, name); return; }
//
// Until the outermost spawn returns once a loop has been cut, no spawn
// nested in it spawns again, so a loop whose nodes each spawn several
// stops as a whole.
#include "core/EventManager.h"
#include "core/Types.h"
#include "platform/Logger.h"

namespace TUL {

class SpawnNesting {
public:
    static constexpr u32 maxNestedSpawns = 16;

    SpawnNesting() {
        if (s_cutting) return;
        if (s_nesting >= maxNestedSpawns) {
            s_cutting = true;
            m_cutHere = true;
            return;
        }
        ++s_nesting;
        m_entered = true;
    }
    ~SpawnNesting() {
        if (m_entered && --s_nesting == 0) s_cutting = false;
    }
    SpawnNesting(const SpawnNesting&) = delete;
    SpawnNesting& operator=(const SpawnNesting&) = delete;
    // Whether this spawn may go on.
    bool entered() const { return m_entered; }
    // Whether this is the spawn that found the bound (the one to log).
    bool cutHere() const { return m_cutHere; }
    // Whether a cut loop is unwinding: a spawn that makes several nodes
    // stops making them.
    static bool cutting() { return s_cutting; }
    // The spawns in progress around the caller: 0 outside any spawn (a
    // timer's turn, a spawn of a node's start-up after its level loaded).
    static u32 depth() { return s_nesting; }
    // The line of the cut, said by the spawn that found the bound, the
    // first time the template's loop is cut: `maker` is the class of the
    // component that spawns, `nodeName` the full name of its node.
    void reportCut(const void* templ, const char* maker, const char* nodeName, const char* templateName) const {
        if (m_cutHere && EventManager::instance().firstReport(templ))
            TUL_LOG_ERROR("Spawn loop cut: %s on node '%s' would spawn template '%s' deeper than %u nested spawns; "
                          "the spawns of this loop are dropped",
                          maker, nodeName, templateName, maxNestedSpawns);
    }

private:
    // The spawns in progress, and whether a cut loop is unwinding.
    static inline u32 s_nesting = 0;
    static inline bool s_cutting = false;
    bool m_entered = false;
    bool m_cutHere = false;
};

} // namespace TUL
