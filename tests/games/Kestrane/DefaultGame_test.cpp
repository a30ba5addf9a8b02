// The game object: what a start-up through it registers (enumerations and
// the game's predefined symbols), and the level states it builds for the
// game state manager by level kind.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "Kestrane/DefaultGame.h"
#include "Kestrane/GameSymbols.h"
#include "Kestrane/levels/CreditsLevel.h"
#include "Kestrane/levels/ExperimentalLevel.h"
#include "Kestrane/levels/GameLevel.h"
#include "Kestrane/levels/SinglePlayerLevel.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/EngineServices.h"
#include "core/Tulvar.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"
#include "platform/System.h"
#include "support/EngineFrameClock.h"
#include "support/Enumerations.h"

namespace KestraneTest {
namespace {

using TUL::EnumDescriptor;
using TUL::FixedSymbol;
using TUL::u64;
namespace ValueType = TUL::ValueType;

// Engine services that do nothing but what a start-up needs for the game
// object's hooks: the predefined names and the engine's enumerations.
class GameStartupServices : public ClockOnlyEngineServices {
public:
    bool isSavingDisabled() override { return true; }
};

class StartupServices final : public GameStartupServices {
public:
    void registerPredefinedSymbols() override { TUL::registerPredefinedSymbols(); }
    void runInitCallbacks() override {
        TUL::runInitCallbacks();
        // The list runs once per process; the engine's enumerations are
        // what the hooks find after it.
        EnumDescriptor::registerEngineEnums();
    }
};

TEST(DefaultGameStartup, LeavesTheGamesEnumerationsAndSymbolsBesideTheEngines) {
    TulvarGames::forgetGameSymbols();
    EnumDescriptor::destroyAll();
    StartupServices services;
    TUL::Tulvar engine(&services);
    engine.setClock([] { return 100.0; });
    TulvarGames::DefaultGame game;
    // No frame: a start-up, then the shutdown (whose steps do nothing here).
    TUL::Tulvar::running = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, engine.run(&game, 0, nullptr));
    testing::internal::GetCapturedStdout();
    TUL::Tulvar::running = true;

    EXPECT_STREQ("Kestrane", TUL::System::getGameName().c_str());
    const EnumDescriptor* tags = EnumDescriptor::find(ValueType::Tags);
    ASSERT_NE(nullptr, tags);
    EXPECT_EQ(u64(1) << 59, tags->valueOf(FixedSymbol("dontFlip")));
    EXPECT_EQ(u64(1) << 63, tags->valueOf(FixedSymbol("softcollision")));
    EXPECT_EQ(u64(1) << 24, tags->valueOf(FixedSymbol("canopy")));
    EXPECT_EQ(u64(1) << 40, tags->valueOf(FixedSymbol("grabbedAnchor")));
    const EnumDescriptor* damage = EnumDescriptor::find(ValueType::DamageKind);
    ASSERT_NE(nullptr, damage);
    EXPECT_EQ(7u, damage->valueOf(FixedSymbol("Stun")));
    const EnumDescriptor* categories = EnumDescriptor::find(ValueType::CollisionCategory);
    ASSERT_NE(nullptr, categories);
    EXPECT_EQ(256u, categories->valueOf(FixedSymbol("canopy")));
    EXPECT_EQ(FixedSymbol("Singleplayer"), TulvarGames::GameSym::Singleplayer);
    // The level kind the engine names stays the engine's.
    EXPECT_EQ(FixedSymbol("Level"), TUL::Sym::Level);
    TestSupport::restoreStartupEnumerations();
}

// Every constant, by its position in the list.
const FixedSymbol* const gameSymbolConstants[] = {
#define KESTRANE_GAME_SYMBOL_ADDRESS(name) &TulvarGames::GameSym::name,
    KESTRANE_GAME_SYMBOLS(KESTRANE_GAME_SYMBOL_ADDRESS)
#undef KESTRANE_GAME_SYMBOL_ADDRESS
};

TEST(GameSymbols, AreEmptyUntilRegisteredAndThenTheFixedSymbolsOfTheirTexts) {
    ASSERT_EQ(66u, TulvarGames::GameSym::count);
    ASSERT_EQ(std::size(gameSymbolConstants), TulvarGames::GameSym::count);
    TulvarGames::forgetGameSymbols();
    for (const FixedSymbol* constant : gameSymbolConstants) EXPECT_TRUE(constant->empty());

    TulvarGames::registerGameSymbols();
    for (std::size_t i = 0; i < TulvarGames::GameSym::count; ++i) {
        const char* text = TulvarGames::GameSym::names[i];
        SCOPED_TRACE(text);
        EXPECT_STREQ(text, gameSymbolConstants[i]->c_str());
        EXPECT_EQ(FixedSymbol(text).get(), gameSymbolConstants[i]->get());
    }
    EXPECT_STREQ("alive", TulvarGames::GameSym::alive.c_str());
    EXPECT_STREQ("TrailChallenge", TulvarGames::GameSym::TrailChallenge.c_str());
}

class LevelFactoryTest : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        TulvarGames::registerGameSymbols();
        states.setGame(&game);
        states.levelCollection().environments[FixedSymbol("forest")] = {FixedSymbol("sky"), FixedSymbol("trees")};
    }
    void TearDown() override {
        states.setGame(nullptr);
        GameDataFixture::TearDown();
    }
    TUL::LevelState* registered(const char* name, const char* kind, const char* environmentKey) {
        testing::internal::CaptureStdout();
        states.registerLevel(FixedSymbol(name), FixedSymbol(kind), FixedSymbol(environmentKey));
        testing::internal::GetCapturedStdout();
        return states.getLevelState(TUL::GameStateManager::stateName(TUL::Symbol(kind), TUL::Symbol(name)));
    }

    TUL::GameStateManager& states = TUL::GameStateManager::instance();
    TulvarGames::DefaultGame game;
};

