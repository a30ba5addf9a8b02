#pragma once
// A demo level played headless: the game's own data/ (copied into the
// test's working folder) loaded through the game's level states, and the
// engine's frame loop stepped on a clock the test moves. By default the
// dusk level is opened from the main menu it starts on; a fixture that
// needs another start overrides `openFirstLevel`. A fixture that listens to
// what plays sets `soundOnSilentManualMixer` in its constructor: the mixer
// then runs on the silent device that mixes only when a frame moves it,
// and the frame loop updates the sound manager and the music clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameEnums.h"
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/environment/ShardDropZone.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/MusicManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/PropertyReference.h"
#include "core/SavegameManager.h"
#include "core/SceneManager.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionManager.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "platform/FMod/Sound.h"
#include "platform/FMod/SoundManager.h"
#include "resources/AnimationManager.h"
#include "resources/FontManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureManager.h"
#include "support/EngineFrameClock.h"
#include "support/TestPaths.h"
#include "support/Quietly.h"

namespace KestraneTest {

// The component of type C (or of a type derived from it) on the node
// itself, whatever its name; null when the node or the component is missing.
template <class C> C* componentOf(TUL::Node* node) {
    if (!node) return nullptr;
    return static_cast<C*>(node->findComponent(static_cast<TUL::u16>(C::s_componentType.id), true, TUL::Symbol(), false, false));
}

// The frame loop of the program without its window: the update phases,
// the physics step, the actions, the pending node changes, the game's
// state machine and the tasks; with `withSound`, the sound manager's and
// the music clock's updates in their place as well.
class DemoLevelServices : public ClockOnlyEngineServices {
public:
    void updatePhase(TUL::u32 phase) override { TUL::ComponentManager::update(static_cast<TUL::i32>(phase)); }
    void stepPhysics(TUL::f32 dt) override { TUL::Box2dManager::step(dt); }
    void updateActions(TUL::f32 scaled, TUL::f32 real) override { TUL::ActionManager::instance().update(scaled, real); }
    void processNodes() override { TUL::Node::processPendingChanges(); }
    void updateStateMachine() override { TUL::GameStateManager::instance().stateMachine().update(); }
    void updateTasks() override { TUL::TaskManager::instance().update(); }
    void updateSound() override {
        if (withSound) TUL::SoundManager::instance().update();
    }
    void updateMusic() override {
        if (withSound) TUL::MusicManager::instance().update();
    }

    bool withSound = false;
};

class DemoLevelFixture : public GameDataFixture {
protected:
    // The mixer's samples in one frame of 60 a second at its 48000 Hz.
    static constexpr TUL::u64 frameSamples = 800;

    void SetUp() override {
        GameDataFixture::SetUp();
        services.withSound = soundOnSilentManualMixer;
        // The game's data, copied: nothing the game writes reaches the tree.
        std::filesystem::copy(sourceDir() + "/data", work.path() + "data", std::filesystem::copy_options::recursive);
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        TUL::Node::destroyAll();
        TUL::EventManager::instance().clear();
        registerNodeTestTypes();
        TUL::Node::initPool(1024);
        TulvarGames::registerGameEnums();
        TulvarGames::registerGameSymbols();
        TulvarGames::initGameState();
        TUL::Box2dManager::init();
        // Event components reach the properties they write through it.
        TUL::PropertyReferenceManager::instance().init();
        TUL::ConfigurationManager::instance().shutdown();
        TUL::ConfigurationManager::instance().load();
        TUL::Camera2D::setWindowSizeSource([] { return TUL::V2u(1280, 720); });
        TUL::Tulvar::running = true;
        TUL::ActionManager::instance().clear();
        if (soundOnSilentManualMixer) {
            // The mixer mixes only when the test moves its clock, so what
            // plays follows the frames exactly.
            TUL::SoundManager::setDevice(TUL::AudioMixer::Device::SilentManual);
            quietly([] {
                TUL::SoundManager::instance().clear();
                TUL::SoundManager::instance().init();
                TUL::MusicManager::instance().init();
            });
        } else {
            TUL::SoundManager::instance().clear();
            TUL::SoundManager::instance().init();
        }
        if (clearsUniqueObjects) TUL::UniqueObjectManager::instance().clear();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        engine.setClock([this] { return now; });
        engine.init();
        tasks.setTimeSource([this] { return engine.gameTime(); });
        TUL::MotionClock::setEngine(&engine);
        quietly([] {
            TUL::PackageManager::loadAll();
            TUL::PackageManager::activateMasterPackage(false);
        });
        // The program plays a user's game (the store's persona): the gate
        // saves the progress only then.
        TUL::SavegameManager::instance().user = TUL::FixedSymbol("tester");
        TUL::GameStateManager::instance().setGame(&game);
        openFirstLevel();
    }
    void TearDown() override {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        quietly([&] { states.shutdown(); });
        states.setGame(nullptr);
        TUL::SavegameManager::instance().user = TUL::FixedSymbol();
        TUL::MotionClock::setEngine(nullptr);
        TUL::TaskManager::instance().clear();
        TUL::TaskManager::instance().setTimeSource(nullptr);
        TUL::ActionManager::instance().clear();
        TUL::Camera2D::setWindowSizeSource(nullptr);
        if (!soundOnSilentManualMixer) {
            TUL::SoundManager::instance().clear();
            TUL::SoundManager::instance().init();
        }
        TUL::Tulvar::running = true;
        TUL::Tulvar::instance().setPaused(false);
        if (clearsUniqueObjects) TUL::UniqueObjectManager::instance().clear();
        TulvarGames::releaseGameState();
        TulvarGames::resetProgress();
        TulvarGames::resetPlayers();
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        TUL::Node::destroyAll();
        TUL::EventManager::instance().clear();
        TUL::Box2dManager::shutdown();
        // What the levels loaded, as the program's shutdown lets it go.
        quietly([this] {
            // The silent mixer's channels go only once their nodes are gone.
            if (soundOnSilentManualMixer) {
                TUL::SoundManager::instance().clear();
                TUL::SoundManager::instance().init();
                TUL::MusicManager::instance().init();
            }
            TUL::SceneManager::instance().shutdown();
            TUL::FontManager::instance().clear();
            TUL::TextureManager::instance().clear();
            TUL::ShaderManager::instance().clear();
            TUL::MaterialManager::instance().clear();
            TUL::AnimationManager::instance().clear();
            TUL::LanguageManager::instance().clear();
            TUL::ForceGridResourceManager::instance().clear();
        });
        TUL::ConfigurationManager::instance().shutdown();
        GameDataFixture::TearDown();
    }

