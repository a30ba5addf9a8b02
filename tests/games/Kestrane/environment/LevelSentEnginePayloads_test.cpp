// The engine's own events whose listeners read the payload as one kind of
// record (the trigger's "onEnter"/"onStay"/"onExit" a node, the contact
// events a contact, "break" the breaking component), sent by a level's own
// sender with its own payload: every receiver that listens is left alone,
// one log line per event says so, and sending them again adds none. The
// real paths (the trigger's, the contact listener's, the break's) are the
// receivers' own tests.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>
#include "HazardTestSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KestraneTest {
namespace {

using TUL::EventManager;
using TUL::Node;

struct LevelPayloadCase {
    const char* receiver;
    // The receiver's components, on a trigger volume.
    const char* components;
    // The engine events it listens to.
    std::vector<const char*> listened;
};

const char* const levelPayloadEvents[] = {"onEnter",  "onStay", "onExit", "onPreSolveCollision",
                                          "onPostSolveCollision", "break"};

const LevelPayloadCase levelPayloadCases[] = {
    {"Teleporter", "<Teleporter/>", {"onEnter"}},
    {"Twister", "<Twister/>", {"onEnter"}},
    {"Water", "<Water/>", {"onPreSolveCollision"}},
    {"Wave", "<Wave/>", {"onEnter", "onExit"}},
    {"HeightField", "<HeightField/>", {"onEnter", "onExit"}},
    {"IntrusionSpawner", "<IntrusionSpawner/>", {"onEnter", "onExit"}},
    {"SkydiveTrigger", "<SkydiveTrigger/>", {"onEnter"}},
    {"SkydiveTriggerLeaving", "<SkydiveTrigger isEnterArea='false'/>", {"onExit"}},
    {"CanopyPusher", "<CanopyPusher/>", {"onPreSolveCollision", "onExit"}},
    {"LevelTransitionPusher", "<LevelTransitionPusher/>", {"onStay"}},
    {"DamageZone", "<DamageZone/>", {"onEnter", "onExit", "onPreSolveCollision"}},
    {"Extinguisher", "<Extinguisher/>", {"onEnter"}},
    {"LoadLevel", "<LoadLevel/>", {"onEnter"}},
    {"CollisionEvent", "<CollisionEvent/>", {"onPreSolveCollision", "onPostSolveCollision"}},
    {"CheckReassembly", "<BreakOnCollision/><CheckReassembly/>", {"break"}},
};

class LevelSentEnginePayloads : public HazardWorldFixture, public ::testing::WithParamInterface<LevelPayloadCase> {
protected:
    void TearDown() override {
        Node::destroyAll();
        EventManager::instance().clear();
        HazardWorldFixture::TearDown();
    }
    // The receiver on a static trigger volume, and one delayed sender per
    // engine event, all started by "go", as a level would have them.
    Node* level(const LevelPayloadCase& c) {
        std::string xml = "<node name='z' position='0.0 0.0'><Path points='-100 -100,100 -100,100 100,-100 100'/>"
                          "<Box2dBody bodyType='static'/><Box2dFixture/><Trigger/>";
        xml += c.components;
        for (const char* event : levelPayloadEvents)
            xml += std::string("<DelayedEventSender event='go' sendEvent='") + event + "' delay='0'/>";
        xml += "</node>";
        document.Parse(xml.c_str());
        EXPECT_FALSE(document.Error()) << xml;
        Node* node = Node::createFromXml(document.RootElement(), TUL::Sym::level);
        if (node) node->initialize(nullptr);
        return node;
    }
    static size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

    TiXmlDocument document;
};

TEST_P(LevelSentEnginePayloads, AreRefusedWithOneLogLineEach) {
    const LevelPayloadCase& c = GetParam();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    Node* node = level(c);
    ASSERT_NE(node, nullptr);
    for (int round = 0; round < 2; ++round) {
        EventManager::instance().send(node, "go", nullptr);
        tick();
        tick();
    }
    testing::internal::GetCapturedStdout();
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* event : c.listened)
        EXPECT_EQ(count(log, std::string("Payload refused: event '") + event + "' of node 'z'"), 1u)
            << event << "\n" << log;
    EXPECT_LE(count(log, "Payload refused:"), std::size(levelPayloadEvents)) << log;
}

INSTANTIATE_TEST_SUITE_P(Receivers, LevelSentEnginePayloads, ::testing::ValuesIn(levelPayloadCases),
                         [](const ::testing::TestParamInfo<LevelPayloadCase>& info) { return info.param.receiver; });

} // namespace
} // namespace KestraneTest
