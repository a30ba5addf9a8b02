/*
 * Drives a creature's brain from state to state and checks what the navigation behaviours do to
 * its Navigate component. A test loads the components and behaviours onto a node, starts the scene
 * and then sets a state, which enters or leaves the behaviours bound to it. Their effect is read
 * from Navigate's route and settings. Some settings exist twice, as a current value that a
 * behaviour may change and a saved one that returns when the state ends. Behaviours have to be
 * loaded before the scene starts.
 */
#include <cmath>
#include <limits>
#include "NavigationTestSupport.h"
#include "components/ai/Brain.h"
#include "components/ai/NavigateBehaviours.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

class NavigateBehavioursTest : public NavigationFixture {
protected:
    // Plain pointers into the scene, valid until the nodes are destroyed; navigate stays null when
    // the creature is made without it.
    struct Creature {
        Node* node = nullptr;
        Brain* brain = nullptr;
        PilotBase* pilot = nullptr;
        Navigate* navigate = nullptr;
    };
    // A creature with brain, pilot, Navigate (no path finder) and Router;
    // the behaviours are added by the test before start().
    Creature creature(bool savedUseRouter = true, bool withNavigate = true) {
        Creature c;
        c.node = placed("creature", V2f(0.0f, 0.0f));
        c.brain = load<Brain>(c.node, Brain::Def());
        c.pilot = load<PilotBase>(c.node, PilotBase::Def());
        if (withNavigate) {
            Navigate::Def def;
            // With the path finder off and no router in use, a route is just the start and the
            // target, which lets the tests compare exact points.
            def.usePathFinder = false;
            def.useRouter = savedUseRouter;
            c.navigate = load<Navigate>(c.node, def);
        }
        load<Router>(c.node, Router::Def());
        return c;
    }
    static NavigateToBehaviour* navigateTo(Node* node, const char* state, V2f target, bool useRouter = false) {
        NavigateToBehaviour::Def def;
        def.state = Symbol(state);
        def.target = target;
        def.useRouter = useRouter;
        return load<NavigateToBehaviour>(node, def);
    }
    // Keeps only the positions, so that a route can be compared with a plain list of points.
    static std::vector<V2f> route(const Navigate* navigate) {
        std::vector<V2f> out;
        for (const PathPoint& p : navigate->route) out.push_back(p.position);
        return out;
    }
};

TEST_F(NavigateBehavioursTest, TheBehavioursUseRouterHoldsWhileTheStateLastsAndTheSavedValueReturns) {
    struct Case {
        bool saved, behaviour;
        bool routeFound;  // the Router has no way points: routing finds nothing
    };
    // Saved true with behaviour false gives the straight route (0,0) to (5,0). Saved false with
    // behaviour true sends the request to the empty Router, so the target counts as unreachable.
    for (const Case& k : {Case{true, false, true}, Case{false, true, false}}) {
        // Each case builds its creature anew, so no setting or route carries over.
        Node::destroyAll();
        Creature c = creature(k.saved);
        navigateTo(c.node, "alarm", V2f(5.0f, 0.0f), k.behaviour);
        startScene(c.node);
        c.brain->setState(Symbol("alarm"));
        EXPECT_EQ(c.navigate->useRouter(), k.behaviour);
        EXPECT_EQ(c.navigate->targetReachable, k.routeFound);
        if (k.routeFound) {
            EXPECT_EQ(route(c.navigate), (std::vector<V2f>{V2f(0, 0), V2f(5, 0)}));
        }
        // Someone else changes the current value meanwhile.
        c.navigate->setUseRouter(!k.saved);
        // Leaving takes the saved value: in the first case the current one is false by now and
        // returns to true. The setter above changed only the current value, so the saved one is
        // intact.
        c.brain->setState(Symbol("routine"));
        EXPECT_EQ(c.navigate->useRouter(), k.saved);
        EXPECT_EQ(c.navigate->savedUseRouter(), k.saved);
    }
}

TEST_F(NavigateBehavioursTest, ADeadBehaviourEndsTheRouteAtTheNode) {
    Creature c = creature(false);
    DeadBehaviour::Def def;
    def.state = Symbol("unconscious");
    load<DeadBehaviour>(c.node, def);
    startScene(c.node);
    // Switched on explicitly, so that finding the pilot disabled at the end means something.
    c.pilot->setEnabled(true);
    c.navigate->navigateTo(V2f(8.0f, 0.0f));
    c.navigate->update(UpdatePhase::FixedMotion);
    // The node is moved after the route was made, so the new route shows where it was taken from:
    // both points are (1,0), the node's position now, and neither the old start nor the target at
    // 8.
    c.node->setPosition(V2f(1.0f, 0.0f));
    c.brain->setState(Symbol("unconscious"));
    EXPECT_EQ(route(c.navigate), (std::vector<V2f>{V2f(1, 0), V2f(1, 0)}));
    // The state change only replaces the route; done() and the pilot are checked after updates
    // have worked through it.
    for (int i = 0; i < 2; ++i) c.navigate->update(UpdatePhase::FixedMotion);
    EXPECT_TRUE(c.navigate->done());
    EXPECT_TRUE(c.navigate->targetReached());
    EXPECT_FALSE(c.pilot->enabled());
}

