#pragma once
// Hand-placed points between which creatures travel on designed routes. A
// way point keeps one-way links to other way points, each with the length
// measured when the link was resolved; its groups divide the link graph
// into named networks (the empty group stands for the way points that list
// no group). Designers link the selected way points to another one by
// right-clicking it in the editor. A WayPointRenderer colours the way
// points of chosen groups, which then draw themselves and their links in
// the debug drawing.
//
// Links are held by handle: a way point deleted in the editor is passed
// over by everyone who follows the links, and is not saved as a neighbour.
#include <map>
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;

// Orders handles by pool slot, the order in which the way points sit in
// their pool.
struct SlotOrder {
    bool operator()(PoolHandle a, PoolHandle b) const {
        if (a.index() != b.index()) return a.index() < b.index();
        return a.value() < b.value();
    }
};

class WayPoint : public Component {
    TUL_COMPONENT(WayPoint, Component)
public:
    struct Def : Component::Def {
        std::vector<Symbol> neighbours;
        std::vector<Symbol> groups;
    };

    WayPoint() : WayPoint(&s_componentType) {}

    // Stage 3 resolves the stored names and starts listening to
    // "nodeRightClicked".
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);

    bool isInGroup(Symbol group) const;
    // Before stage 3 only stores the names; from then on resolves them.
    void setNeighbours(std::vector<Symbol> names);
    // One name per live link; "root..." for a node under the same root.
    std::vector<Symbol> neighboursNames() const;
    void onNodeRightClicked(void* clicked);

    // The linked way point while it lives, else null.
    static WayPoint* live(PoolHandle handle);
    // Appends the handles of the live, placed way points in the group (the
    // empty group: those without groups), in the pool's order.
    static void appendGroup(Symbol group, std::vector<PoolHandle>& out);
    // The translation of the node's world transform.
    V2f worldPosition() const;
    // Farthest a coordinate of a way point may lie: the square of a
    // distance between two of them stays a finite number.
    static constexpr f32 wayPointFarthest = 1e18f;
    static bool placedAt(const V2f& at);
    // At a world position that is finite and within wayPointFarthest; a
    // way point that is not is reported at set-up and passed over by the
    // creatures and routes.
    bool placed() const;

    std::vector<Symbol> neighbourPaths;
    std::vector<PoolHandle> links;
    std::map<PoolHandle, f32, SlotOrder> linkLengths;
    std::vector<Symbol> groups;
    std::map<Symbol, V4f> groupColours;

protected:
    explicit WayPoint(const ComponentType* type) : Component(type) {}

private:
    // The owned Def's "neighbours" = neighboursNames(), marked as changed.
    void writeBackNeighbours();
};

class WayPointRenderer : public Component {
    TUL_COMPONENT(WayPointRenderer, Component)
public:
    struct Def : Component::Def {
        bool visible = false;
        std::vector<Symbol> groups;
        V4f color{1.0f, 1.0f, 1.0f, 1.0f};
        bool exclusiveGroup = false;
    };

    WayPointRenderer() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Catches way points created since the renderer last coloured them.
    void update(u32 phase);

    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    V4f color() const { return m_color; }
    void setColor(V4f color);

    std::vector<Symbol> groups;
    bool exclusiveGroup = false;
    u32 wayPointCount = 0;

private:
    V4f m_color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_visible = false;
};

} // namespace TUL