    // The end of the set-up: the level plays on from the main menu the dusk
    // opens on.
    virtual void openFirstLevel() { startStates("Singleplayer", "dusk"); }

    // Starts the game's states as the program does and goes to the level,
    // or (no kind) lets the start-up state choose as a starting program
    // does, then lets half a second play. With `log`, what the start and
    // that half second print is kept there; otherwise the start is quiet.
    void startStates(const char* kind, const char* levelName, std::string* log = nullptr) {
        TUL::GameStateManager& states = TUL::GameStateManager::instance();
        const auto start = [&] {
            states.init();
            states.resetStates();
            states.stateMachine().changeState(states.defaultState());
            if (kind) states.requestLevel(TUL::Symbol(kind), TUL::Symbol(levelName));
        };
        if (!log) {
            quietly(start);
            run(0.5);
            return;
        }
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        start();
        run(0.5);
        *log = testing::internal::GetCapturedStdout();
        *log += testing::internal::GetCapturedStderr();
    }

    template <class Work> static void quietly(Work&& work) { KestraneTest::quietly(work); }
    // One frame. On the silent mixer, the mixer first mixes the frame's
    // samples, as the output device does while a frame runs.
    void frame() {
        if (soundOnSilentManualMixer) TUL::SoundManager::instance().mixer().advance(frameSamples);
        now += 1.0 / 60.0;
        engine.update();
    }
    void run(double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) frame();
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    static std::string level() {
        const TUL::LevelState* state = TUL::GameStateManager::instance().currentLevelState();
        return state ? std::string(state->kind.c_str()) + "." + state->levelName.c_str() : "(none)";
    }
    static TUL::Node* node(const char* name) { return TUL::Node::find(TUL::Symbol::find(name)); }
    static TUL::Node* player() { return node("thePlayer"); }
    // Lets the dusk's shard `index` go under the pedestal's ring, again
    // whenever the pull has nothing, until the pedestal holds more than
    // `index` shards; false when 15 s of play did not get it there.
    bool storeShardUnderTheRing(TulvarGames::ShardDropZone* zone, unsigned index) {
        auto* shard = componentOf<TUL::Box2dBody>(node(("shard" + std::to_string(index)).c_str()));
        if (!zone || !shard) return false;
        const TUL::V2f under = node("pedestal")->worldPosition() + TUL::V2f(0.0f, 40.0f);
        return runUntil([&] {
            if (zone->numShardsStored() > index) return true;
            if (zone->attracted().empty()) {
                shard->teleport(under);
                shard->setVelocity(TUL::V2f(0.0f, 0.0f));
            }
            return false;
        }, 15.0);
    }
    // The text of the user's file of that name, wherever the game saved it
    // under the test's home; "" when there is none.
    std::string userFile(const char* name) const {
        std::string saved;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home->path()))
            if (entry.path().filename().string() == name) saved = KestraneTest::readAll(entry.path().string());
        return saved;
    }

    // Set in a fixture's constructor.
    bool soundOnSilentManualMixer = false;
    bool clearsUniqueObjects = false;

    TulvarGames::DefaultGame game;
    double now = 50.0;
    DemoLevelServices services;
    TUL::Tulvar engine{&services};
};

} // namespace KestraneTest
