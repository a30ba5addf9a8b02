// Save games over a small package in a temporary data folder: the files a
// save writes into the sync folder and what a level load reads back, the
// carried node, the backup, the version check, blocking, the two modes,
// failed writes and the resets.
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/PhysicsTestSupport.h"
#include "core/NodeUtils.h"
#include "core/ProgressTestSupport.h"
#include "core/TulvarGame.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "Kestrane/GameEnums.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include "support/FileFaults.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::GameStateManager;
using TUL::Node;
using TUL::SavegameManager;
using TUL::StatisticsManager;
using TUL::Symbol;
using TUL::UniqueObjectManager;

class SavegameTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        TUL::ForceGridResourceManager::instance().setCurrentLevel("", "");
        TUL::AnimationManager::instance().setBundleFolders("", "");
        // Level a: a plain node and, in the package's sync file, two
        // persistent ones.
        put("data/Kestrane/levels/a.objects.xml", "<root>\n\t<node name=\"ground\" />\n</root>\n");
        put("data/Kestrane/levels/a.sync.xml",
            "<root>\n\t<node name=\"crate\" persistent=\"true\" />\n\t<node name=\"fresh\" persistent=\"true\" />\n"
            "</root>\n");
        GameStateManager::instance().setGame(&game);
    }
    void TearDown() override {
        stopGameStates();
        if (physics) {
            Node::destroyAll();
            TUL::Box2dManager::shutdown();
        }
        ProgressFixture::TearDown();
    }

    // Registers the states and enters the start level (a).
    static void start() { startGameStates(); }
    void restart() {
        testing::internal::CaptureStdout();
        GameStateManager::instance().restartLevel();
        testing::internal::GetCapturedStdout();
    }
    bool save(Node* carried = nullptr) {
        testing::internal::CaptureStdout();
        const bool written = saves.save(carried);
        testing::internal::GetCapturedStdout();
        return written;
    }
    static Node* find(const char* path) { return Node::find(Symbol(path)); }
    static std::vector<std::string> syncFiles() {
        std::vector<std::string> names;
        TUL::System::listFiles(names, sync().c_str());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string optionsFile() { return readAll(TUL::ConfigurationManager::optionsPath()); }

    // A level-scope node with a dynamic body and a small box, under the
    // parent when given.
    TUL::Box2dBody* bodyNode(const char* name, Node* parent, TUL::V2f position) {
        if (!physics) {
            TulvarGames::registerGameEnums();
            TUL::Box2dManager::init();
            physics = true;
        }
        Node* node = Node::create(name, Symbol("level"));
        if (parent)
            parent->addChild(node->handle());
        node->setPosition(position);
        PhysicsFixture::refreshPaths(node);
        auto* body = static_cast<TUL::Box2dBody*>(TUL::NodeUtils::addComponent(node, TUL::Box2dBody::s_componentType.id));
        PhysicsFixture::addBox(node, TUL::V2f(0.25f, 0.25f), 1.0f);
        return body;
    }
    // A hinge from the node to its parent (body A: the parent's name).
    static TUL::Box2dRevoluteJoint* hingeToParent(Node* node) {
        auto* joint = PhysicsFixture::add<TUL::Box2dRevoluteJoint>(node);
        TUL::Box2dRevoluteJoint::Def def;
        joint->readDef(&def, true);
        joint->setOwnDef(new TUL::Box2dRevoluteJoint::Def(def));
        node->raiseComponentStage(joint);
        return joint;
    }

    SavegameManager& saves = SavegameManager::instance();
    PlainLevelGame game;
    bool physics = false;
};

