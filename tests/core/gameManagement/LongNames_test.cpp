// Names longer than the fixed buffers the design gives them, in pairs whose
// first 127 bytes agree: level state names, the "onStartLevel<kind>"
// events, the level's files and the statistics file in a data folder past
// 512 bytes, the force-grid and language files there, and the names of
// animation bundle entries. Each stays whole, so the two of a pair never
// meet in one name or file.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeTestSupport.h"
#include "core/SceneManager.h"
#include "core/SceneState.h"
#include "core/TulvarGame.h"
#include "core/gameManagement/GameDataFixture.h"
#include "core/gameManagement/LevelState.h"
#include "core/properties/PropertyManager.h"
#include "resources/AnimationManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;

// Two names that agree in their first 127 bytes.
const std::string shared127(127, 'n');
// Both names have 130 characters and differ only from the 128th on, so a copy cut to 127 would
// make them equal.
const std::string firstName = shared127 + "One";
const std::string secondName = shared127 + "Two";
// The kinds have 128 characters and differ in the last one alone, so losing a single character is
// enough to mix them up.
const std::string firstKind = std::string(127, 'K') + "A";
const std::string secondKind = std::string(127, 'K') + "B";

// A level state that lets the test listen again once its scene is gone
// (an unload drops every event connection).
class LongNamesLevel : public LevelState {
public:
    using LevelState::LevelState;
    // The base class has to finish first: connections made before its unload would be dropped with
    // the others.
    void onExit() override {
        LevelState::onExit();
        if (afterExit)
            afterExit();
    }
    // Static because the levels are created through the game, where the test cannot hand them
    // anything. What it captures must outlive it, so it has to be emptied before the test's locals
    // go.
    static inline std::function<void()> afterExit;
};

// Supplies the level states under test. The setup hooks stay empty because the fixture registers
// the types it needs itself.
class LongNamesGame : public TulvarGame {
public:
    void setupNames() override {}
    void registerSymbols() override {}
    void registerTypes() override {}
    // Name and kind are passed on whole, so any shortening the tests find comes from elsewhere.
    LevelState* createLevelState(FixedSymbol name, FixedSymbol kind, u64) override {
        return new LongNamesLevel(Symbol(name.c_str()), Symbol(kind.c_str()), {});
    }
};

// Counts the calls of one global event.
struct LongNamesEventCount {
    explicit LongNamesEventCount(const std::string& name) : name(name) { connect(); }
    // The event knows this object by its address, so the connection must end with it. findEvent is
    // used so that an event already cleared away is not made anew just to disconnect.
    ~LongNamesEventCount() {
        if (Event* event = EventManager::instance().findEvent(Symbol::find(name.c_str())))
            event->disconnect(this);
    }
    // Unloads drop every connection: connect again after each.
    void connect() {
        Event* event = EventManager::instance().getEvent(Symbol(name.c_str()));
        // connect may be called at any time: without this check a second connection would count
        // each event twice.
        if (!event->isConnected(this))
            event->connect(this, [](void* self, void*) { ++static_cast<LongNamesEventCount*>(self)->count; });
    }
    std::string name;
    int count = 0;
};

// The game's data folder lies below folders of 200 characters, more than
// 600 bytes from the working folder.
class LongNamesTest : public GameDataFixture {
protected:
    // Prepares the shared managers, then moves the game's data folder. The folder is read back
    // only after the game name is set, because it is derived from that name.
    void SetUp() override {
        GameDataFixture::SetUp();
        registerNodeTestTypes();
        Node::initPool(64);
        ForceGridResourceManager::instance().setCurrentLevel("", "");
        AnimationManager::instance().setBundleFolders("", "");
        // Each folder name stays below the usual limit of 255 characters for a single name, while
        // together they make 611 characters.
        gameName = "Kestrane/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c');
        System::setGameName(gameName.c_str(), "Wings of Kestrane");
        dataFolder = System::getGameDataFolder().c_str();
        // Without a path of this length the tests would pass without trying anything, so setup
        // stops here.
        ASSERT_GT(dataFolder.size(), 512u);
    }
    void TearDown() override {
        // An assertion may have ended the test before it emptied the hook. The shutdown below can
        // leave a level and would then call it with locals that no longer exist.
        LongNamesLevel::afterExit = nullptr;
        testing::internal::CaptureStdout();
        GameStateManager::instance().shutdown();
        // The game is a member of this fixture and dies with it, while the state manager lives on
        // and must not keep the pointer.
        GameStateManager::instance().setGame(nullptr);
        ForceGridResourceManager::instance().clear();
        ForceGridResourceManager::instance().setCurrentLevel("", "");
        LanguageManager::instance().clear();
        AnimationManager::instance().setBundleFolders("", "");
        testing::internal::GetCapturedStdout();
        // Nodes go after the states that use them, and the events are cleared last, once nothing
        // above needs them.
        Node::destroyAll();
        EventManager::instance().clear();
        SceneState::setLoadState(SceneState::Loading);
        // The statistics file read by the level test raises the expected count, which is shared by
        // the whole process and would carry over to later tests.
        for (const char* type : {"NodeProbe"})
            ComponentManager::setExpectedCount(ComponentManager::getTypeId(Symbol(type)), 0);
        GameDataFixture::TearDown();
    }
    // A file of the game's data folder, with its folders made.
    void data(const std::string& relative, const std::string& bytes) const { putAt(dataFolder + relative, bytes); }

