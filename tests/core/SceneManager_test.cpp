// The scene seam: loading a level's templates and objects, and unloading
// the scene in its fixed order.
#include <algorithm>
#include <sys/stat.h>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "components/ai/AdaptBehaviour.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/MusicManager.h"
#include "core/NodeTestSupport.h"
#include "core/SceneManager.h"
#include "core/TemplateManager.h"
#include "core/UndoManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/actions/Actions.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "support/TempDir.h"
#include "support/XmlText.h"
#include "support/TestPaths.h"

namespace KestraneTest {

// One line per step of an unload it sees, with what was still there.
std::vector<std::string>& unloadTrace() {
    // A function-local static is built on first use, so the component and the tests share one list
    // regardless of static initialisation order. SetUp clears it, because it otherwise carries
    // lines over from one test to the next.
    static std::vector<std::string> trace;
    return trace;
}

// Packs the state of five managers into one line, so a single string comparison checks both when a
// step ran and what was left. A whole scene in mid-unload reads "event templates:yes state:4
// events:yes symbols:yes undo:yes".
std::string sceneSnapshot(const char* step) {
    std::string line = step;
    line += TemplateManager::instance().templates().empty() ? " templates:no" : " templates:yes";
    // "state:4" is fixed text chosen when the state equals Unloading; the enumerator's number is
    // not printed, so renumbering the enum leaves the expected strings valid.
    line += SceneState::loadState() == SceneState::Unloading ? " state:4" : " state:other";
    line += EventManager::instance().findEvent(Symbol::find("unloadLevel")) ? " events:yes" : " events:no";
    line += Symbol::levelTableSize() > 0 ? " symbols:yes" : " symbols:no";
    line += UndoManager::instance().size() > 0 ? " undo:yes" : " undo:no";
    return line;
}

// An edit that does nothing, to have something in the undo history.
class NoEdit : public Actions::Oneshot {
public:
    // Both directions are empty, so clearing the history or undoing the entry cannot change the
    // scene the test is watching.
    void execute() override {}
    void revert() override {}
};

// Records the moment its node is destroyed.
class UnloadWitness : public Component {
    TUL_COMPONENT(UnloadWitness, Component)
public:
    UnloadWitness() : Component(&s_componentType) {}
    Component::Def* createDef() const override { return new Component::Def(); }
    // The snapshot is taken before the base class releases the component, so the line describes
    // the managers as they stand while the node is going down.
    void release() override {
        unloadTrace().push_back(sceneSnapshot("node"));
        Component::release();
    }
    // A delayed call that must never come after an unload.
    void late() { unloadTrace().push_back("late task ran"); }
};

TUL_REGISTER_COMPONENT(UnloadWitness, UpdatePhase::None)
void UnloadWitness::registerProperties() {}

namespace {

// Ends in a slash because the paths below are made by plain concatenation.
const std::string kManagedScene = KestraneTest::fixturesDir() + "/scene/";

std::string printXml(const TiXmlNode& node) { return xmlText(node, true); }

// Serialises the root nodes of one scope under a "root" element, giving text that can be compared
// directly with an objects file. The document owns the element once it is linked, so nothing is
// deleted here.
std::string saveScope(const char* scope) {
    TiXmlDocument document;
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    Node::saveRoots(root, Symbol(scope), false);
    return printXml(document);
}

// The managers are process-wide singletons, so the fixture resets what the tests touch: templates
// and trace before a test, a level still loaded after it.
class SceneManagerTest : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        TemplateManager::instance().clear();
        // Missing names survive an unload by design, so they need clearing separately. A leftover
        // from another test would upset the check that exactly one name is recorded.
        TemplateManager::instance().missingTemplates.clear();
        unloadTrace().clear();
    }
    void TearDown() override {
        // Tests that unload or shut down themselves, or load just templates, arrive here with no
        // level. The unload comes before the base fixture's teardown, while the node support it
        // set up is still in place.
        if (SceneManager::instance().isLevelLoaded())
            SceneManager::instance().unload();
        NodeFixture::TearDown();
    }

    // Describes the fixture level: separate data and project folders, one environment, a
    // statistics file, and two objects files. The symbol paired with an objects file is the scope
    // its nodes get, which is what saveScope later selects by.
    static SceneManager::LevelFiles forest() {
        SceneManager::LevelFiles files;
        files.dataFolder = kManagedScene + "data/";
        files.projectFolder = kManagedScene + "project/";
        files.levelName = "forest01";
        files.environments = {"forest"};
        files.statisticsFile = kManagedScene + "project/project.stats.xml";
        files.objectsFiles = {{kManagedScene + "project/project.objects.xml", Symbol("project")},
                              {kManagedScene + "project/levels/forest01.objects.xml", Symbol("level")}};
        return files;
    }
    // Compares the characters of the names, not pointers or symbols. Returns the first match, or
    // null when no root has the name, so callers check before dereferencing.
    static Node* rootNamed(const char* name) {
        for (Node* node : Node::rootNodes())
            if (std::string(node->name().c_str()) == name)
                return node;
        return nullptr;
    }
};

