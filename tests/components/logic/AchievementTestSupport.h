#pragma once
// What the achievement tests share: the progress fixture (HOME and the data
// folder temporary, a master package, the statistics, unique objects and
// store client as a new run has them), an engine object on a clock of the
// test's own whose frames run only the update phases, helpers that build
// components as a level load does, and a recorder of the names that
// ".achievementChanged" announces.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/EngineServices.h"
#include "core/EventManager.h"
#include "core/ProgressTestSupport.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "stats/StatisticsManager.h"
#include "support/EngineFrameClock.h"

namespace KestraneTest {

class AchievementClockServices : public ClockOnlyEngineServices {
public:
    void updatePhase(TUL::u32 phase) override { TUL::ComponentManager::update(static_cast<TUL::i32>(phase)); }
    bool isSavingDisabled() override { return true; }
};

class AchievementFixture : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        engine.setClock([this] { return now; });
        engine.init();
        TUL::MotionClock::setEngine(&engine);
        TUL::Event* event = TUL::EventManager::instance().getEvent(TUL::Symbol("achievementChanged"));
        event->connect(&announced, [](void* listener, void* payload) {
            auto* names = static_cast<std::vector<std::string>*>(listener);
            names->push_back(payload ? static_cast<TUL::FixedSymbol*>(payload)->c_str() : "(null)");
        });
    }
    void TearDown() override {
        TUL::MotionClock::setEngine(nullptr);
        ProgressFixture::TearDown();
    }

    // An achievement as the definitions file gives it, holding the value.
    static TUL::StatisticsManager::AchievementEntry& define(const char* name, TUL::i32 maxValue,
                                                           TUL::i32 value = 0) {
        TUL::StatisticsManager& stats = TUL::StatisticsManager::instance();
        stats.addAchievement(TUL::FixedSymbol(name), TUL::FixedSymbol(), maxValue, 2);
        TUL::StatisticsManager::AchievementEntry* entry = stats.findAchievement(TUL::FixedSymbol(name));
        entry->currentValue = value;
        return *entry;
    }
    static TUL::i32 valueOf(const char* name) {
        const auto* entry = TUL::StatisticsManager::instance().findAchievement(TUL::FixedSymbol(name));
        EXPECT_NE(nullptr, entry) << name;
        return entry ? entry->currentValue : -12345;
    }

    static TUL::Node* node(const char* name) { return TUL::Node::create(name, TUL::Symbol()); }
    // A component of class C on the node with the definition, as a level
    // load applies it (readDef with reinit).
    template <class C> static C* load(TUL::Node* node, const typename C::Def& def) {
        C* component = addTo<C>(node);
        if (component)
            component->readDef(&def, true);
        return component;
    }
    // Stages 2 to 4 of a running scene for the node's subtree.
    static void startScene(TUL::Node* root) {
        TUL::SceneState::setLoadState(TUL::SceneState::Running);
        root->initialize(nullptr);
    }
    static void send(TUL::Node* node, const char* event) { TUL::EventManager::instance().send(node, event, nullptr); }

    // Frames of 1/100 s until the game time has reached the time.
    void runUntil(TUL::f32 time) {
        while (engine.currentTime() < time) {
            now += 0.01;
            engine.update();
        }
    }

    // The names announced so far, in order.
    std::vector<std::string> announced;
    TUL::f64 now = 100.0;
    AchievementClockServices services;
    TUL::Tulvar engine{&services};
};

} // namespace KestraneTest