TEST_F(SavegameTest, ASaveWritesTheProgressAndALoadRestoresIt) {
    saves.setUser(Symbol("player"));
    start();
    ASSERT_NE(nullptr, find("crate"));
    ASSERT_NE(nullptr, find("fresh"));
    EXPECT_FALSE(saves.levelRestored);  // the package's sync file

    find("crate")->setRotation(1.5f);
    find("fresh")->setDeleted(true);  // gone from the player's level
    UniqueObjectManager::instance().consume(identity("K.a", "slivers.s1", "sliver"));
    StatisticsManager::instance().addScore(FixedSymbol("user"), 40, FixedSymbol("a.0"));
    ASSERT_TRUE(save());

    // The game's own progress file is written from the save event whenever
    // the game's listeners are connected; the engine's files are these.
    std::vector<std::string> engineFiles = syncFiles();
    std::erase(engineFiles, std::string("user.progress.xml"));
    EXPECT_EQ((std::vector<std::string>{"user.a.sync.xml", "user.scores.xml", "user.uo.xml"}), engineFiles);
    const std::string level = syncFile("user.a.sync.xml");
    EXPECT_NE(std::string::npos, level.find("name=\"crate\"")) << level;
    EXPECT_NE(std::string::npos, level.find("rotation=\"1.5")) << level;
    EXPECT_EQ(std::string::npos, level.find("fresh")) << level;
    EXPECT_EQ(std::string::npos, level.find("ground")) << level;
    EXPECT_NE(std::string::npos, syncFile("user.uo.xml").find("path=\"slivers.s1\""));
    EXPECT_NE(std::string::npos, syncFile("user.scores.xml").find("<score player=\"user\" score=\"40\" />"));
    // The version record goes with every save.
    const std::string options = optionsFile();
    EXPECT_NE(std::string::npos, options.find("versionInfo")) << options;
    EXPECT_NE(std::string::npos, options.find("1.3")) << options;
    EXPECT_NE(std::string::npos, options.find("42")) << options;
    EXPECT_EQ("1.3", TUL::ConfigurationManager::instance().getValueText(
                         TUL::ConfigurationManager::instance().findValue("version", "versionInfo")));
    EXPECT_EQ("42", TUL::ConfigurationManager::instance().getValueText(
                        TUL::ConfigurationManager::instance().findValue("build", "versionInfo")));
    // The backup holds what the folder held before: the empty values file
    // that setting the user made.
    EXPECT_EQ("<root />\n", syncFile("backup/user.scores.xml"));
    EXPECT_FALSE(syncHas("backup/user.a.sync.xml"));

    // The next save backs up this one.
    find("crate")->setRotation(2.5f);
    ASSERT_TRUE(save());
    EXPECT_EQ(level, syncFile("backup/user.a.sync.xml"));

    // Everything comes back: the level from the player's file alone (the
    // package's "fresh" stays away), the records and the scores.
    UniqueObjectManager::instance().clear();
    StatisticsManager::instance().shutdown();
    restart();
    EXPECT_TRUE(saves.levelRestored);
    ASSERT_NE(nullptr, find("crate"));
    EXPECT_FLOAT_EQ(2.5f, find("crate")->rotation());
    EXPECT_TRUE(find("crate")->isStoredInSavegame());
    EXPECT_EQ(nullptr, find("fresh"));
    EXPECT_NE(nullptr, find("ground"));
    SaveEventCounter loads(SavegameManager::loadEvent());
    saves.setUser(Symbol("player"));
    EXPECT_TRUE(saves.load());
    EXPECT_EQ(1u, loads.count);
    EXPECT_TRUE(UniqueObjectManager::instance().isConsumed(identity("K.a", "slivers.s1", "sliver")));
    EXPECT_EQ(1, StatisticsManager::instance().rankOf(FixedSymbol("user"), FixedSymbol("a.0")));

    // The editor reads the package's file and forgets the records in memory.
    saves.setUser(Symbol());
    EXPECT_FALSE(saves.load());
    restart();
    EXPECT_FALSE(saves.levelRestored);
    EXPECT_FLOAT_EQ(0.0f, find("crate")->rotation());
    EXPECT_NE(nullptr, find("fresh"));
    EXPECT_FALSE(UniqueObjectManager::instance().isConsumed(identity("K.a", "slivers.s1", "sliver")));
}

TEST_F(SavegameTest, ADamagedLevelSaveIsKeptAsideAndThePackagesStateLoads) {
    saves.setUser(Symbol("player"));
    const std::string damaged = "<root>\n\t<node name=\"crate\" rotation=";
    putAt(sync() + "user.a.sync.xml", damaged);
    testing::internal::CaptureStderr();
    start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("user.a.sync.xml.damaged")) << err;
    EXPECT_FALSE(saves.levelRestored);
    EXPECT_NE(nullptr, find("crate"));
    EXPECT_NE(nullptr, find("fresh"));  // the package's state of the level
    EXPECT_EQ(damaged, syncFile("user.a.sync.xml.damaged"));
    // The next save writes the level anew; the damaged bytes stay aside.
    ASSERT_TRUE(save());
    EXPECT_TRUE(syncHas("user.a.sync.xml"));
    EXPECT_EQ(damaged, syncFile("user.a.sync.xml.damaged"));
}

