// Checkpoints with real Burnables: a level's points are set up together
// (every point through stage 1, then all through 2, 3 and 4, as a level
// load does), the first lit point is current, and the class-wide list is
// stepped through.
#include "PassageTestSupport.h"

#include <tinyxml.h>

#include "Kestrane/fire/Burnable.h"
#include "Kestrane/gameplay/SpawnPoint.h"
#include "core/SceneState.h"
#include "core/properties/Property.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TulvarGames::Burnable;
using TulvarGames::SpawnPoint;

// One point of a test level, written as a braced list in the order of the fields. {"first"} is an
// unmarked point with a Burnable, {"marked", true} a start point, and {"cold", false, false} a
// point that cannot burn.
struct PointPlan {
    const char* name;
    bool startPoint = false;
    bool burnable = true;
};

// SpawnPoint keeps its list and its current entry for the whole class, so the order in which
// level() creates points is the order the tests step through, and releasing one point affects the
// others.
class SpawnPointTest : public PassageFixture {
protected:
    // The points of one level, set up together; returns their components.
    std::vector<SpawnPoint*> level(std::initializer_list<PointPlan> plans, TUL::u32 lastStage = 4) {
        // The load state is Loading while the points are made and staged, as in a real level load,
        // and Running before the test touches them.
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        std::vector<SpawnPoint*> points;
        for (const PointPlan& plan : plans) {
            Node* node = bare(plan.name);
            if (plan.burnable) {
                // The Burnable is added before the SpawnPoint of the same node, and burns without
                // end, so a lit point does not go out by itself while a test lets time pass.
                auto* fire = add<Burnable>(node);
                Burnable::Def def;
                def.burningDuration = Burnable::endlessDuration;
                fire->readDef(&def, true);
            }
            auto* point = add<SpawnPoint>(node);
            SpawnPoint::Def def;
            def.isStartPoint = plan.startPoint;
            // Applying the definition with reinitialisation is what puts the point on the
            // class-wide list, so the list follows the order of `plans`.
            point->readDef(&def, true);
            points.push_back(point);
        }
        // Moves all nodes on together, so every point is listed before the first one starts. With
        // a lastStage of 1 the loop does not run, and the points stay listed but not started.
        for (TUL::u32 stage = 2; stage <= lastStage; ++stage) Node::setStageForAllNodes(static_cast<TUL::i32>(stage));
        TUL::SceneState::setLoadState(TUL::SceneState::Running);
        return points;
    }
    // False also for a point without a Burnable, so the tests can ask it of every point.
    static bool burning(const SpawnPoint* point) {
        const Burnable* fire = point->getNode()->getComponent<Burnable>();
        return fire && fire->isBurning();
    }
    // The flags in the order of `points`, so that a whole level is compared at once and a wrongly
    // lit neighbour shows up too.
    static std::vector<bool> activated(const std::vector<SpawnPoint*>& points) {
        std::vector<bool> flags;
        for (const SpawnPoint* point : points) flags.push_back(point->isActivated());
        return flags;
    }
};

TEST_F(SpawnPointTest, TheFirstOfUnmarkedPointsStartsLitAndCurrentTheOthersWaitForFire) {
    const std::vector<SpawnPoint*> points = level({{"first"}, {"second"}, {"third"}});
    EXPECT_EQ((std::vector<bool>{true, false, false}), activated(points));
    EXPECT_TRUE(burning(points[0]));
    EXPECT_FALSE(burning(points[1]));
    EXPECT_FALSE(burning(points[2]));
    // The plan marked no point; the first one has been made the start point by the set-up itself.
    EXPECT_TRUE(points[0]->isStartPoint);
    EXPECT_EQ(points[0]->getNode(), SpawnPoint::currentSpawnNode());

    // Time alone lights nothing: the flags are the same after a second as before it.
    pass(1.0);
    EXPECT_EQ((std::vector<bool>{true, false, false}), activated(points));
    // The third point is lit while the second is still dark, so points need not be reached in
    // order. The change is visible at once, without a step in between.
    points[2]->getNode()->getComponent<Burnable>()->ignite(nullptr);
    EXPECT_EQ((std::vector<bool>{true, false, true}), activated(points));
    EXPECT_EQ(points[2]->getNode(), SpawnPoint::currentSpawnNode());
}