TEST_F(LevelFactoryTest, BuildsAStatePerKnownKindNamedAsAskedWithItsEnvironments) {
    struct Row {
        const char* kind;
        const char* environmentKey;
        // The state's class and kind; null: no state.
        const std::type_info* type;
        const char* stateKind;
        std::vector<FixedSymbol> environments;
    };
    const std::vector<FixedSymbol> forest = {FixedSymbol("sky"), FixedSymbol("trees")};
    const Row rows[] = {
        {"Level", "forest", &typeid(TUL::LevelState), "Level", forest},
        {"Level", "", &typeid(TUL::LevelState), "Level", {}},
        {"Credits", "forest", &typeid(TulvarGames::CreditsLevel), "Credits", forest},
        {"Singleplayer", "forest", &typeid(TulvarGames::SinglePlayerLevel), "Singleplayer", forest},
        {"Experiment", "", &typeid(TulvarGames::ExperimentalLevel), "Experiment", {}},
        {"GameLevel", "forest", &typeid(TulvarGames::GameLevel), "GameLevel", forest},
        {"BrightnessConfiguration", "", nullptr, nullptr, {}},
        {"Bogus", "forest", nullptr, nullptr, {}},
    };
    int number = 0;
    for (const Row& row : rows) {
        const std::string name = "level" + std::to_string(number++);
        SCOPED_TRACE(std::string(row.kind) + " " + name);
        const std::size_t before = states.levels.size();
        TUL::LevelState* state = registered(name.c_str(), row.kind, row.environmentKey);
        if (!row.type) {
            EXPECT_EQ(nullptr, state);
            EXPECT_EQ(before, states.levels.size());
            continue;
        }
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(*row.type, typeid(*state));
        EXPECT_EQ(FixedSymbol(row.stateKind), state->kind);
        EXPECT_EQ(FixedSymbol(name), state->levelName);
        EXPECT_EQ(row.environments, state->environments);
        EXPECT_EQ(before + 1, states.levels.size());
    }
}

TEST_F(LevelFactoryTest, TheStateTakesTheEnvironmentsOfItsKeyAndBelongsToTheCaller) {
    const u64 key = TUL::GameStateManager::levelKey(FixedSymbol("forest"));
    TUL::LevelState* state = game.createLevelState(FixedSymbol("glade"), FixedSymbol("Level"), key);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ((std::vector<FixedSymbol>{FixedSymbol("sky"), FixedSymbol("trees")}), state->environments);
    EXPECT_EQ(FixedSymbol("glade"), state->levelName);
    delete state;
    // A key that names no list, and no key.
    for (const u64 other : {u64(0), TUL::GameStateManager::levelKey(FixedSymbol("nowhere"))}) {
        state = game.createLevelState(FixedSymbol("glade"), FixedSymbol("Level"), other);
        ASSERT_NE(nullptr, state);
        EXPECT_TRUE(state->environments.empty());
        delete state;
    }
    EXPECT_EQ(nullptr, game.createLevelState(FixedSymbol("glade"), FixedSymbol(), key));
}

} // namespace
} // namespace KestraneTest
