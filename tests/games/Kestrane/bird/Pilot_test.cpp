// The bird's pilot: flap events on a change only, a silent fold, the flap
// sent while a Def is applied, and what a saved bird keeps.
#include <gtest/gtest.h>
#include "../../../components/ai/AiTestSupport.h"
#include "Kestrane/bird/Pilot.h"
#include "core/properties/PropertyManager.h"
#include "support/XmlText.h"

namespace KestraneTest {

using TulvarGames::Pilot;

// Drives a pilot through its setters, its reflected properties and its Def, and checks the events
// it sends and the state it keeps. Events are recorded by a trace that has to listen before the
// change under test. The pilot compares each new flapping value with the stored one, sends the
// event, and only then stores it.
class BirdPilotTest : public MotionFixture {
protected:
    static void setFlag(Pilot* pilot, const char* owner, const char* name, bool value) {
        const PropertyBase* property = PropertyManager::instance().findProperty(owner, name);
        // Properties take their value through an untyped pointer, so `value` must be a real bool.
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_NE(property, nullptr) << owner << "." << name;
        property->set(pilot, &value);
    }
};

// Values of a case go to one pilot in turn. For true, true, false the first sends flapStarted, the
// second changes nothing, and the third sends flapStopped; a lone false equals the default and is
// silent.
TEST_F(BirdPilotTest, FlagsSendTheirEventsOnlyOnAChange) {
    struct Case {
        const char* property;
        std::vector<bool> values;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"isFlapping", {true, true, false}, {"flapStarted", "flapStopped"}},
        {"isFlapping", {false}, {}},
        {"isFolding", {true, false, true}, {}},
        {"isDashing", {true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // A fresh node and cleared events for each case, so no flag or listener carries over.
        Node::destroyAll();
        EventManager::instance().clear();
        Node* node = make("bird");
        auto* pilot = load<Pilot>(node, Pilot::Def());
        AiEventTrace trace;
        for (const char* event : {"flapStarted", "flapStopped", "grabStarted", "grabStopped"})
            trace.listen(node, event);
        for (bool value : c.values) setFlag(pilot, "Pilot", c.property, value);
        EXPECT_EQ(trace.lines, c.events);
    }
}

TEST_F(BirdPilotTest, ListenersReadTheOldFlagWhileTheEventRuns) {
    Node* node = make("bird");
    auto* pilot = load<Pilot>(node, Pilot::Def());
    // Static because a lambda without captures cannot reach locals. It is reset to true on each
    // run, so reading false proves the listener really ran.
    static bool seen = true;
    seen = true;
    EventManager::instance().getNodeEvent(node, "flapStarted")->connect(pilot, [](void* p, void*) {
        seen = static_cast<Pilot*>(p)->isFlapping();
    });
    pilot->setFlapping(true);
    EXPECT_FALSE(seen);
    EXPECT_TRUE(pilot->isFlapping());
}

TEST_F(BirdPilotTest, DefFlapIsSentOnceAndReappliedSilently) {
    Node* node = make("bird");
    // Added without a Def so that the trace can listen before the first readDef, which is what
    // sends the event.
    auto* pilot = addTo<Pilot>(node);
    ASSERT_NE(pilot, nullptr);
    AiEventTrace trace;
    trace.listen(node, "flapStarted");
    trace.listen(node, "flapStopped");
    Pilot::Def def;
    def.isFlapping = true;
    pilot->readDef(&def, true);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"flapStarted"}));
    pilot->readDef(&def, true);
    EXPECT_EQ(trace.lines.size(), 1u);
}

TEST_F(BirdPilotTest, SavedBirdKeepsOnlyBetterCornersOfItsOwn) {
    Node* node = make("bird");
    Pilot::Def def;
    def.betterCorners = true;
    def.isFolding = true;
    def.isFlapping = true;
    def.isDashing = true;
    def.isGrabbing = true;
    def.direction = V2f(0.0f, 5.0f);
    auto* pilot = load<Pilot>(node, def);
    // Switching off leaves the flags alone but makes the saved direction (0, 0), although the Def
    // gave (0, 5).
    pilot->setEnabled(false);
    EXPECT_TRUE(pilot->isFlapping()) << "switching off keeps the flags";
    EXPECT_TRUE(pilot->isFolding());
    Component::Def* saved = pilot->createDef();
    saved->typeName = Symbol("Pilot");
    TiXmlElement parent("node");
    saved->writeXml(&parent, nullptr, false);
    const std::string text = xmlText(parent, false);
    EXPECT_TRUE(static_cast<Pilot::Def*>(saved)->direction == V2f(0.0f, 0.0f)) << "an off pilot saves (0, 0)";
    // The Def from createDef belongs to the caller, so it is read before being deleted.
    delete saved;
    EXPECT_NE(text.find("betterCorners=\"true\""), std::string::npos) << text;
    EXPECT_NE(text.find("enabled=\"false\""), std::string::npos) << text;
    // A plain substring search: a flag's name may not occur anywhere in the written element.
    for (const char* flag : {"isFolding", "isFlapping", "isDashing", "isGrabbing", "direction"})
        EXPECT_EQ(text.find(flag), std::string::npos) << flag << " in " << text;
}

// Unlike setEnabled(false), which keeps the fold, stage 0 both clears it and disables the pilot.
TEST_F(BirdPilotTest, StageZeroStopsTheFold) {
    Node* node = make("bird");
    auto* pilot = load<Pilot>(node, Pilot::Def());
    pilot->setIsFolding(true);
    pilot->onInitStage(nullptr, 0);
    EXPECT_FALSE(pilot->isFolding());
    EXPECT_FALSE(pilot->enabled());
}

} // namespace KestraneTest