TEST_F(SceneManagerTest, LoadingBuildsTheSceneFromTheLevelFiles) {
    // The report of a missing template goes to standard output, so the capture has to start before
    // the load and end before the text is examined.
    testing::internal::CaptureStdout();
    SceneManager::instance().loadLevel(forest());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("missing template Nowhere"), std::string::npos) << out;

    EXPECT_TRUE(SceneManager::instance().isLevelLoaded());
    EXPECT_EQ(SceneState::loadState(), SceneState::Loaded);
    // 1.5 times the recorded 40 nodes.
    EXPECT_EQ(Node::nodePool().capacity(), 60u);
    EXPECT_EQ(Node::expectedCount(), 40u);

    // Templates of every scope, including one that derives from a template
    // of a file read after its own.
    TemplateManager& templates = TemplateManager::instance();
    for (const char* name : {"Barrel", "Crate", "Post", "Stump"})
        EXPECT_NE(templates.getNodeTemplate(Symbol::find(name)), nullptr) << name;
    EXPECT_EQ(templates.getNodeTemplate(Symbol::find("Haunted")), nullptr);
    EXPECT_EQ(templates.getNodeTemplate(Symbol::find("Barrel"))->scope, Symbol("global"));
    EXPECT_EQ(templates.getNodeTemplate(Symbol::find("Stump"))->scope, Symbol("forest"));

    // An assertion rather than an expectation: with the wrong number of roots the lookups below
    // could return null and be dereferenced.
    ASSERT_EQ(Node::rootNodes().size(), 4u);
    Node* barrel = rootNamed("barrel");
    ASSERT_NE(barrel, nullptr);
    EXPECT_EQ(barrel->scale(), V2f(1.0f, 3.0f));
    EXPECT_EQ(barrel->position(), V2f(3.0f, 0.0f));
    EXPECT_EQ(barrel->children().size(), 1u);
    EXPECT_EQ(rootNamed("sky")->scope(), Symbol("project"));

    // Every initialised tree reached stage 3.
    for (const char* line : {"barrel stage 3", "clearing stage 3", "stump stage 3"})
        EXPECT_NE(std::find(nodeTrace().begin(), nodeTrace().end(), line), nodeTrace().end()) << line;
    EXPECT_EQ(barrel->initStage(), 3);

    // Saving gives the files back.
    EXPECT_EQ(saveScope("level"), readAll(kManagedScene + "project/levels/forest01.objects.xml"));
    EXPECT_EQ(saveScope("project"), readAll(kManagedScene + "project/project.objects.xml"));
}

// Templates may refer to ones read later, so loading takes repeated passes. The return value
// counts those still unresolved at the end: one with the fixture files, none once the file with
// the unknown reference is left out.
TEST_F(SceneManagerTest, TemplatePassesStopWhenNothingMoreResolves) {
    testing::internal::CaptureStdout();
    const u32 unresolved = SceneManager::instance().loadTemplates(forest());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(unresolved, 1u);
    // A reference to Crate that waits for a later pass must not be reported as missing; the
    // message is reserved for names that are still unknown when the passes stop.
    EXPECT_EQ(out.find("missing template Crate"), std::string::npos) << out;
    EXPECT_NE(out.find("missing template Nowhere"), std::string::npos) << out;

    // Without the unresolvable file everything resolves and nothing is said.
    TemplateManager::instance().clear();
    TemplateManager::instance().missingTemplates.clear();
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("levels").c_str(), 0755), 0);
    writeAll(dir.file("levels/templates.xml"), readAll(kManagedScene + "data/levels/templates.xml"));
    // Defines an empty template named Crate, to go with the fixture's shared templates copied
    // above. Barrel can then be found although no environment is listed.
    writeAll(dir.file("levels/forest01.templates.xml"),
             "<root>\n\t<node templateName=\"Crate\" />\n</root>\n");
    SceneManager::LevelFiles files;
    files.dataFolder = dir.path();
    files.projectFolder = dir.path();
    files.levelName = "forest01";
    testing::internal::CaptureStdout();
    EXPECT_EQ(SceneManager::instance().loadTemplates(files), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("missing template"), std::string::npos);
    EXPECT_NE(TemplateManager::instance().getNodeTemplate(Symbol::find("Barrel")), nullptr);
}