TEST_F(SavegameTest, TheStoredVersionDecidesWhetherProgressIsKept) {
    const std::string keep = "checking version compatibility: allowed 1.0, found ";
    const struct {
        const char* stored;  // null: never saved
        bool compatible;
        std::string line;
    } cases[] = {
        {nullptr, true, ""},
        {"1.2", true, keep + "1.2 - keeping progress.\n"},
        {"1.0", true, keep + "1.0 - keeping progress.\n"},
        {"1.3", true, keep + "1.3 - keeping progress.\n"},
        {"1.4", false, keep + "1.4 - erasing progress.\n"},
        {"0.9", false, keep + "0.9 - erasing progress.\n"},
    };
    TUL::ConfigurationManager& configuration = TUL::ConfigurationManager::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        configuration.removeValue("version", "versionInfo");
        if (c.stored)
            configuration.setValueText(configuration.addValue("version", "versionInfo", Symbol(), true, false),
                                       c.stored);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.compatible, saves.checkVersion());
        EXPECT_EQ(c.line, testing::internal::GetCapturedStdout());
    }

    // At start-up an incompatible save erases every built-in package's
    // progress; other folders stay.
    putAt(sync() + "user.a.sync.xml", "<root />");
    putAt(userFolder() + "sync/elsewhere/user.a.sync.xml", "<root />");
    SaveEventCounter resets(SavegameManager::resetEvent());
    SaveEventCounter loads(SavegameManager::loadEvent());
    testing::internal::CaptureStdout();
    saves.init();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, resets.count);
    EXPECT_FALSE(syncHas("user.a.sync.xml"));
    EXPECT_TRUE(TUL::System::fileExists((userFolder() + "sync/elsewhere/user.a.sync.xml").c_str()));
    // The player is the user, and the progress is loaded.
    EXPECT_EQ(TUL::System::getPlayerName(), saves.currentUser().c_str());
    EXPECT_EQ(1u, loads.count);

    // A compatible one is kept, unless the settings ask for a reset.
    configuration.setValueText(configuration.findValue("version", "versionInfo"), "1.2");
    putAt(sync() + "user.a.sync.xml", "<root />");
    testing::internal::CaptureStdout();
    saves.init();
    EXPECT_TRUE(syncHas("user.a.sync.xml"));
    configuration.setValueText(configuration.addValue("resetOnStart", "progress", Symbol(), true, false), "true");
    saves.init();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(syncHas("user.a.sync.xml"));
    EXPECT_EQ(2u, resets.count);
}

TEST_F(SavegameTest, BlockedOrInTheEditorASaveWritesOnlyTheVersionRecord) {
    saves.setUser(Symbol("player"));
    start();
    const std::vector<std::string> before = syncFiles();
    TUL::EventManager& events = TUL::EventManager::instance();

    // The level change connected the manager to the two events.
    events.sendKey(Symbol("blockSaveProgress"), nullptr);
    EXPECT_FALSE(saves.saveEnabled);
    ASSERT_TRUE(save());
    EXPECT_EQ(before, syncFiles());
    EXPECT_NE(std::string::npos, optionsFile().find("versionInfo"));

    saves.setUser(Symbol());
    events.sendKey(Symbol("unblockSaveProgress"), nullptr);
    EXPECT_TRUE(saves.saveEnabled);
    ASSERT_TRUE(save());
    EXPECT_EQ(before, syncFiles());

    saves.setUser(Symbol("player"));
    ASSERT_TRUE(save());
    EXPECT_TRUE(syncHas("user.a.sync.xml"));
    EXPECT_TRUE(syncHas("user.uo.xml"));
}

