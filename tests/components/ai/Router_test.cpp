/*
 * Builds small networks of way points, asks a router for a route between two points and compares
 * the route's points, their enabled flags and the found flag with worked examples. Tables of
 * PointSpec feed network(), which starts the way points, links them and only then starts the
 * router, because the router collects its way points while starting. positions() and flags() turn
 * the finished route into plain lists to compare. Tests that loop over cases destroy all nodes
 * first, so that way points of one case cannot join the next.
 */
#include <cmath>
#include "NavigationTestSupport.h"
#include "support/UnusableValues.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// Links name other points and run one way: a point that lists "B" can be left towards B, but B
// needs a link of its own to lead back.
struct PointSpec {
    const char* name;
    V2f at;
    std::vector<const char*> links;
    std::vector<const char*> groups;
};

class RouterTest : public NavigationFixture {
protected:
    // The way points first (each started after the ones it links to can be
    // found: all are made, then started in order), then the router.
    Router* network(const std::vector<PointSpec>& points, const char* group, f32 dropAngle = 180.0f) {
        std::vector<Node*> nodes;
        for (const PointSpec& p : points) {
            Node* node = placed(p.name, p.at);
            std::vector<Symbol> groups;
            for (const char* g : p.groups) groups.push_back(Symbol(g));
            // Made without links for now, since the points they name may not exist yet.
            wayPoint(node, {}, groups);
            nodes.push_back(node);
        }
        for (Node* node : nodes) startScene(node);
        // Links are set once every way point has started, so a point may name one that comes later
        // in the list, and two points may name each other.
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::vector<Symbol> links;
            for (const char* l : points[i].links) links.push_back(Symbol(l));
            nodes[i]->getComponent<WayPoint>()->setNeighbours(links);
        }
        Node* creature = placed("creature", V2f(0.0f, 0.0f));
        Router::Def def;
        def.group = Symbol(group);
        // At the default of 180 even a way point straight behind the start stays enabled, so tests
        // that pass no angle see the whole chain.
        def.wayPointDropAngle = dropAngle;
        Router* router = load<Router>(creature, def);
        startScene(creature);
        return router;
    }
    // The list begins and ends with the two points of the request; the way points lie between
    // them.
    static std::vector<V2f> positions(const Router* router) {
        std::vector<V2f> out;
        for (const PathPoint& p : router->route) out.push_back(p.position);
        return out;
    }
    // A dropped way point stays in the route with its flag off, so the flags line up with the
    // positions.
    static std::vector<bool> flags(const Router* router) {
        std::vector<bool> out;
        for (const PathPoint& p : router->route) out.push_back(p.enabled);
        return out;
    }
};

// Cost is the length of the links. In the first case S-A-T has two links but measures about 22.4,
// while S-B-C-T has three and measures about 10.1, so the longer list wins. In the tie, P and Q
// both give about 10.2; S names Q first, yet P is taken, so the order of S's links does not
// decide.
TEST_F(RouterTest, FindsTheCheapestChainInsideItsGroup) {
    const V2f s(0, 0), t(10, 0), a(5, 10), b(3, 0.5f), c(7, 0.5f), p(5, 1), q(5, -1), x(5, -5);
    struct Case {
        const char* what;
        std::vector<PointSpec> points;
        V2f from, to;
        bool found;
        std::vector<V2f> route;
    };
    // Each end lies one unit below S or T, which makes those two the nearest way points in the
    // group and so the ends of the chain. A failed search still leaves a route, made of just the
    // two requested points.
    const V2f from(0, -1), to(10, -1);
    const std::vector<Case> cases = {
        {"cheapest over fewer links",
         {{"S", s, {"A", "B"}, {"G"}}, {"A", a, {"T"}, {"G"}}, {"B", b, {"C"}, {"G"}}, {"C", c, {"T"}, {"G"}},
          {"T", t, {}, {"G"}}},
         from, to, true, {from, s, b, c, t, to}},
        {"one-way link not followed back", {{"S", s, {"T"}, {"G"}}, {"T", t, {}, {"G"}}}, to, from, false, {to, from}},
        {"link out of the group not followed",
         {{"S", s, {"X"}, {"G"}}, {"X", x, {"T"}, {"H"}}, {"T", t, {}, {"G"}}}, from, to, false, {from, to}},
        {"equal chains: the predecessor taken first",
         {{"S", s, {"Q", "P"}, {"G"}}, {"P", p, {"T"}, {"G"}}, {"Q", q, {"T"}, {"G"}}, {"T", t, {}, {"G"}}}, from, to,
         true, {from, s, p, t, to}},
        {"no way point of the group", {{"S", s, {"T"}, {"H"}}, {"T", t, {}, {"H"}}}, from, to, false, {from, to}},
        {"both ends nearest one way point", {{"S", s, {}, {"G"}}, {"T", t, {}, {"G"}}}, V2f(-1, 0), V2f(1, 0), true,
         {V2f(-1, 0), s, V2f(1, 0)}},
    };
    for (const Case& c : cases) {
        Node::destroyAll();
        Router* router = network(c.points, "G");
        router->computeRoute(c.from, c.to);
        EXPECT_EQ(router->routeFound, c.found) << c.what;
        EXPECT_EQ(positions(router), c.route) << c.what;
        // The cursor is at the first point after a failed search as well as a successful one.
        EXPECT_TRUE(router->cursor == router->route.begin()) << c.what;
    }
}

