// A daw's choice of territory among the instances of "dawTriggers" and the
// five properties it writes on its own components.
#include <string>
#include <vector>
#include <tinyxml.h>
#include "../../../components/motion/MotionTestSupport.h"
#include "Kestrane/bird/PickDawTrigger.h"
#include "Kestrane/creatures/CreaturesObserver.h"
#include "components/ai/NavigateHomeBehaviour.h"
#include "components/ai/PickRandomWayPointBehaviour.h"
#include "components/logic/EventProperties.h"
#include "core/TemplateManager.h"

using namespace TUL;
using namespace TulvarGames;
using namespace KestraneTest;

namespace {

// Tests build a daw among territories, start the scene and compare the strings the picker left in
// the daw's other components. SetUp registers the template that territory() instantiates, daw()
// loads the receivers first and the picker last, and wiring() flattens the outcome for comparison.
// Nodes, events and templates live in process-wide managers, so TearDown empties them between
// tests. Territories have to exist before startScene, since that is when an active daw first
// chooses.
class PickDawTriggerTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        TiXmlDocument doc;
        // The template is a bare node: the names attackTrigger and attackFixture in the expected
        // strings come from the picker, not from here, and the tests compare those paths as text.
        doc.Parse("<root><node templateName=\"dawTriggers\"/></root>");
        ASSERT_FALSE(doc.Error());
        TemplateManager::instance().load(doc.RootElement()->FirstChildElement(), Symbol());
        ASSERT_NE(TemplateManager::instance().getNodeTemplate(Symbol("dawTriggers")), nullptr);
    }
    void TearDown() override {
        Node::destroyAll();
        EventManager::instance().clear();
        TemplateManager::instance().clear();
        MotionFixture::TearDown();
    }
    static Node* territory(const std::string& name, V2f at) {
        Node* node = Node::createFromTemplate("dawTriggers", name.c_str(), Symbol());
        // The position is set before initialize, so the node never starts at a default place. The
        // instance name matters too, because it is what ends up in the wired paths.
        if (node) {
            node->setPosition(at);
            node->initialize(nullptr);
        }
        return node;
    }
    // Borrowed pointers into one daw node; they dangle once Node::destroyAll has run. `observer`
    // stays null for a daw built without one.
    struct Daw {
        Node* node = nullptr;
        CreaturesObserver* observer = nullptr;
        NavigateHomeBehaviour* home = nullptr;
        EventPropertyFixedSymbolArray* enter = nullptr;
        EventPropertyFixedSymbolArray* left = nullptr;
        PickRandomWayPointBehaviour* accomplished = nullptr;
        PickDawTrigger* picker = nullptr;
    };
    static Daw daw(V2f at, bool withObserver = true) {
        Daw d;
        d.node = Node::create("daw", Symbol());
        d.node->setPosition(at);
        if (withObserver) {
            CreaturesObserver::Def def;
            // wiring() looks the observer up by this very name, so the two strings must change
            // together.
            def.name = Symbol("observer");
            d.observer = load<CreaturesObserver>(d.node, def);
        }
        d.home = load<NavigateHomeBehaviour>(d.node, NavigateHomeBehaviour::Def());
        EventPropertyFixedSymbolArray::Def enterDef;
        enterDef.name = Symbol("enterCameraMask");
        d.enter = load<EventPropertyFixedSymbolArray>(d.node, enterDef);
        EventPropertyFixedSymbolArray::Def leftDef;
        leftDef.name = Symbol("leftCameraMask");
        d.left = load<EventPropertyFixedSymbolArray>(d.node, leftDef);
        PickRandomWayPointBehaviour::Def wayDef;
        wayDef.name = Symbol("accomplished");
        d.accomplished = load<PickRandomWayPointBehaviour>(d.node, wayDef);
        d.picker = load<PickDawTrigger>(d.node, PickDawTrigger::Def());
        return d;
    }
    // A copy of the wired values as plain strings, so a snapshot taken before an event can still
    // be compared after it.
    struct Wiring {
        std::vector<std::string> triggers;
        std::string home, enter, left, group;
    };
    static Wiring wiring(const Daw& d) {
        Wiring w;
        if (d.observer) {
            std::vector<Symbol> names;
            d.node->getNamedComponentProperty("CreaturesObserver", "observer", "triggers", &names);
            for (Symbol s : names) w.triggers.push_back(s.c_str());
        }
        w.home = d.home->home().c_str();
        w.enter = d.enter->path().c_str();
        w.left = d.left->path().c_str();
        w.group = d.accomplished->group().c_str();
        return w;
    }
};