TEST_F(SavegameTest, ACarriedNodeLeavesWithTheChildrenStillJointToIt) {
    saves.setUser(Symbol("player"));
    start();
    Node* carrier = bodyNode("carrier", nullptr, TUL::V2f(0.0f, 0.0f))->getNode();
    carrier->setPersistent(true);
    Node* held = bodyNode("held", carrier, TUL::V2f(1.0f, 0.0f))->getNode();
    Node* dropped = bodyNode("dropped", carrier, TUL::V2f(-1.0f, 0.0f))->getNode();
    Node* loose = Node::create("loose", Symbol("level"));
    carrier->addChild(loose->handle());
    dropped->setPersistent(true);
    TUL::Box2dRevoluteJoint* heldJoint = hingeToParent(held);
    TUL::Box2dRevoluteJoint* droppedJoint = hingeToParent(dropped);
    PhysicsFixture::refreshPaths(carrier);
    Node::setStageForAllNodes(3);
    Node::rebuildRootList();
    ASSERT_EQ(Symbol("carrier"), heldJoint->bodyA());
    ASSERT_NE(nullptr, heldJoint->joint());
    droppedJoint->destroy();
    ASSERT_EQ(nullptr, droppedJoint->joint());

    ASSERT_TRUE(save(carrier));
    // The carried node, nameless and marked, with what is still joint to it.
    const std::string carried = syncFile("user.transcending.xml");
    EXPECT_NE(std::string::npos, carried.find("transcending=\"true\"")) << carried;
    EXPECT_EQ(std::string::npos, carried.find("name=\"carrier\"")) << carried;
    EXPECT_NE(std::string::npos, carried.find("name=\"held\"")) << carried;
    EXPECT_NE(std::string::npos, carried.find("name=\"loose\"")) << carried;
    // It is no longer part of this level; the child whose joint broke is,
    // as a root of its own.
    EXPECT_TRUE(carrier->deleted());
    EXPECT_EQ(carrier, held->parent());
    EXPECT_EQ(nullptr, dropped->parent());
    EXPECT_FALSE(dropped->deleted());
    EXPECT_NE(Node::rootNodes().end(), std::find(Node::rootNodes().begin(), Node::rootNodes().end(), dropped));
    EXPECT_EQ(carrier->children().end(), std::find(carrier->children().begin(), carrier->children().end(), dropped));
    const std::string level = syncFile("user.a.sync.xml");
    EXPECT_EQ(std::string::npos, level.find("<node name=\"carrier\"")) << level;
    EXPECT_NE(std::string::npos, level.find("name=\"dropped\"")) << level;
    EXPECT_NE(std::string::npos, level.find("name=\"crate\"")) << level;
    // The backup was taken before: it never held a carried node yet.
    EXPECT_FALSE(syncHas("backup/user.transcending.xml"));

    // The next level gets the carried node.
    testing::internal::CaptureStdout();
    GameStateManager::instance().requestLevel(Symbol("K"), Symbol("b"));
    testing::internal::GetCapturedStdout();
    Node* arrived = nullptr;
    for (Node* root : Node::rootNodes())
        if (root->transcending())
            arrived = root;
    ASSERT_NE(nullptr, arrived);
    EXPECT_NE(nullptr, arrived->findChild(Symbol("held"), false));

    // A save without a carried node removes the file; the backup keeps it.
    ASSERT_TRUE(save());
    EXPECT_FALSE(syncHas("user.transcending.xml"));
    EXPECT_EQ(carried, syncFile("backup/user.transcending.xml"));
}