TEST_F(SpawnPointTest, AMarkedLaterPointBurnsTooAndTheLastIgnitedIsCurrent) {
    const std::vector<SpawnPoint*> points = level({{"first"}, {"marked", true}, {"plain"}});
    // The mark does not replace the first point, which is lit as well. Both ignite during the
    // set-up, and the later one ends up as the current point.
    EXPECT_EQ((std::vector<bool>{true, true, false}), activated(points));
    EXPECT_TRUE(burning(points[1]));
    EXPECT_FALSE(burning(points[2]));
    EXPECT_EQ(points[1]->getNode(), SpawnPoint::currentSpawnNode());
}

TEST_F(SpawnPointTest, RelightingAnActivatedPointChangesNothing) {
    const std::vector<SpawnPoint*> points = level({{"first"}, {"second"}});
    Burnable* first = points[0]->getNode()->getComponent<Burnable>();
    points[1]->getNode()->getComponent<Burnable>()->ignite(nullptr);
    ASSERT_EQ(points[1]->getNode(), SpawnPoint::currentSpawnNode());

    // Putting the fire out does not undo the activation. Lighting it again is then no new
    // activation, so the player's newer point stays current.
    first->extinguish();
    ASSERT_FALSE(first->isBurning());
    first->ignite(nullptr);
    ASSERT_TRUE(first->isBurning());
    EXPECT_EQ(points[1]->getNode(), SpawnPoint::currentSpawnNode());
    EXPECT_TRUE(points[0]->isActivated());
}

TEST_F(SpawnPointTest, APointWithoutBurnableIsCurrentButNeverActivated) {
    const std::vector<SpawnPoint*> points = level({{"cold", false, false}, {"warm"}});
    // Without a Burnable the first point never catches fire and so is never activated, but it is
    // still current. The second one is not lit in its place.
    EXPECT_EQ((std::vector<bool>{false, false}), activated(points));
    EXPECT_EQ(points[0]->getNode(), SpawnPoint::currentSpawnNode());
    // It stays the current entry until a point is lit.
    points[1]->getNode()->getComponent<Burnable>()->ignite(nullptr);
    EXPECT_EQ(points[1]->getNode(), SpawnPoint::currentSpawnNode());
}

TEST_F(SpawnPointTest, SteppingWrapsAtBothEnds) {
    const std::vector<SpawnPoint*> points = level({{"a"}, {"b"}, {"c"}});
    Node* a = points[0]->getNode();
    Node* b = points[1]->getNode();
    Node* c = points[2]->getNode();
    ASSERT_EQ(a, SpawnPoint::currentSpawnNode());
    // Both stepping calls move the current entry as well as returning it, so each line starts from
    // the result of the one before: a to b, b to c, and c around to a.
    EXPECT_EQ(b, SpawnPoint::nextSpawnNode());
    EXPECT_EQ(c, SpawnPoint::nextSpawnNode());
    EXPECT_EQ(a, SpawnPoint::nextSpawnNode());
    EXPECT_EQ(c, SpawnPoint::previousSpawnNode());
    EXPECT_EQ(b, SpawnPoint::previousSpawnNode());
    EXPECT_EQ(a, SpawnPoint::previousSpawnNode());
    // Asking for the current node moves nothing.
    EXPECT_EQ(a, SpawnPoint::currentSpawnNode());
    SpawnPoint::setCurrent(points[2]);
    EXPECT_EQ(c, SpawnPoint::currentSpawnNode());
}

TEST_F(SpawnPointTest, OneEntryReturnsItselfAndAnEmptyListNothing) {
    // Called before any level exists: with an empty list there is nothing to step to and the
    // answer is null, not a failure.
    EXPECT_EQ(nullptr, SpawnPoint::nextSpawnNode());
    EXPECT_EQ(nullptr, SpawnPoint::previousSpawnNode());
    EXPECT_EQ(nullptr, SpawnPoint::currentSpawnNode());
    const std::vector<SpawnPoint*> points = level({{"only"}});
    for (int i = 0; i < 3; ++i) {
        // With a single entry both directions wrap around to that same entry, as often as they are
        // called.
        EXPECT_EQ(points[0]->getNode(), SpawnPoint::nextSpawnNode());
        EXPECT_EQ(points[0]->getNode(), SpawnPoint::previousSpawnNode());
    }
}