TEST_F(PickDawTriggerTest, TheNearestTerritoryIsWiredAndTheFirstOfEqualsWins) {
    territory("T1", V2f(-10.0f, 0.0f));
    territory("T2", V2f(10.0f, 0.0f));
    territory("T3", V2f(40.0f, 0.0f));
    Daw d = daw(V2f(0.0f, 3.0f));
    startScene(d.node);
    const Wiring w = wiring(d);
    EXPECT_EQ(w.triggers, (std::vector<std::string>{".T1:Trigger(attackTrigger)"}));
    EXPECT_EQ(w.home, "T1");
    EXPECT_EQ(w.enter, ".T1:Box2dFixture(attackFixture)/collisionMask");
    EXPECT_EQ(w.left, ".T1:Box2dFixture(attackFixture)/collisionMask");
    EXPECT_EQ(w.group, "T1");
}

// At x = -8 T1 is 2 away and T2 18. At x = 9 T2 is 1 away and T1 19, and at x = -9 it is the
// reverse, so each step must flip the choice.
TEST_F(PickDawTriggerTest, AMovedDawRewiresWhenSpawnedOrDetached) {
    territory("T1", V2f(-10.0f, 0.0f));
    territory("T2", V2f(10.0f, 0.0f));
    Daw d = daw(V2f(-8.0f, 0.0f));
    startScene(d.node);
    EXPECT_EQ(wiring(d).group, "T1");
    struct Step {
        V2f to;
        const char* event;
        std::string expected;
    };
    for (const Step& k : {Step{V2f(9.0f, 0.0f), "spawned", "T2"}, Step{V2f(-9.0f, 0.0f), "onDetach", "T1"}}) {
        const std::string before = wiring(d).group;
        d.node->setPosition(k.to);
        // Moving alone must not rewire: the choice is made again on an event, not whenever the
        // position changes.
        EXPECT_EQ(wiring(d).group, before) << "nothing before the event";
        EventManager::instance().send(d.node, k.event, nullptr);
        const Wiring w = wiring(d);
        EXPECT_EQ(w.group, k.expected) << k.event;
        EXPECT_EQ(w.home, k.expected) << k.event;
        EXPECT_EQ(w.triggers, (std::vector<std::string>{"." + k.expected + ":Trigger(attackTrigger)"})) << k.event;
    }
}

TEST_F(PickDawTriggerTest, AnInactiveDawIsWiredOnlyAtItsNextEventWhileActive) {
    territory("T1", V2f(-10.0f, 0.0f));
    Daw d = daw(V2f(0.0f, 0.0f));
    // Switched off before the scene starts, otherwise the start would already wire T1 and the
    // empty group below could not be seen.
    d.picker->applyActive(false);
    startScene(d.node);
    EXPECT_EQ(wiring(d).group, "");
    EventManager::instance().send(d.node, "spawned", nullptr);
    EXPECT_EQ(wiring(d).group, "");
    // Becoming active is followed by an event here, and that event does the wiring; the earlier
    // "spawned" was ignored, not kept for later.
    d.picker->applyActive(true);
    EventManager::instance().send(d.node, "onDetach", nullptr);
    EXPECT_EQ(wiring(d).group, "T1");
}

// The name is 9 + 300 = 309 characters, so a path cut to a 256-byte buffer would fail the
// comparison. The daw has no observer, which must not keep the remaining properties from being
// written.
TEST_F(PickDawTriggerTest, AMissingReceiverIsSkippedAndLongNamesAreWiredWhole) {
    const std::string longName = "territory" + std::string(300, 'k');
    territory(longName, V2f(-10.0f, 0.0f));
    Daw d = daw(V2f(0.0f, 0.0f), false);
    startScene(d.node);
    const Wiring w = wiring(d);
    EXPECT_EQ(w.home, longName);
    EXPECT_EQ(w.enter, "." + longName + ":Box2dFixture(attackFixture)/collisionMask");
    EXPECT_EQ(w.group, longName);
}

// With no instance to choose, the receivers keep their empty defaults instead of getting paths
// built around an empty name.
TEST_F(PickDawTriggerTest, WithoutTerritoriesNothingIsWritten) {
    Daw d = daw(V2f(0.0f, 0.0f));
    startScene(d.node);
    const Wiring w = wiring(d);
    EXPECT_TRUE(w.triggers.empty());
    EXPECT_EQ(w.home, "");
    EXPECT_EQ(w.group, "");
}

} // namespace
