#pragma once
// Plans coarse routes over the way-point graph of one group: from the way
// point nearest the start to the one nearest the target, the cheapest
// chain of links, framed by the two positions. A first or last way point
// at which the route would double back is marked as skipped.
#include <list>
#include <vector>
#include "components/ai/PathPoint.h"
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class WayPoint;

class Router : public Component {
    TUL_COMPONENT(Router, Component)
public:
    struct Def : Component::Def {
        Symbol group;
        f32 wayPointDropAngle = 180.0f;
        bool visible = false;
    };

    struct SearchNode {
        PoolHandle wayPoint;
        f32 cost = 0.0f;
        i32 parent = -1;
    };

    Router() : Component(&s_componentType) {}

    // Stage 3 collects the way points of the group.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Leaves the route in `route` and the outcome in `routeFound`; does
    // nothing before stage 3.
    void computeRoute(const V2f& from, const V2f& to);
    void update(u32 phase);

    Symbol group;
    f32 wayPointDropAngle = 180.0f;
    bool visible = false;

    std::vector<SearchNode> wayPoints;
    i32 start = -1;
    i32 goal = -1;
    std::list<PathPoint> route;
    std::list<PathPoint>::iterator cursor = route.end();
    bool routeFound = false;

private:
    i32 nearest(const V2f& q) const;
    bool search();
    void applyDropRule();
};

} // namespace TUL
