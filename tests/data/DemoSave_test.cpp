// The demo meadow saved by the editor without an edit: what the save writes
// is what the level loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include "DemoLevelFixture.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"
#include "ui/tulved/window/GwenManager.h"

namespace {

class DemoSaveTest : public KestraneTest::DemoLevelFixture {
protected:
    void openFirstLevel() override { startStates("Singleplayer", "demo"); }
};

// The meadow's force grid is 32 x 18 cells without a force file; its grid
// is laid over the default camera frame (100 x 100 cells of 40). Saved
// unchanged into the designer's own copy of the built-in package (the
// editor's New Scene), and saved there again, the grid keeps its 32 x 18
// and no force file appears.
TEST_F(DemoSaveTest, SavingTheUnchangedMeadowKeepsItsForceGrid) {
    ASSERT_EQ("Singleplayer.demo", level());
    const std::string loaded = read("data/Kestrane/levels/demo.resources.xml");
    ASSERT_NE(loaded.find("<forcegrid name=\"staticgrid0\" cells=\"32 18\" />"), std::string::npos);
    // The designer's save: no save-game user while the editor saves.
    TUL::SavegameManager::instance().user = TUL::FixedSymbol();
    quietly([] { TUL::GwenManager::instance().onNewSceneConfirmed("My Meadow"); });
    TUL::PackageInfo* own = TUL::PackageManager::getActivePackage();
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->editable);
    const std::string folder = TUL::PackageManager::getActivePackageFolder().c_str();
    for (int save = 0; save < 2; ++save) {
        if (save == 1) {
            bool saved = false;
            quietly([&] { saved = TUL::GameStateManager::instance().saveCurrentLevel(); });
            ASSERT_TRUE(saved);
        }
        const std::string written = KestraneTest::readAll(folder + "levels/demo.resources.xml");
        EXPECT_NE(written.find("<forcegrid name=\"staticgrid0\" cells=\"32 18\" />"), std::string::npos)
            << save << written;
        EXPECT_EQ(written.find("100 100"), std::string::npos) << save;
        EXPECT_FALSE(std::filesystem::exists(folder + "forcegrids/demo.bfg")) << save;
    }
    EXPECT_FALSE(exists("data/Kestrane/forcegrids/demo.bfg"));
}

} // namespace