// The pool gets one and a half times the recorded count, rounded down and capped at 65536. A count
// that is absent, unreadable, zero or negative gives the default of 15000 and an expected count of
// 0.
TEST_F(SceneManagerTest, NodePoolSizeComesFromTheStatistics) {
    TempDir dir;
    struct Row {
        const char* content; // null: no file
        u32 size;
        u32 expected;
    };
    // Worked rows: 40 gives 60, and 7 gives 10.5, cut to 10. 100000 would give 150000 and is
    // capped at 65536, while the expected count still reports the full 100000. The last row is
    // broken XML and falls back like a missing file.
    const Row rows[] = {
        {nullptr, 15000, 0},
        {"<stats />", 15000, 0},
        {"<stats><renderStats /></stats>", 15000, 0},
        {"<stats><nodeCount count=\"40\" /></stats>", 60, 40},
        {"<stats><nodeCount count=\"7\" /></stats>", 10, 7},
        {"<stats><nodeCount /></stats>", 15000, 0},
        {"<stats><nodeCount count=\"\" /></stats>", 15000, 0},
        {"<stats><nodeCount count=\"lots\" /></stats>", 15000, 0},
        {"<stats><nodeCount count=\"-3\" /></stats>", 15000, 0},
        {"<stats><nodeCount count=\"0\" /></stats>", 15000, 0},
        {"<stats><nodeCount count=\"100000\" /></stats>", 65536, 100000},
        {"<stats><nodeCount count=", 15000, 0},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content ? row.content : "(no file)");
        // A fresh file name per row keeps a row from reading its predecessor's content, and leaves
        // the first row's path without any file.
        const std::string path = dir.file("stats" + std::to_string(index++) + ".xml");
        if (row.content)
            writeAll(path, row.content);
        // No row expects 99, so a call that leaves the output parameter untouched is caught, also
        // where the right answer is 0.
        u32 expected = 99;
        EXPECT_EQ(SceneManager::nodePoolSize(path, &expected), row.size);
        EXPECT_EQ(expected, row.expected);
    }
}

// Two observers mark the unload: a listener on the unloadLevel event and a component released with
// its node. Their snapshots show which managers were emptied between the two moments.
TEST_F(SceneManagerTest, UnloadFollowsItsOrderAndEmptiesThePools) {
    SceneManager::instance().loadLevel(forest());
    Node* clearing = rootNamed("clearing");
    ASSERT_NE(clearing, nullptr);
    // Attached to a node loaded from the level, so its release happens through the unload's own
    // destruction of the scene.
    auto* witness = addTo<UnloadWitness>(clearing);
    ASSERT_NE(witness, nullptr);

    // The first step: the event, with the scene still whole.
    struct Listener {
        void heard(void*) { unloadTrace().push_back(sceneSnapshot("event")); }
    } listener;
    EventManager::instance().getEvent(Symbol("unloadLevel"))->connect<Listener, &Listener::heard>(&listener);

    // A task due later must not run into the next scene.
    f64 now = 0.0;
    // The test drives the clock by hand. The lambda holds a reference to a local variable, which
    // is why the time source is reset at the end of the test.
    TaskManager::instance().setTimeSource([&now] { return now; });
    auto* task = new Task0<void, UnloadWitness>(witness, &UnloadWitness::late);
    // Scheduled at time 0 with a delay of 1, so the updates at time 5 would run it if it had
    // survived the unload.
    TaskManager::instance().schedule(task->handle(), true, false, 1.0f);

    // The entry refers to a node of the scene. The witness line's "undo:no" shows that the history
    // was emptied before that node was destroyed.
    UndoManager::instance().push(new UndoManager::Entry("moveTo", new NoEdit(), clearing));

    SceneManager::instance().unload();
    now = 5.0;
    TaskManager::instance().update();
    TaskManager::instance().update();

    // Exact equality also proves absence: no second event, no second release and no "late task
    // ran" from the updates above.
    EXPECT_EQ(unloadTrace(),
              (std::vector<std::string>{
                  "event templates:yes state:4 events:yes symbols:yes undo:yes",
                  // Templates are gone before the nodes, events after them.
                  "node templates:no state:4 events:yes symbols:yes undo:no",
              }));
    EXPECT_FALSE(SceneManager::instance().isLevelLoaded());
    EXPECT_EQ(Node::nodePool().usedCount(), 0u);
    EXPECT_EQ(liveComponents(), 0u);
    EXPECT_TRUE(TemplateManager::instance().templates().empty());
    // Names of missing templates outlive the level's symbols.
    ASSERT_EQ(TemplateManager::instance().missingTemplates.size(), 1u);
    EXPECT_STREQ(TemplateManager::instance().missingTemplates.begin()->c_str(), "Nowhere");
    EXPECT_EQ(EventManager::instance().eventCount(), 0u);
    EXPECT_EQ(Symbol::levelTableSize(), 0u);
    EXPECT_TRUE(Node::rootNodes().empty());
    TaskManager::instance().setTimeSource(nullptr);
}

