// Levels whose force grid can't be laid out (a cell size of 0, a world
// frame of astronomical size) load and run: the grid has no cells, and
// the players' level, the bodies carried by the wind and the fading read
// nothing outside it.
#include "games/Kestrane/levels/GameLevelFixture.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Kestrane/wind/CarriedByWind.h"
#include "components/box2d/Box2dManager.h"
#include "components/fluid/ForceGrid.h"
#include "componentsystem/ComponentManager.h"

namespace KestraneTest {
namespace {

using TUL::V2f;

// Runs whole levels written as XML at test time: a test writes the level files, then the package
// that lists them, then calls start(), and only then drives frames by hand with runFrame.
class WindLevelTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        TUL::Box2dManager::init();
        TulvarGames::resetPlayers();
    }
    void TearDown() override {
        // The base fixture is torn down first, while the Box2D manager still exists; the shutdown
        // comes after it.
        GameLevelFixture::TearDown();
        TUL::Box2dManager::shutdown();
    }
    // A level with a bird and a crate carried by the wind.
    void writeWindyLevel(const std::string& name, const std::string& grid, const std::string& worldFrame) {
        // The grid text goes in unescaped as the child of "forceGrid", so it must be a complete
        // element. The crate asks for the interpolated force and the bird doesn't, so both ways of
        // reading the grid are run. The node names are the ones that levelGrid and carriedOn look
        // up.
        put("data/Kestrane/levels/" + name + ".objects.xml",
            "<root>\n"
            "\t<node name=\"bird0\" position=\"1.0 1.0\"><PlayableCharacter characterID=\"0\" /><BirdStateMachine />"
            "<Box2dBody /><BirdFlyingMovement /><BirdFoldMovement /><CarriedByWind /></node>\n"
            "\t<node name=\"crate\" position=\"3.0 0.0\"><Box2dBody /><CarriedByWind useInterpolatedForce=\"true\" />"
            "</node>\n"
            "\t<node name=\"forceGrid\">" + grid + "</node>\n"
            "</root>\n");
        put("data/Kestrane/levels/" + name + ".config.xml",
            "<root>\n\t<camera1><used value=\"true\" /><worldFrame value=\"" + worldFrame +
                "\" /></camera1>\n</root>\n");
    }
    // One frame of the level: its wind sounds, the wind's fixed-step phase
    // and the grid's fading.
    static void runFrame() {
        // A failed ASSERT leaves only this function, not the calling test, which goes on with its
        // own checks.
        auto* players = dynamic_cast<TulvarGames::CirrelanLevel*>(level());
        ASSERT_NE(nullptr, players);
        quietly([&] {
            players->update();
            players->updateWindSounds(1.0f / 60.0f);
            TUL::ComponentManager::update(static_cast<TUL::i32>(TUL::UpdatePhase::FixedMotion));
            TUL::ComponentManager::update(static_cast<TUL::i32>(TUL::UpdatePhase::FrameAnimation));
        });
    }
    // Null when the node or its component is missing, so callers assert on the result before they
    // use it.
    static TUL::ForceGrid* levelGrid() {
        TUL::Node* holder = node("forceGrid");
        return holder ? holder->getComponent<TUL::ForceGrid>() : nullptr;
    }
    static TulvarGames::CarriedByWind* carriedOn(const char* name) {
        TUL::Node* holder = node(name);
        return holder ? holder->getComponent<TulvarGames::CarriedByWind>() : nullptr;
    }
};

TEST_F(WindLevelTest, UnusableGridsLoadWithoutCellsAndTheLevelRuns) {
    // The first two rows break the cell size, the others the frame. With the default edge of 6, a
    // frame of 1e9 gives about 1.7e8 columns and as many rows, some 2.8e16 cells, more than a
    // 32-bit count holds. At 1e30 even the number of columns is too large.
    const struct {
        const char* grid;
        const char* worldFrame;
    } cases[] = {
        {"<ForceGrid cellSize=\"0.0\" />", "-60.0 -30.0 120.0 60.0"},
        {"<ForceGrid cellSize=\"-6.0\" />", "-60.0 -30.0 120.0 60.0"},
        {"<ForceGrid />", "-5e8 -5e8 1e9 1e9"},
        {"<ForceGrid />", "-5e29 -5e29 1e30 1e30"},
    };
    std::vector<std::pair<std::string, std::string>> levels{{"menu", "GameLevel"}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "windy" + std::to_string(i);
        writeWindyLevel(name, cases[i].grid, cases[i].worldFrame);
        levels.emplace_back(name, "Singleplayer");
    }
    // The package lists all the levels before the start, because later cases are reached by a
    // level change within the same run. start() itself opens windy0, which is why the loop
    // requests a level only from the second case on.
    writePackage("Singleplayer", "windy0", levels);
    start();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].grid) + " over " + cases[i].worldFrame);
        if (i > 0) requestLevel("Singleplayer", ("windy" + std::to_string(i)).c_str());
        TUL::ForceGrid* grid = levelGrid();
        ASSERT_NE(nullptr, grid);
        // After a level change the global grid must be that of the new level, not the one just
        // unloaded.
        EXPECT_EQ(grid, TUL::ForceGrid::global());
        EXPECT_TRUE(grid->cells.empty());
        // The product is compared, so a layout with only one side at zero counts as empty too.
        EXPECT_EQ(0u, grid->columns * grid->rows);
        runFrame();
        // The second frame runs on whatever state the first one left behind.
        runFrame();
        ASSERT_NE(nullptr, carriedOn("bird0"));
        ASSERT_NE(nullptr, carriedOn("crate"));
        EXPECT_EQ(grid, carriedOn("crate")->forceGrid());
        EXPECT_EQ(V2f(0.0f, 0.0f), carriedOn("bird0")->appliedForce());
        EXPECT_EQ(V2f(0.0f, 0.0f), carriedOn("crate")->appliedForce());
    }
}

TEST_F(WindLevelTest, AGoodGridCarriesTheCrateInTheLevel) {
    writeWindyLevel("windy", "<ForceGrid cellSize=\"6.0\" />", "-60.0 -30.0 120.0 60.0");
    writePackage("Singleplayer", "windy", {{"windy", "Singleplayer"}, {"menu", "GameLevel"}});
    start();
    TUL::ForceGrid* grid = levelGrid();
    ASSERT_NE(nullptr, grid);
    // 120 / 6 = 20 columns times 60 / 6 = 10 rows.
    ASSERT_EQ(200u, grid->cells.size());
    // With the same force in every cell, the interpolated and the direct reading agree wherever
    // the two bodies stand. The bodies read it in the fixed-step phase, before the fading phase of
    // that frame, so the full 2 arrives.
    for (TUL::ForceGrid::Cell& cell : grid->cells) cell.dynamicForce = V2f(0.0f, 2.0f);
    runFrame();
    EXPECT_EQ(V2f(0.0f, 2.0f), carriedOn("crate")->appliedForce());
    EXPECT_EQ(V2f(0.0f, 2.0f), carriedOn("bird0")->appliedForce());
}

} // namespace
} // namespace KestraneTest