// Both behaviours belong to "conscious" while the brain is in "routine", so a direct enter leaves
// them inactive. Their settings reach Navigate all the same, which means that applying them does
// not depend on active().
TEST_F(NavigateBehavioursTest, ARefusedEnterStillAppliesTheSettings) {
    Creature c = creature(true);
    NavigateToBehaviour* toBehaviour = navigateTo(c.node, "conscious", V2f(4.0f, 0.0f));
    ConfigureNavigateBehaviour::Def configureDef;
    configureDef.state = Symbol("conscious");
    configureDef.usePathfinder = true;
    configureDef.targetReachedDistance = 2.0f;
    auto* configure = load<ConfigureNavigateBehaviour>(c.node, configureDef);
    startScene(c.node);
    ASSERT_EQ(std::string(c.brain->currentStateName().c_str()), "routine");
    // This comes before configure, while the path finder is still off, so the route is the
    // straight (0,0) to (4,0).
    toBehaviour->enter(nullptr);
    configure->enter(nullptr);
    EXPECT_FALSE(toBehaviour->active());
    EXPECT_FALSE(configure->active());
    EXPECT_FALSE(c.navigate->useRouter());
    EXPECT_EQ(route(c.navigate), (std::vector<V2f>{V2f(0, 0), V2f(4, 0)}));
    EXPECT_TRUE(c.navigate->usePathFinder());
    EXPECT_EQ(c.navigate->targetReachedDistance(), 2.0f);
}

TEST_F(NavigateBehavioursTest, ConfigureAppliesItsSettingsForTheStateAndRestoresTheSavedOnes) {
    struct Case {
        f32 distance;
        f32 expected;
        bool stop;
    };
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    // A distance of 0 is a real setting and is applied. Both -1 and NaN leave the 7 in place; NaN
    // needs care because every ordered comparison with it is false.
    for (const Case& k : {Case{0.0f, 0.0f, false}, Case{-1.0f, 7.0f, false}, Case{nan, 7.0f, true}}) {
        Node::destroyAll();
        Creature c = creature(false);
        ConfigureNavigateBehaviour::Def def;
        def.state = Symbol("alert");
        def.usePathfinder = true;
        def.stop = k.stop;
        def.targetReachedDistance = k.distance;
        load<ConfigureNavigateBehaviour>(c.node, def);
        startScene(c.node);
        // 7 differs from each case's own distance, so it can be recognised as the saved value both
        // during the state and after it.
        c.navigate->setSavedTargetReachedDistance(7.0f);
        c.navigate->navigateTo(V2f(9.0f, 0.0f));
        // Moving the node after navigateTo tells the outcomes apart: with stop the route collapses
        // to (2,0) twice, without it the old route from (0,0) to (9,0) stays.
        c.node->setPosition(V2f(2.0f, 0.0f));
        c.brain->setState(Symbol("alert"));
        EXPECT_TRUE(c.navigate->usePathFinder()) << k.distance;
        EXPECT_EQ(c.navigate->targetReachedDistance(), k.expected) << k.distance;
        EXPECT_EQ(route(c.navigate), k.stop ? (std::vector<V2f>{V2f(2, 0), V2f(2, 0)})
                                            : (std::vector<V2f>{V2f(0, 0), V2f(9, 0)}))
            << k.distance;
        c.brain->setState(Symbol("routine"));
        EXPECT_FALSE(c.navigate->usePathFinder()) << k.distance;
        EXPECT_EQ(c.navigate->targetReachedDistance(), 7.0f) << k.distance;
    }
}

// With no Navigate on the node, enter and leave must skip the navigation part and still switch
// active() on and off with the state.
TEST_F(NavigateBehavioursTest, ABehaviourWithoutNavigateOnlySwitchesItself) {
    Creature c = creature(true, false);
    NavigateToBehaviour* toBehaviour = navigateTo(c.node, "alarm", V2f(4.0f, 0.0f));
    startScene(c.node);
    c.brain->setState(Symbol("alarm"));
    EXPECT_TRUE(toBehaviour->active());
    c.brain->setState(Symbol("routine"));
    EXPECT_FALSE(toBehaviour->active());
}

TEST_F(NavigateBehavioursTest, DefsRoundTripThroughTheProperties) {
    Creature c = creature();
    NavigateToBehaviour* toBehaviour = navigateTo(c.node, "alarm", V2f(4.0f, -2.0f), true);
    // createDef hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<Component::Def> written(toBehaviour->createDef());
    const auto* def = static_cast<const NavigateToBehaviour::Def*>(written.get());
    EXPECT_EQ(def->target, V2f(4.0f, -2.0f));
    EXPECT_TRUE(def->useRouter);
    EXPECT_EQ(std::string(def->state.c_str()), "alarm");
    // The property is spelled with a small f, unlike Navigate's usePathFinder(). The lookup is
    // case-sensitive, so renaming it to match would stop data with the present spelling from being
    // found.
    EXPECT_NE(PropertyManager::instance().findProperty("ConfigureNavigateBehaviour", "usePathfinder"), nullptr);
    EXPECT_EQ(PropertyManager::instance().findProperty("ConfigureNavigateBehaviour", "usePathFinder"), nullptr);
}

} // namespace