    std::string gameName;
    std::string dataFolder;
    LongNamesGame game;
};

TEST_F(LongNamesTest, LevelStatesTheirEventsAndTheirFilesStayApart) {
    data("packages/master.package.xml", "<package levels=\"" + firstName + "," + secondName + "\" />");
    data("levels/" + firstName + ".desc.xml", "<level><kind value=\"" + firstKind + "\"/><envs value=\"\"/></level>");
    data("levels/" + secondName + ".desc.xml", "<level><kind value=\"" + secondKind + "\"/><envs value=\"\"/></level>");
    data("levels/" + firstName + ".objects.xml", "<root>\n\t<node name=\"alpha\" />\n</root>\n");
    data("levels/" + secondName + ".objects.xml", "<root>\n\t<node name=\"beta\" />\n</root>\n");
    // The count of 80 leads to the pool capacity of 160 checked after each level change, twice the
    // recorded number, so the capacity shows whether this file was really read.
    data("project.stats.xml", "<stats><componentCounts><NodeProbe count=\"80\" /></componentCounts></stats>");
    testing::internal::CaptureStdout();
    PackageManager::loadAll();
    PackageManager::activateMasterPackage(false);
    GameStateManager& states = GameStateManager::instance();
    // The packages and the game must both be in place before the states are reset, since the level
    // states come from the package's levels through the game's createLevelState.
    states.setGame(&game);
    states.resetStates();
    testing::internal::GetCapturedStdout();

    const std::string firstState = firstKind + "." + firstName;
    const std::string secondState = secondKind + "." + secondName;
    // The state name is kind, dot and level: 128 + 1 + 130 = 259 characters. The two share their
    // first 127, so a cut name would find the same state twice.
    LevelState* first = states.getLevelState(Symbol(firstState.c_str()));
    LevelState* second = states.getLevelState(Symbol(secondState.c_str()));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(firstState, first->name.c_str());
    EXPECT_EQ(secondState, second->name.c_str());

    // The level's files and the statistics file, whole.
    const SceneManager::LevelFiles files = SceneManager::levelFiles(*first);
    EXPECT_EQ(dataFolder + "project.stats.xml", files.statisticsFile);
    ASSERT_FALSE(files.objectsFiles.empty());
    // The list may hold other objects files too; the level's own is the last one.
    EXPECT_EQ(dataFolder + "levels/" + firstName + ".objects.xml", files.objectsFiles.back().path);

    // The event name has 12 + 128 = 140 characters, and only the last differs between the two
    // kinds.
    LongNamesEventCount firstStarts("onStartLevel" + firstKind);
    LongNamesEventCount secondStarts("onStartLevel" + secondKind);
    // Leaving a level drops the connections of both counters, so both are connected again, not
    // just that of the level left. The counters are captured by reference.
    LongNamesLevel::afterExit = [&] {
        firstStarts.connect();
        secondStarts.connect();
    };
    // The counts are running totals. After the second level the first counter must still be 1;
    // with a shared event both would go up at every start.
    const struct {
        LevelState* state;
        const char* node;
        int firstCount, secondCount;
    } rows[] = {{first, "alpha", 1, 0}, {second, "beta", 1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.node);
        testing::internal::CaptureStdout();
        states.stateMachine().changeState(row.state);
        testing::internal::GetCapturedStdout();
        // A single root shows that the previous level's nodes were removed, and its name shows
        // which objects file was read.
        ASSERT_EQ(1u, Node::rootNodes().size());
        EXPECT_STREQ(row.node, Node::rootNodes()[0]->name().c_str());
        EXPECT_EQ(row.firstCount, firstStarts.count);
        EXPECT_EQ(row.secondCount, secondStarts.count);
        // The statistics were read from their long path.
        EXPECT_EQ(160u, ComponentManager::getPool(ComponentManager::getTypeId(Symbol("NodeProbe")))->idPool().capacity());
    }
    testing::internal::CaptureStdout();
    // Shutdown leaves the last level and so runs the hook once more. It therefore comes while the
    // counters still exist, and the hook is emptied only afterwards.
    states.shutdown();
    testing::internal::GetCapturedStdout();
    LongNamesLevel::afterExit = nullptr;
}

