// Saving the game's progress from level data: each delivery of the event
// saves (with a save-game user the progress files, without one only the
// configuration), whatever the activation, with one connection per event.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "components/logic/SaveProgressOnEvent.h"
#include "core/ProgressTestSupport.h"
#include "core/properties/Property.h"

namespace KestraneTest {
namespace {

class SaveProgressOnEventTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        TUL::SavegameManager::instance().setUser(TUL::Symbol());
    }
    void TearDown() override {
        TUL::SavegameManager::instance().setUser(TUL::Symbol());
        ProgressFixture::TearDown();
    }
    // A running node "saver" with the component listening to `event`.
    TUL::SaveProgressOnEvent* saver(const char* event) {
        node = TUL::Node::create("saver", TUL::Symbol());
        TUL::SaveProgressOnEvent::Def def;
        def.event = TUL::Symbol(event);
        auto* component = static_cast<TUL::SaveProgressOnEvent*>(
            node->addComponent(static_cast<TUL::u16>(TUL::SaveProgressOnEvent::s_componentType.id), nullptr));
        if (!component)
            return nullptr;
        component->readDef(&def, true);
        TUL::SceneState::setLoadState(TUL::SceneState::Running);
        node->initialize(nullptr);
        return component;
    }
    void send(const char* event) {
        testing::internal::CaptureStdout();
        TUL::EventManager::instance().send(node, event, nullptr);
        testing::internal::GetCapturedStdout();
    }
    TUL::Event* record(const char* event) const { return TUL::EventManager::instance().getNodeEvent(node, event); }
    static void removeProgress() {
        std::remove((sync() + "user.uo.xml").c_str());
        std::remove(TUL::ConfigurationManager::optionsPath().c_str());
    }
    // The unique-object records: a progress file every save with a user
    // writes, and none without.
    static bool progressWritten() { return syncHas("user.uo.xml"); }

    TUL::Node* node = nullptr;
};

TEST_F(SaveProgressOnEventTest, EachEventSavesTheProgressOfTheUser) {
    TUL::SavegameManager::instance().setUser(TUL::Symbol("player"));
    TUL::SaveProgressOnEvent* component = saver("checkpoint");
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->isConnected());
    removeProgress();
    send("checkpoint");
    EXPECT_TRUE(progressWritten());
    removeProgress();
    // An inactive component on an inactive node saves all the same.
    component->setActive(false);
    node->setActive(false);
    send("checkpoint");
    EXPECT_TRUE(progressWritten());
    EXPECT_TRUE(TUL::System::fileExists(TUL::ConfigurationManager::optionsPath().c_str()));
}

TEST_F(SaveProgressOnEventTest, WithoutAUserOnlyTheConfigurationIsSaved) {
    saver("checkpoint");
    removeProgress();
    send("checkpoint");
    EXPECT_FALSE(progressWritten());
    const std::string options = readAll(TUL::ConfigurationManager::optionsPath());
    EXPECT_NE(options.find("versionInfo"), std::string::npos) << options;
}

TEST_F(SaveProgressOnEventTest, OneConnectionPerEventAndTheEmptyNameDisconnects) {
    TUL::SavegameManager::instance().setUser(TUL::Symbol("player"));
    TUL::SaveProgressOnEvent* component = saver("checkpoint");
    ASSERT_NE(record("checkpoint"), nullptr);
    component->setEvent(TUL::Symbol("checkpoint"));
    EXPECT_EQ(record("checkpoint")->listenerCount(), 1u);

    // Through the property, the connection moves at once.
    const TUL::PropertyBase* property = component->findProperty("event");
    ASSERT_NE(property, nullptr);
    property->fromText(component, "goal");
    EXPECT_EQ(record("checkpoint")->listenerCount(), 0u);
    EXPECT_EQ(record("goal")->listenerCount(), 1u);

    component->setEvent(TUL::Symbol());
    EXPECT_FALSE(component->isConnected());
    EXPECT_EQ(record("goal")->listenerCount(), 0u);
    removeProgress();
    send("goal");
    send("checkpoint");
    EXPECT_FALSE(progressWritten());
}

TEST_F(SaveProgressOnEventTest, AnEmptyEventNeverSaves) {
    TUL::SavegameManager::instance().setUser(TUL::Symbol("player"));
    TUL::SaveProgressOnEvent* component = saver("");
    EXPECT_FALSE(component->isConnected());
    removeProgress();
    send("");
    EXPECT_FALSE(progressWritten());
}

} // namespace
} // namespace KestraneTest