// No unload is called between the loads, so the second loadLevel has to clear the first scene
// itself.
TEST_F(SceneManagerTest, ASecondLoadReplacesTheFirstScene) {
    testing::internal::CaptureStdout();
    SceneManager::instance().loadLevel(forest());
    SceneManager::instance().loadLevel(forest());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Node::rootNodes().size(), 4u);
    // The same nodes again, not twice as many.
    EXPECT_EQ(Node::nodePool().usedCount(), 7u);
    SceneManager::instance().shutdown();
    EXPECT_EQ(Node::nodePool().usedCount(), 0u);
    EXPECT_FALSE(SceneManager::instance().isLevelLoaded());
}

// Objects added since the statistics were written must not be lost: the
// node pool takes every node of the level's files, nested ones and those of
// templates included, however few the statistics count.
TEST_F(SceneManagerTest, NodePoolHoldsEveryNodeOfTheFilesWhateverTheStatisticsCount) {
    // A count of 2 alone would give a pool of 3, far too small for this level.
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("levels").c_str(), 0755), 0);
    writeAll(dir.file("project.stats.xml"), "<stats><nodeCount count=\"2\" /></stats>");
    std::string objects = "<root>\n";
    // Ten rocks with one moss each make 20 elements. The hut adds one and its template three, the
    // template's own node plus roof and door, for 24 in total.
    for (int i = 0; i < 10; ++i)
        objects += "\t<node name=\"rock" + std::to_string(i) + "\"><node name=\"moss\" /></node>\n";
    objects += "\t<node name=\"hut\" ref=\"Hut\" />\n</root>\n";
    writeAll(dir.file("levels/meadow.objects.xml"), objects);
    writeAll(dir.file("levels/meadow.templates.xml"),
             "<root>\n\t<node templateName=\"Hut\">\n\t\t<node name=\"roof\" />\n\t\t<node name=\"door\" />\n"
             "\t</node>\n</root>\n");
    SceneManager::LevelFiles files;
    files.dataFolder = dir.path();
    files.projectFolder = dir.path();
    files.levelName = "meadow";
    files.statisticsFile = dir.file("project.stats.xml");
    files.objectsFiles = {{dir.file("levels/meadow.objects.xml"), Symbol("level")}};

    // The elements (the template's tree once); an instance adds its
    // template's tree once the templates are loaded, as they are when the
    // level loads.
    EXPECT_EQ(SceneManager::countNodes(files), 24u);
    testing::internal::CaptureStdout();
    SceneManager::instance().loadLevel(files);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("the level's files hold 27 nodes"), std::string::npos) << out;
    // With the Hut template loaded, the one instance adds its three-node tree to the 24 elements,
    // hence 27.
    EXPECT_EQ(SceneManager::countNodes(files), 27u);
    EXPECT_TRUE(SceneManager::instance().wholeLevelLoaded());
    ASSERT_EQ(Node::rootNodes().size(), 11u);
    for (int i = 0; i < 10; ++i) {
        Node* rock = rootNamed(("rock" + std::to_string(i)).c_str());
        ASSERT_NE(rock, nullptr) << i;
        EXPECT_EQ(rock->children().size(), 1u) << i;
    }
    ASSERT_NE(rootNamed("hut"), nullptr);
    // The hut element in the objects file has no children, so both of these come from the
    // template.
    EXPECT_EQ(rootNamed("hut")->children().size(), 2u);
    EXPECT_GE(Node::nodePool().capacity(), 24u);
}