TEST_F(SpawnPointTest, FromNoCurrentEntryNextGivesTheFirstAndPreviousTheLast) {
    // Listed (stage 1) but not yet started: no entry is current.
    std::vector<SpawnPoint*> points = level({{"a"}, {"b"}, {"c"}}, 1);
    ASSERT_EQ(nullptr, SpawnPoint::currentSpawnNode());
    // Stepping back from no entry gives the last one and makes it current. The list therefore has
    // to be emptied before the other direction can be tried from the same state.
    EXPECT_EQ(points[2]->getNode(), SpawnPoint::previousSpawnNode());
    points[0]->release();
    // Releasing one emptied the list; list two new ones.
    points = level({{"d"}, {"e"}}, 1);
    ASSERT_EQ(nullptr, SpawnPoint::currentSpawnNode());
    EXPECT_EQ(points[0]->getNode(), SpawnPoint::nextSpawnNode());
}

TEST_F(SpawnPointTest, ReleasingOnePointEmptiesTheListForAll) {
    const std::vector<SpawnPoint*> points = level({{"a"}, {"b"}, {"c"}});
    ASSERT_EQ(3u, SpawnPoint::listed().size());
    // The points "a" and "c" still exist after this, but they are no longer listed and cannot be
    // stepped to.
    Node::destroy(points[1]->getNode(), false);
    EXPECT_TRUE(SpawnPoint::listed().empty());
    EXPECT_EQ(nullptr, SpawnPoint::currentSpawnNode());
    EXPECT_EQ(nullptr, SpawnPoint::nextSpawnNode());
    EXPECT_EQ(nullptr, SpawnPoint::previousSpawnNode());
    // The next level's first point becomes its start point.
    const std::vector<SpawnPoint*> next = level({{"x"}, {"y"}});
    EXPECT_EQ(next[0]->getNode(), SpawnPoint::currentSpawnNode());
    // The first of the new points is lit although older points are still there: being first is
    // judged by the list, which was empty.
    EXPECT_TRUE(next[0]->isActivated());
}

TEST_F(SpawnPointTest, ADefAppliedAgainWithReinitialisationListsThePointTwice) {
    const std::vector<SpawnPoint*> points = level({{"a"}, {"b"}});
    // Nothing checks for a point that is already listed; it is appended again, which gives a, b,
    // a.
    points[0]->readDef(points[0]->defaultDef(), true);
    const std::list<SpawnPoint*>& listed = SpawnPoint::listed();
    EXPECT_EQ((std::vector<SpawnPoint*>{points[0], points[1], points[0]}),
              std::vector<SpawnPoint*>(listed.begin(), listed.end()));
    // Stepping visits the point at both of its entries.
    SpawnPoint::setCurrent(points[1]);
    // From b the next entry is the second a, then the step wraps to the first a, then b follows
    // again. The same node twice in a row is right here, as the two entries are separate.
    EXPECT_EQ(points[0]->getNode(), SpawnPoint::nextSpawnNode());
    EXPECT_EQ(points[0]->getNode(), SpawnPoint::nextSpawnNode());
    EXPECT_EQ(points[1]->getNode(), SpawnPoint::nextSpawnNode());
}

TEST_F(SpawnPointTest, IsActivatedCanNotBeWrittenAndIsNotSaved) {
    const std::vector<SpawnPoint*> points = level({{"lit"}, {"dark"}});
    Node* dark = points[1]->getNode();
    const bool on = true;
    const TUL::PropertyBase* property = points[1]->findProperty("isActivated");
    ASSERT_NE(nullptr, property);
    EXPECT_TRUE(property->readOnly);
    EXPECT_FALSE(property->serialisable);
    // The write is ignored without an error: the point is still not activated afterwards, while
    // reading the same property by name works.
    dark->setComponentProperty("SpawnPoint", "isActivated", &on);
    EXPECT_FALSE(points[1]->isActivated());
    bool read = false;
    EXPECT_TRUE(points[0]->getNode()->getComponentProperty("SpawnPoint", "isActivated", &read));
    EXPECT_TRUE(read);

    // createDef() hands over a new definition, which the unique_ptr deletes at the end of the
    // test.
    std::unique_ptr<TUL::Component::Def> def(points[0]->createDef());
    // The type name becomes the name of the XML element, which is looked up again below.
    def->typeName = TUL::Symbol("SpawnPoint");
    auto* saved = static_cast<SpawnPoint::Def*>(def.get());
    saved->isStartPoint = true;
    TiXmlElement parent("node");
    def->writeXml(&parent, nullptr, false);
    const TiXmlElement* element = parent.FirstChildElement("SpawnPoint");
    ASSERT_NE(nullptr, element);
    EXPECT_EQ(nullptr, element->Attribute("isActivated"));
    // That this attribute is written shows the missing isActivated was left out on purpose and
    // that the element is not simply empty.
    EXPECT_STREQ("true", element->Attribute("isStartPoint"));
}

} // namespace
} // namespace KestraneTest