TEST_F(SavegameTest, ASaveThatCannotWriteReportsItAndKeepsThePreviousFiles) {
    saves.setUser(Symbol("player"));
    start();
    UniqueObjectManager& records = UniqueObjectManager::instance();
    records.consume(identity("K.a", "slivers.s1", "sliver"));
    ASSERT_TRUE(save());
    const std::string level = syncFile("user.a.sync.xml");
    const std::string uo = syncFile("user.uo.xml");
    const std::string scores = syncFile("user.scores.xml");

    // What the player did since.
    find("crate")->setRotation(1.0f);
    records.consume(identity("K.a", "slivers.s2", "sliver"));
    StatisticsManager::instance().addScore(FixedSymbol("user"), 7, FixedSymbol("a.0"));

    // A folder where the carried node's file goes: nothing of the save may
    // be taken for written.
    const std::string blocker = sync() + "user.transcending.xml";
    putAt(blocker + "/inside", "x");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("user.transcending.xml")) << err;
    EXPECT_EQ(level, syncFile("user.a.sync.xml"));
    EXPECT_EQ(uo, syncFile("user.uo.xml"));
    EXPECT_EQ(scores, syncFile("user.scores.xml"));
    TUL::System::removeDirectory(blocker.c_str(), true);

    // The same for the unique-object records, written after the level.
    TUL::System::deleteFile((sync() + "user.uo.xml").c_str());
    putAt(sync() + "user.uo.xml/inside", "x");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save());
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("user.uo.xml")) << err;
    EXPECT_EQ(scores, syncFile("user.scores.xml"));
    TUL::System::removeDirectory((sync() + "user.uo.xml").c_str(), true);

    // A backup that can't be made is only reported.
    TUL::System::removeDirectory((sync() + "backup").c_str(), true);
    putAt(sync() + "backup", "not a folder");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(save());
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("backup")) << err;
    EXPECT_NE(uo, syncFile("user.uo.xml"));
    EXPECT_NE(scores, syncFile("user.scores.xml"));
    EXPECT_NE(level, syncFile("user.a.sync.xml"));
}

// A player's file and how the game reads it again.
struct PlayerFileRow {
    const char* name;  // in the sync folder; "Options.xml": the settings
    std::function<void()> reload;
};

class PlayerFileTest : public SavegameTest {
protected:
    std::string pathOf(const char* name) const {
        return std::string(name) == "Options.xml" ? TUL::ConfigurationManager::optionsPath() : sync() + name;
    }
    std::vector<PlayerFileRow> rows() {
        // Each reads quietly (restart captures the output itself).
        auto quietly = [](void (*step)()) {
            return [step] {
                testing::internal::CaptureStdout();
                step();
                testing::internal::GetCapturedStdout();
            };
        };
        return {
            {"Options.xml", quietly([] { TUL::ConfigurationManager::instance().load(); })},
            {"user.a.sync.xml", [this] { restart(); }},
            {"user.transcending.xml", [this] { restart(); }},
            {"user.uo.xml", quietly([] { UniqueObjectManager::instance().load(); })},
            {"user.scores.xml", quietly([] { StatisticsManager::instance().loadScores(); })},
        };
    }
    // A save of every file, the carried node's included.
    void saveEverything() {
        StatisticsManager::instance().addScore(FixedSymbol("user"), 7, FixedSymbol("a.0"));
        ASSERT_TRUE(save());
        putAt(sync() + "user.transcending.xml", "<root>\n\t<node transcending=\"true\" />\n</root>\n");
    }
    static std::vector<std::string> damagedFiles(const std::string& folder) {
        std::vector<std::string> names;
        TUL::System::listFiles(names, folder.c_str(), ".damaged");
        return names;
    }
};

TEST_F(PlayerFileTest, AFileThatCantBeReadIsNeverReplacedAndTheSaveReportsIt) {
    saves.setUser(Symbol("player"));
    start();
    enum class Way { Fault, Mode };
    for (const Way way : {Way::Fault, Way::Mode}) {
        // Root reads a file of mode 000: there the fault shows it alone.
        if (way == Way::Mode && KestraneTest::runningAsRoot())
            continue;
        for (const PlayerFileRow& row : rows()) {
            SCOPED_TRACE(std::string(row.name) + (way == Way::Fault ? " (open fails)" : " (mode 000)"));
            saveEverything();
            const std::string path = pathOf(row.name);
            const std::string bytes = readAll(path);
            ASSERT_FALSE(bytes.empty());
            {
                KestraneTest::FileFaults faults;
                if (way == Way::Fault)
                    faults.failOpen(path, EACCES);
                else
                    ASSERT_EQ(0, ::chmod(path.c_str(), 0));
                testing::internal::CaptureStderr();
                row.reload();
                EXPECT_FALSE(save());
                const std::string err = testing::internal::GetCapturedStderr();
                EXPECT_NE(std::string::npos, err.find("'" + path + "'")) << err;
                if (way == Way::Mode) {
                    ASSERT_EQ(0, ::chmod(path.c_str(), 0600));
                }
            }
            EXPECT_EQ(bytes, readAll(path));
            EXPECT_TRUE(damagedFiles(sync()).empty());
            EXPECT_TRUE(damagedFiles(userFolder()).empty());
            // Readable again, it is read, and saves go on.
            row.reload();
            EXPECT_TRUE(save());
        }
    }
}