// A registered default outlives every level: its names are fixed symbols,
// not texts of the level table emptied at each unload. Two levels in a row:
// the second one's component at its defaults still matches them, so saving
// it writes none of them, and the defaults still name their texts.
TEST_F(SceneManagerTest, RegisteredDefaultsOutliveTheLevelsSymbols) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("levels").c_str(), 0755), 0);
    SceneManager::LevelFiles files[2];
    const char* const names[2] = {"first", "second"};
    for (int i = 0; i < 2; ++i) {
        const std::string path = dir.file(std::string("levels/") + names[i] + ".objects.xml");
        writeAll(path, std::string("<root>\n\t<node name=\"") + names[i] +
                           "\">\n\t\t<AdaptBehaviour />\n\t</node>\n</root>\n");
        files[i].dataFolder = dir.path();
        files[i].projectFolder = dir.path();
        files[i].levelName = names[i];
        files[i].objectsFiles = {{path, Symbol("level")}};
    }
    testing::internal::CaptureStdout();
    SceneManager::instance().loadLevel(files[0]);
    // Loading the second level replaces the first and empties the level's symbol table, the moment
    // at which a default kept as a level symbol would lose its text.
    SceneManager::instance().loadLevel(files[1]);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(rootNamed("second"), nullptr);

    for (const char* name : {"behaviourClass", "event", "targets"}) {
        // The cast gives null for an unknown property and for one of another type, so the
        // assertion below covers both.
        const auto* property = dynamic_cast<const Property<AdaptBehaviour::Def, Symbol>*>(
            PropertyManager::instance().findProperty("AdaptBehaviour::Def", name));
        ASSERT_NE(property, nullptr) << name;
        EXPECT_TRUE(FixedSymbol::isFixed(property->defaultValue.get())) << name;
    }
    const std::string saved = dir.file("levels/saved.objects.xml");
    ASSERT_TRUE(SceneManager::saveFile(SceneManager::PartKind::Node, Symbol("level"), saved));
    const std::string text = readAll(saved);
    // Checked first because a file without the component would also lack the attributes, and the
    // checks below would then pass for nothing.
    EXPECT_NE(text.find("<AdaptBehaviour"), std::string::npos) << text;
    for (const char* attribute : {"behaviourClass=", "event=", "targets="})
        EXPECT_EQ(text.find(attribute), std::string::npos) << attribute << " was written: " << text;
}

// A level with no file in any scope loads an empty scene and still says so.
TEST_F(SceneManagerTest, ALevelWithoutFilesLoadsEmptyAndFiresLevelLoaded) {
    TempDir dir;
    // Static so that the captureless lambda can reach it, as a callback passed with a null object.
    // A static keeps its value between runs in one process, hence the reset.
    static int loadedEvents;
    loadedEvents = 0;
    EventManager::instance().getEvent(Symbol("levelLoaded"))->connect(nullptr, [](void*, void*) { ++loadedEvents; });
    SceneManager::LevelFiles files;
    files.dataFolder = dir.path();
    files.projectFolder = dir.path();
    files.levelName = "void";
    files.environments = {"fog"};
    files.objectsFiles = {{dir.file("levels/void.objects.xml"), Symbol("level")}};
    testing::internal::CaptureStdout();
    SceneManager::instance().loadLevel(files);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(SceneManager::instance().isLevelLoaded());
    EXPECT_TRUE(Node::rootNodes().empty());
    EXPECT_EQ(SceneState::loadState(), SceneState::Loaded);
    // Exactly one: an empty level must not skip the event, nor fire it again for the scopes that
    // had no file.
    EXPECT_EQ(loadedEvents, 1);
}

// The music clock forgets its event records when the scene's go, and binds
// the new scene's before anyone hears that the level is there.
TEST_F(SceneManagerTest, TheMusicClockBindsBeforeLevelLoadedAndUnbindsAtUnload) {
    TempDir dir;
    static bool boundWhenLoaded;
    boundWhenLoaded = false;
    // Starting unbound means that a true value seen in the callback can come only from the load
    // itself.
    MusicManager::instance().unbindEvents();
    EventManager::instance().getEvent(Symbol("levelLoaded"))->connect(nullptr, [](void*, void*) {
        // Sampled inside the callback, because checking after loadLevel returns could not tell
        // binding before the event from binding after it.
        boundWhenLoaded = MusicManager::instance().eventsBound();
    });
    SceneManager::LevelFiles files;
    files.dataFolder = dir.path();
    files.projectFolder = dir.path();
    files.levelName = "quiet";
    files.objectsFiles = {{dir.file("levels/quiet.objects.xml"), Symbol("level")}};
    testing::internal::CaptureStdout();
    SceneManager::instance().loadLevel(files);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(boundWhenLoaded);
    SceneManager::instance().unload();
    EXPECT_FALSE(MusicManager::instance().eventsBound());
    // Binds the clock again, since the test unbound it at the start and the manager is shared with
    // other tests.
    MusicManager::instance().bindEvents();
}

} // namespace
} // namespace KestraneTest
