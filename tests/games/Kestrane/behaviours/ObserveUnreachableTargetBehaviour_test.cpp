// Watching a target given up on: how far it may move, a target that goes
// or is replaced, entering without one, and a creature without a world
// view.
#include <cmath>
#include <string>
#include <vector>
#include "../creatures/ShardFollowTestSupport.h"
#include "Kestrane/behaviours/ObserveUnreachableTargetBehaviour.h"
#include "Kestrane/creatures/GameBrain.h"

namespace KestraneTest {

using namespace TUL;
namespace {

using TulvarGames::GameBrain;
using TulvarGames::ObserveUnreachableTargetBehaviour;

class ObserveUnreachableTargetTest : public ShardFollowFixture {
protected:
    // `view` stays null for a creature built without a world view, so only tests that ask for one
    // may use it.
    struct Creature {
        Node* node = nullptr;
        GameBrain* brain = nullptr;
        TUL::WorldView* view = nullptr;
        ObserveUnreachableTargetBehaviour* observe = nullptr;
        // "lost" stands for the animal' waiting state: only its name
        // enters it here.
        void enter() const { brain->setCurrentStateName(Symbol("lost")); }
        void leave() const { brain->setCurrentStateName(Symbol("routine")); }
    };
    Creature creature(f32 newSearchDistance = 0.2f, bool withView = true) {
        Creature c;
        c.node = Node::create("squirrel", Symbol());
        c.brain = part<GameBrain>(c.node, GameBrain::Def());
        if (withView) c.view = part<TUL::WorldView>(c.node, TUL::WorldView::Def());
        part<TulvarGames::Health>(c.node, TulvarGames::Health::Def());
        ObserveUnreachableTargetBehaviour::Def def;
        // The name must match the one `enter` sets, or the behaviour would never become active.
        def.state = Symbol("lost");
        def.newSearchDistance = newSearchDistance;
        c.observe = part<ObserveUnreachableTargetBehaviour>(c.node, def);
        // The node is initialized once all its parts are attached, so the behaviour can find the
        // brain and the world view beside it.
        c.node->initialize(nullptr);
        return c;
    }
    static Node* intruderAt(const char* name, V2f at) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        node->initialize(nullptr);
        return node;
    }
};

TEST_F(ObserveUnreachableTargetTest, TheTargetMayMoveUpToTheDistanceButNotBeyond) {
    // The limit is the straight distance and belongs to the allowed range. A move of (0.1, 0.1) is
    // about 0.141 and stays within 0.2, while the very next float above 0.2 raises the flag.
    struct Case {
        f32 distance;
        V2f moveTo;
        bool tryAgain;
    };
    // From the origin, so that "exactly the distance" is exact.
    const Case cases[] = {
        {0.2f, V2f(0.1f, 0.1f), false},
        {0.2f, V2f(0.2f, 0.0f), false},
        {0.2f, V2f(std::nextafter(0.2f, 1.0f), 0.0f), true},
        {3.0f, V2f(0.0f, -3.0f), false},
        {3.0f, V2f(0.0f, -3.01f), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.distance << " to (" << k.moveTo.x << ", " << k.moveTo.y << ")");
        Node::destroyAll();
        Creature c = creature(k.distance);
        Node* target = intruderAt("bird", V2f(0.0f, 0.0f));
        c.view->setIntruder(target, nullptr);
        c.enter();
        ASSERT_TRUE(c.observe->active());
        EXPECT_FALSE(c.observe->tryAgain());
        // The start is recorded on entering, before any step, and later moves are measured from
        // it.
        EXPECT_EQ(c.observe->targetStart(), V2f(0.0f, 0.0f));
        target->setPosition(k.moveTo);
        // Ten steps with the target standing still show that the distance is not summed up from
        // step to step.
        for (int i = 0; i < 10; ++i) step();
        EXPECT_EQ(c.observe->tryAgain(), k.tryAgain);
    }
}

TEST_F(ObserveUnreachableTargetTest, AGoneOrReplacedTargetRaisesTheFlagInTheNextStepAndItStaysUp) {
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "another intruder far from the start" : "the intruder cleared");
        Node::destroyAll();
        Creature c = creature();
        Node* target = intruderAt("bird", V2f(5.0f, 5.0f));
        c.view->setIntruder(target, nullptr);
        c.enter();
        step();
        ASSERT_FALSE(c.observe->tryAgain());
        // The crow is 25 units from the recorded start (5, 5), far beyond the 0.2 allowed. In the
        // other round there is no intruder at all.
        c.view->setIntruder(replaced ? intruderAt("crow", V2f(-20.0f, 5.0f)) : nullptr, nullptr);
        // Changing the intruder does not raise the flag by itself; the behaviour notices it in its
        // next update.
        EXPECT_FALSE(c.observe->tryAgain());
        step();
        EXPECT_TRUE(c.observe->tryAgain());
        // Back where it started: observing never lowers the flag.
        c.view->setIntruder(target, nullptr);
        step();
        EXPECT_TRUE(c.observe->tryAgain());
        // The next entry with a target does, from where it is now.
        c.leave();
        EXPECT_TRUE(c.observe->tryAgain()) << "leaving keeps it";
        // The target moves while nobody watches. The new entry must measure from (7, 5), as the
        // old start would put it 2 units away and raise the flag at once.
        target->setPosition(V2f(7.0f, 5.0f));
        c.enter();
        EXPECT_FALSE(c.observe->tryAgain());
        EXPECT_EQ(c.observe->targetStart(), V2f(7.0f, 5.0f));
    }
}

TEST_F(ObserveUnreachableTargetTest, EnteringWithoutATargetOrAWorldViewTriesAgainAtOnce) {
    // Both ways of having no target must end alike, and the missing view must not be dereferenced.
    for (bool withView : {true, false}) {
        SCOPED_TRACE(withView ? "no intruder" : "no WorldView");
        Node::destroyAll();
        Creature c = creature(0.2f, withView);
        c.enter();
        EXPECT_TRUE(c.observe->tryAgain()) << "before any update";
        EXPECT_FALSE(c.observe->active()) << "nothing to watch";
        // It starts as false, so a true below must have come from the component.
        bool property = false;
        EXPECT_TRUE(c.node->getComponentProperty("ObserveUnreachableTargetBehaviour", "tryAgain", &property));
        EXPECT_TRUE(property);
    }
}

} // namespace
} // namespace KestraneTest