TEST_F(PlayerFileTest, AReadThatFailsNeverMovesAnIntactSaveAside) {
    saves.setUser(Symbol("player"));
    start();
    for (const PlayerFileRow& row : rows()) {
        SCOPED_TRACE(row.name);
        saveEverything();
        const std::string path = pathOf(row.name);
        const std::string bytes = readAll(path);
        {
            KestraneTest::FileFaults faults;
            faults.failRead(path, EIO, 1);
            testing::internal::CaptureStderr();
            row.reload();
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_GE(faults.reads(path), 1) << "the read error never came";
            EXPECT_NE(std::string::npos, err.find("Input/output error")) << err;
            EXPECT_TRUE(damagedFiles(sync()).empty());
            EXPECT_TRUE(damagedFiles(userFolder()).empty());
            EXPECT_EQ(bytes, readAll(path));
            // What the game could not read stays what the player had.
            testing::internal::CaptureStderr();
            EXPECT_FALSE(save());
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(bytes, readAll(path));
        }
        row.reload();
        EXPECT_TRUE(save());
    }
}

TEST_F(SavegameTest, TheTemporaryFilesOfKilledSavesGoAtStartAndNeverIntoTheBackup) {
    saves.setUser(Symbol("player"));
    start();
    UniqueObjectManager::instance().consume(identity("K.a", "slivers.s1", "sliver"));
    ASSERT_TRUE(save());
    auto temporaries = [](const std::string& folder) {
        std::vector<std::string> names, found;
        TUL::System::listFiles(names, folder.c_str());
        for (const std::string& name : names)
            if (TUL::System::isTemporaryFileName(name.c_str()))
                found.push_back(name);
        return found;
    };
    // Saves killed before each of their renames, each in a process of its own.
    for (int killedAt = 1;; ++killedAt) {
        const pid_t child = ::fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            KestraneTest::FileFaults faults;
            faults.dieBeforeRenameOrSwap(killedAt, 3);
            KestraneTest::dropOutput();
            ::_exit(saves.save(nullptr) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) != 3) {
            EXPECT_EQ(0, WEXITSTATUS(status));
            break;
        }
        ASSERT_LT(killedAt, 40) << "the save never finished";
    }
    EXPECT_FALSE(temporaries(sync()).empty());
    // And a write of a running process (the first process is always there).
    const std::string running = ".~kestrane-1-5.tmp";
    putAt(sync() + running, "in progress elsewhere");

    testing::internal::CaptureStdout();
    saves.init();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("temporary file")) << out;
    EXPECT_EQ(std::vector<std::string>{running}, temporaries(sync()));
    EXPECT_TRUE(temporaries(sync() + "backup/").empty());
    ASSERT_TRUE(save());
    EXPECT_TRUE(temporaries(sync() + "backup/").empty());
    EXPECT_TRUE(UniqueObjectManager::instance().isConsumed(identity("K.a", "slivers.s1", "sliver")));
}

// A level save killed between its writes leaves its temporary files in
// every folder it writes: the user package's root, "levels/",
// "environments/", "animations/", "forcegrids/" and "global/levels/", and
// the same below a recovery copy's folder. The next start removes them, and
// leaves those of a process that still runs.
TEST_F(SavegameTest, TheTemporaryFilesOfAKilledLevelSaveGoAtStart) {
    putAt(userFolder() + "packages/mine/info.xml", "<root friendlyName=\"Mine\" />");
    testing::internal::CaptureStdout();
    TUL::PackageManager::clear();
    TUL::PackageManager::loadAll();
    testing::internal::GetCapturedStdout();
    const TUL::PackageInfo* mine = TUL::PackageManager::findPackage(Symbol("mine"));
    ASSERT_NE(nullptr, mine);
    const std::string package = mine->folder.c_str();
    const std::string copy = userFolder() + "recovery/mine/cave/";
    std::vector<std::string> folders;
    for (const std::string& root : {package, copy})
        for (const char* below : {"", "levels/", "environments/", "animations/", "forcegrids/", "global/levels/"})
            folders.push_back(root + below);
    // Process ids run far below this one.
    const std::string killed = ".~kestrane-2147483000-3.tmp";
    const std::string running = ".~kestrane-1-5.tmp";
    for (const std::string& folder : folders) {
        putAt(folder + killed, "");
        putAt(folder + running, "in progress elsewhere");
    }
    putAt(package + "levels/scratch.objects.xml", "<root />");

    testing::internal::CaptureStdout();
    saves.init();
    const std::string out = testing::internal::GetCapturedStdout();
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_NE(std::string::npos, out.find("in '" + folder + "'")) << out;
        EXPECT_FALSE(TUL::System::fileExists((folder + killed).c_str()));
        EXPECT_TRUE(TUL::System::fileExists((folder + running).c_str()));
    }
    EXPECT_EQ("<root />", readAll(package + "levels/scratch.objects.xml"));
}