TEST_F(LongNamesTest, ForceGridFilesStayApart) {
    // Properties are registered for the whole process, so an earlier test may already have done
    // it.
    if (!PropertyManager::instance().findProperty("ForceGridResource::Def", "forces"))
        ForceGridResource::registerProperties();
    // The length is passed because the data contains zero bytes; taken as a C string it would end
    // at the first one.
    data("forcegrids/" + firstName + ".bfg", std::string("\x00\x00\x80\x3f\x00\x00\x80\x3f", 8));
    data("forcegrids/" + secondName + ".bfg", std::string("\x00\x00\x00\x40\x00\x00\x00\x40", 8));
    TiXmlElement element("forcegrid");
    element.SetAttribute("name", "grid");
    // One cell needs one force of two f32 values, which is the eight bytes in each file.
    element.SetAttribute("cells", "1 1");
    const struct {
        const std::string& level;
        f32 force;
    } rows[] = {{firstName, 1.0f}, {secondName, 2.0f}};
    for (const auto& row : rows) {
        // The level is given as a state name with a kind in front, and the path must use only the
        // part after the dot.
        ForceGridResourceManager::instance().setCurrentLevel("K." + row.level, dataFolder);
        EXPECT_EQ(dataFolder + "forcegrids/" + row.level + ".bfg", ForceGridResourceManager::readPath(FixedSymbol()));
        testing::internal::CaptureStdout();
        // The caller owns the parsed definition, so it is held here and freed in each round.
        std::unique_ptr<ForceGridResource::Def> definition(
            ForceGridResourceManager::parseDefinition(element, FixedSymbol()));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(1u, definition->forces.size());
        EXPECT_EQ(V2f(row.force, row.force), definition->forces[0]);
    }
}

TEST_F(LongNamesTest, LanguageFilesStayApart) {
    data("languages/" + firstName + ".strings", "\"k\" = \"one\";\n");
    data("languages/" + secondName + ".strings", "\"k\" = \"two\";\n");
    LanguageManager& manager = LanguageManager::instance();
    // Each definition carries only its name and scope; the file to read follows from the name.
    for (const std::string* name : {&firstName, &secondName}) {
        auto definition = std::make_unique<Language::Definition>();
        definition->scope = FixedSymbol("level");
        manager.addDefinition(FixedSymbol(*name), std::move(definition));
    }
    testing::internal::CaptureStdout();
    // The files are read here, so the definitions must be added first.
    manager.refresh();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, manager.find(FixedSymbol(firstName)));
    ASSERT_NE(nullptr, manager.find(FixedSymbol(secondName)));
    // Both files use the same key, so a mix-up shows in the value and not as a missing text.
    EXPECT_EQ("one", manager.find(FixedSymbol(firstName))->lookup("k"));
    EXPECT_EQ("two", manager.find(FixedSymbol(secondName))->lookup("k"));
}

TEST_F(LongNamesTest, AnimationEntryNamesStayWhole) {
    Animation bundle;
    bundle.bundle = FixedSymbol("birds");
    Animation::Definition a, b;
    a.nodeName = FixedSymbol(firstName);
    b.nodeName = FixedSymbol(secondName);
    // Bundle and state are the same for both, so only the node name can keep the entry names
    // apart.
    a.state = b.state = FixedSymbol("fly");
    const std::string nameA = AnimationManager::entryName(bundle, a);
    const std::string nameB = AnimationManager::entryName(bundle, b);
    EXPECT_NE(nameA, nameB);
    // The part compared is 6 + 130 + 9 = 145 characters long: "birds.", the whole node name and
    // ".any.fly.". What follows is left open.
    EXPECT_EQ("birds." + firstName + ".any.fly.", nameA.substr(0, 6 + firstName.size() + 9));
    EXPECT_GT(nameA.size(), 127u + 6u);
}

} // namespace
} // namespace KestraneTest
