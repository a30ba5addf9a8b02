// New Scene from the editor over a loaded level of the built-in package:
// the level, as the designer left it, is saved into the new user package.
#include <gtest/gtest.h>
#include <string>

#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/NodeUtils.h"
#include "core/SceneState.h"
#include "core/TulvarGame.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/LevelState.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include "platform/Linux/FileIo.h"
#include "support/TestPaths.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::Symbol;

// Sets up a built-in package with one level, "a", and starts the game on it, so each test begins
// with that level loaded and the built-in package active.
class NewSceneSaveTest : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        registerNodeTestTypes();
        // The load counter, the current level and the bundle folders are shared by the whole
        // process; they are reset so that a test does not depend on the ones run before it.
        TUL::LevelState::resetLoadCounter();
        TUL::ForceGridResourceManager::instance().setCurrentLevel("", "");
        TUL::AnimationManager::instance().setBundleFolders("", "");
        // The files must be in place before loadAll() reads the packages, and a package must be
        // active before the game states start.
        put("data/Kestrane/packages/master.package.xml",
            "<package friendlyName=\"Test\" startKind=\"K\" startLevel=\"a\" levels=\"a\" />");
        put("data/Kestrane/levels/a.desc.xml", "<root><kind value=\"K\" /><envs value=\"e,f\" /></root>");
        put("data/Kestrane/levels/a.objects.xml", "<root>\n\t<node name=\"bee\" />\n</root>\n");
        TUL::PackageManager::loadAll();
        TUL::PackageManager::activateMasterPackage(false);
        // The manager gets the address of the fixture's own game, so this comes before the states
        // start, and TearDown() takes the level down while the game still exists.
        TUL::GameStateManager::instance().setGame(&game);
        startGameStates();
    }
    void TearDown() override {
        takeDownLevel();
        GameDataFixture::TearDown();
    }
    PlainLevelGame game;
};

TEST_F(NewSceneSaveTest, TheLevelAsEditedIsSavedIntoTheNewPackage) {
    ASSERT_TRUE(TUL::PackageManager::isMasterPackageActive());
    // The node is made in memory only; the level's file still names just "bee". The root list is
    // rebuilt before the save so that the new node is in it.
    TUL::NodeUtils::createNode("added", Symbol("level"));
    TUL::Node::rebuildRootList();
    const std::string before = read("data/Kestrane/levels/a.objects.xml");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    TUL::GwenManager::instance().onNewSceneConfirmed("My Caves");
    // Both captures are taken back before the first assertion, since a failing ASSERT leaves the
    // test at once and googletest allows one capture per stream at a time.
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();

    TUL::PackageInfo* made = TUL::PackageManager::getActivePackage();
    ASSERT_NE(made, nullptr);
    // This must hold before the path below is built: otherwise the active folder could be the
    // built-in package's, and the wrong file would be read.
    ASSERT_TRUE(made->editable) << out << err;
    const std::string saved =
        readAll(TUL::PackageManager::getActivePackageFolder().c_str() + std::string("levels/a.objects.xml"));
    // "added" proves that the edit in memory was saved, "bee" that the nodes from the original
    // file came along.
    EXPECT_NE(saved.find("name=\"added\""), std::string::npos) << saved << out << err;
    EXPECT_NE(saved.find("name=\"bee\""), std::string::npos) << saved;
    EXPECT_EQ(read("data/Kestrane/levels/a.objects.xml"), before) << "the built-in package is left alone";
}

// Renames onto the settings file while it lives.
struct SettingsWrites {
    // The whole call table is copied first, then two entries are replaced. The counter is static
    // and outlives the object, so it is set to zero here.
    SettingsWrites() : saved(TUL::FileIo::calls()) {
        count() = 0;
        // A file put in place by a rename, or swapped with the old one.
        TUL::FileIo::calls().rename = [](const char* from, const char* to) {
            countIfSettings(to);
            // The call goes on to the system's version, so files are really written. Going through
            // calls() instead would reach this same function again without end.
            return TUL::FileIo::systemCalls().rename(from, to);
        };
        TUL::FileIo::calls().exchange = [](const char* from, const char* to) {
            countIfSettings(to);
            return TUL::FileIo::systemCalls().exchange(from, to);
        };
    }
    static void countIfSettings(const char* to) {
        const std::string target = to ? to : "";
        // "Options.xml" has 11 characters; for "cfg/Options.xml", 15 long, the comparison starts
        // at 4. The size test comes first because the subtraction would wrap on a shorter path,
        // and a null target counts as an empty one.
        if (target.size() >= 11 && target.compare(target.size() - 11, 11, "Options.xml") == 0) ++count();
    }
    ~SettingsWrites() { TUL::FileIo::calls() = saved; }
    // A copy would put the saved calls back when it is destroyed, while the first object still
    // counts.
    SettingsWrites(const SettingsWrites&) = delete;
    SettingsWrites& operator=(const SettingsWrites&) = delete;
    static int& count() {
        static int n = 0;
        return n;
    }
    TUL::FileIo::Calls saved;
};

// A level with two environments has four settings parts to save; the
// user's settings file is written once for all of them.
TEST_F(NewSceneSaveTest, OneSaveWritesTheSettingsFileOnce) {
    // The settings manager is shared, so it is shut down and loaded anew here.
    TUL::ConfigurationManager::instance().shutdown();
    testing::internal::CaptureStdout();
    TUL::ConfigurationManager::instance().load();
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Makes the active package an editable one. The counter is installed only afterwards, so
    // writes made by this step are not counted.
    TUL::GwenManager::instance().onNewSceneConfirmed("Mine");
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(TUL::PackageManager::isActivePackageEditable());
    ASSERT_TRUE(TUL::ConfigurationManager::instance().isLoaded());
    SettingsWrites writes;
    testing::internal::CaptureStdout();
    TUL::GameStateManager::instance().saveCurrentLevel();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(SettingsWrites::count(), 1) << out;
    TUL::ConfigurationManager::instance().shutdown();
}

} // namespace
} // namespace KestraneTest