TEST_F(SavegameTest, ResetsEraseOnlyThePackagesTheyName) {
    put("data/Kestrane/packages/extra.package.xml", "<package friendlyName=\"Extra\" levels=\"x\" />");
    putAt(userFolder() + "packages/mine/info.xml", "<root friendlyName=\"Mine\" />");
    testing::internal::CaptureStdout();
    TUL::PackageManager::clear();
    TUL::PackageManager::loadAll();
    TUL::PackageManager::activateMasterPackage(false);
    testing::internal::GetCapturedStdout();
    TUL::PackageInfo* extra = TUL::PackageManager::findPackage(Symbol("extra"));
    TUL::PackageInfo* mine = TUL::PackageManager::findPackage(Symbol("mine"));
    ASSERT_NE(nullptr, extra);
    ASSERT_NE(nullptr, mine);
    const auto mark = [](const TUL::PackageInfo* package) {
        putAt(std::string(package->syncFolder.c_str()) + "user.a.sync.xml", "<root />");
    };
    const auto marked = [](const TUL::PackageInfo* package) {
        return TUL::System::fileExists((std::string(package->syncFolder.c_str()) + "user.a.sync.xml").c_str());
    };
    UniqueObjectManager& records = UniqueObjectManager::instance();
    StatisticsManager& stats = StatisticsManager::instance();
    stats.addAchievement(FixedSymbol("package"), FixedSymbol("Package"), 0, 1);
    stats.findAchievement(FixedSymbol("package"))->currentValue = 3;
    SaveEventCounter resets(SavegameManager::resetEvent());
    TUL::PackageInfo* master = TUL::PackageManager::getMasterPackage();

    // Another package: its folder only; no listener, records stay.
    mark(master);
    mark(extra);
    records.consume(identity("K.a", "slivers.s1", "sliver"));
    EXPECT_TRUE(saves.resetProgress(extra));
    EXPECT_FALSE(marked(extra));
    EXPECT_TRUE(TUL::System::folderExists(extra->syncFolder.c_str()));
    EXPECT_TRUE(marked(master));
    EXPECT_EQ(0u, resets.count);
    EXPECT_EQ(1u, records.getConsumedCount("sliver"));
    EXPECT_EQ(0, stats.findAchievement(FixedSymbol("package"))->currentValue);

    // The active package: listeners, consumed records and its folder.
    EXPECT_TRUE(saves.resetProgress(nullptr));
    EXPECT_EQ(1u, resets.count);
    EXPECT_EQ(0u, records.getConsumedCount("sliver"));
    EXPECT_FALSE(marked(master));

    // A new game also forgets the containers and the scores file.
    records.registerContainer("shard", identity("K.a", "pedestal", "pedestal"));
    putAt(sync() + "user.scores.xml", "<root />");
    EXPECT_TRUE(saves.resetActiveProgress());
    EXPECT_TRUE(records.stored.empty());
    EXPECT_FALSE(syncHas("user.scores.xml"));
    EXPECT_EQ(2u, resets.count);

    // All progress: the built-in packages, not the player's own.
    mark(master);
    mark(extra);
    mark(mine);
    EXPECT_TRUE(saves.resetAllProgress());
    EXPECT_EQ(3u, resets.count);
    EXPECT_FALSE(marked(master));
    EXPECT_FALSE(marked(extra));
    EXPECT_TRUE(marked(mine));
}

} // namespace
} // namespace KestraneTest