// With W1 at (-1, 0) the path goes left and then straight back right, a turn of 180 degrees: over
// a limit of 90, so W1 is switched off, but not over a limit of 180. With W1 on the start, the
// first step has no length and so no direction, and W1 stays.
TEST_F(RouterTest, TheDropRuleSkipsAFirstWayPointBehindTheStart) {
    struct Case {
        V2f first;
        f32 angle;
        std::vector<bool> enabled;
    };
    // from (0, 0), W1, W2 (10, 0), to (11, 0).
    for (const Case& c : {Case{V2f(-1, 0), 90.0f, {true, false, true, true}},
                          Case{V2f(-1, 0), 180.0f, {true, true, true, true}},
                          Case{V2f(0, 0), 90.0f, {true, true, true, true}}}) {
        Node::destroyAll();
        Router* router =
            network({{"W1", c.first, {"W2"}, {}}, {"W2", V2f(10, 0), {}, {}}}, "", c.angle);
        router->computeRoute(V2f(0, 0), V2f(11, 0));
        ASSERT_TRUE(router->routeFound);
        EXPECT_EQ(flags(router), c.enabled) << c.first.x << " " << c.angle;
    }
}

// Way points on one spot have links of length 0: a route runs through
// them, the drop rule's zero-length turns hold nothing, and nothing is
// said, as nothing is refused.
TEST_F(RouterTest, WayPointsOnOneSpotGiveARouteWithoutAWord) {
    const V2f spot(5.0f, 0.0f);
    for (const f32 angle : {180.0f, 90.0f, 0.0f}) {
        SCOPED_TRACE(angle);
        Node::destroyAll();
        // The network is built inside the call too, so a line reported while linking or starting
        // counts as well as one from the search.
        std::vector<std::string> lines = errorLinesOf([&] {
            Router* router = network({{"A", spot, {"B"}, {}}, {"B", spot, {"C", "A"}, {}}, {"C", spot, {"B"}, {}}},
                                     "", angle);
            router->computeRoute(V2f(0, 0), V2f(10, 0));
            // A failing ASSERT returns only from this lambda, so the check for reported lines
            // below still runs.
            ASSERT_TRUE(router->routeFound);
            // Dividing by the length of a zero-length link would show up here as NaN or infinity.
            for (const V2f& p : positions(router)) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            // Only the ends are compared: the three way points are equally near to both, so the
            // test leaves open which of them the route runs through.
            EXPECT_EQ(positions(router).front(), V2f(0, 0));
            EXPECT_EQ(positions(router).back(), V2f(10, 0));
        });
        EXPECT_TRUE(lines.empty());
    }
}

// The router is loaded but its scene is never started. Such a request does nothing at all: the
// route stays empty, without even the two end points that a failed search leaves.
TEST_F(RouterTest, ARequestBeforeStageThreeIsIgnored) {
    Node* creature = placed("creature", V2f(0.0f, 0.0f));
    Router* router = load<Router>(creature, Router::Def());
    router->computeRoute(V2f(0, 0), V2f(1, 0));
    EXPECT_TRUE(router->route.empty());
    EXPECT_FALSE(router->routeFound);
}

// A way point deleted after the router collected it is no longer a step of
// any route.
TEST_F(RouterTest, ADeletedWayPointIsPassedOver) {
    // The chain over M measures about 10.0 and the one over N about 11.7, so M is used while it
    // exists and N is the way left after it.
    Router* router = network({{"S", V2f(0, 0), {"M", "N"}, {}},
                              {"M", V2f(5, 0.5f), {"T"}, {}},
                              {"N", V2f(5, 3), {"T"}, {}},
                              {"T", V2f(10, 0), {}, {}}},
                             "");
    router->computeRoute(V2f(0, -1), V2f(10, -1));
    ASSERT_EQ(positions(router), (std::vector<V2f>{V2f(0, -1), V2f(0, 0), V2f(5, 0.5f), V2f(10, 0), V2f(10, -1)}));
    // The handle is read before the component goes, so its slot can be compared with the new way
    // point's. Only the component is destroyed; the node M stays.
    const PoolHandle deleted = Node::find(Symbol("M"))->getComponent<WayPoint>()->handle();
    ComponentManager::destroyComponent(WayPoint::s_componentType.id, deleted);
    // A new way point may take the freed slot; S's old link must not lead
    // to it.
    Node* late = placed("Z", V2f(5.0f, 0.0f));
    // Z would make the chain exactly 10 long, shorter than the one over N. If S's old link led
    // into the reused slot, the route would therefore run through Z and the last check would fail.
    WayPoint* z = wayPoint(late, {Symbol("T")});
    startScene(late);
    ASSERT_EQ(z->links.size(), 1u);
    // Without reuse of the slot the rest would prove nothing about old links, so the test stops
    // here if it did not happen.
    ASSERT_EQ(z->handle().index(), deleted.index()) << "the new way point takes the freed slot";
    router->computeRoute(V2f(0, -1), V2f(10, -1));
    EXPECT_TRUE(router->routeFound);
    EXPECT_EQ(positions(router), (std::vector<V2f>{V2f(0, -1), V2f(0, 0), V2f(5, 3), V2f(10, 0), V2f(10, -1)}));
}

// The group is read at two moments: on starting, to collect way points, and during each search, to
// decide which links may be followed.
TEST_F(RouterTest, ChangingTheGroupChangesTheLinksFollowedNotTheWayPointsCollected) {
    Router* router = network({{"S", V2f(0, 0), {"T"}, {"G", "H"}}, {"T", V2f(10, 0), {}, {"G", "H"}}}, "G");
    ASSERT_EQ(router->wayPoints.size(), 2u);
    router->group = Symbol("K");
    router->computeRoute(V2f(0, 0), V2f(10, 0));
    // Both way points are still held although neither is in K; changing the group does not collect
    // them afresh.
    EXPECT_EQ(router->wayPoints.size(), 2u);
    EXPECT_FALSE(router->routeFound);  // T is not in K, so S's link is not followed
}

} // namespace
