#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "resources/ResourceManager.h"
#include "platform/System.h"
#include "resources/ResourcePaths.h"
#include "support/TempDir.h"

using TUL::FixedSymbol;

namespace {

// A kind of resource small enough to script: its definition names a file
// and can ask the build to fail.
class Probe : public TUL::Resource {
public:
    struct Definition : TUL::Resource::Definition {
        std::string file;
        bool fails = false;
    };
    explicit Probe(const Definition& definition, int* alive) : own(definition), alive(alive) { ++*alive; }
    ~Probe() override { --*alive; }
    Definition* definition() override { return &own; }

    Definition own;
    int* alive;
};

class ProbeManager : public TUL::ResourceManager<Probe> {
public:
    Probe* create(FixedSymbol name, const Probe::Definition& definition) override {
        created.push_back(name.c_str());
        if (definition.fails) {
            return nullptr;
        }
        return add(name, std::make_unique<Probe>(definition, &alive));
    }
    void reload(FixedSymbol name, const Probe::Definition& definition) override {
        reloaded.push_back(std::string(name.c_str()) + ":" + definition.file);
    }

    std::vector<std::string> created, reloaded;
    int alive = 0;
};

std::unique_ptr<Probe::Definition> def(const char* file, const char* scope = "level", bool fails = false) {
    auto definition = std::make_unique<Probe::Definition>();
    definition->file = file;
    definition->scope = FixedSymbol(scope);
    definition->fails = fails;
    return definition;
}

class ResourceManagerTest : public ::testing::Test {
protected:
    void TearDown() override { manager.clear(); }

    // Loads names through one refresh, with the console kept out of the way.
    void load(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            manager.addDefinition(FixedSymbol(name), def(name));
        }
        refreshQuietly();
    }
    std::string refreshQuietly() {
        testing::internal::CaptureStdout();
        manager.refresh();
        return testing::internal::GetCapturedStdout();
    }
    std::set<std::string> loadedNames() const {
        std::set<std::string> out;
        for (const auto& [name, probe] : manager.resources()) {
            out.insert(name.c_str());
        }
        return out;
    }

    KestraneTest::TempHome home;
    ProbeManager manager;
};

// One scene cycle per row: what is loaded (and persistent) before, what the
// scene defines, and what the console shows, what is created and reloaded
// and what stays loaded afterwards. Names are chosen so that at most one
// name is unloaded and one created per row, which keeps the console text
// independent of the pointer order the maps walk in.
TEST_F(ResourceManagerTest, RefreshCyclesUnloadFirstThenLoadNewNames) {
    struct Row {
        const char* what;
        std::vector<const char*> before, persistent, defined, failing;
        std::string console;
        std::vector<std::string> created, reloaded;
        std::set<std::string> after;
    };
    const std::vector<Row> rows = {
        {"first scene", {}, {}, {"rmA"}, {}, "Loading rmA - done\n", {"rmA"}, {}, {"rmA"}},
        {"same scene again", {"rmA"}, {}, {"rmA"}, {}, "", {}, {"rmA:rmA"}, {"rmA"}},
        {"next scene swaps", {"rmA"}, {}, {"rmB"}, {}, "Unloading rmA - done\nLoading rmB - done\n", {"rmB"}, {}, {"rmB"}},
        {"no definitions", {"rmA"}, {}, {}, {}, "Unloading rmA - done\n", {}, {}, {}},
        {"persistent survives", {"rmA", "rmB"}, {"rmA"}, {}, {}, "Unloading rmB - done\n", {}, {}, {"rmA"}},
        {"persistent defined", {"rmA"}, {"rmA"}, {"rmA"}, {}, "", {}, {"rmA:rmA"}, {"rmA"}},
        {"failed create", {}, {}, {"rmBroken"}, {"rmBroken"}, "Loading rmBroken - done\n", {"rmBroken"}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        load({});
        for (const char* name : row.before) {
            manager.addDefinition(FixedSymbol(name), def(name, "project"));
        }
        refreshQuietly();
        for (const char* name : row.persistent) {
            manager.find(FixedSymbol(name))->setPersistent(true);
        }
        manager.created.clear();
        for (const char* name : row.defined) {
            bool fails = false;
            for (const char* failing : row.failing) fails = fails || std::string(failing) == name;
            manager.addDefinition(FixedSymbol(name), def(name, "level", fails));
        }
        EXPECT_EQ(row.console, refreshQuietly());
        EXPECT_EQ(row.created, manager.created);
        EXPECT_EQ(row.reloaded, manager.reloaded);
        EXPECT_EQ(row.after, loadedNames());
        EXPECT_TRUE(manager.definitions().empty());
        EXPECT_EQ(static_cast<int>(row.after.size()), manager.alive);
        manager.clear();
        manager.created.clear();
        manager.reloaded.clear();
    }
}

// Several names at once: all unloads come before the first load.
TEST_F(ResourceManagerTest, EveryUnloadPrecedesTheFirstLoad) {
    load({"rmOld1", "rmOld2", "rmOld3"});
    for (const char* name : {"rmNew1", "rmNew2"}) {
        manager.addDefinition(FixedSymbol(name), def(name));
    }
    const std::string console = refreshQuietly();
    const std::size_t lastUnload = console.rfind("Unloading");
    const std::size_t firstLoad = console.find("Loading");
    ASSERT_NE(std::string::npos, lastUnload);
    ASSERT_NE(std::string::npos, firstLoad);
    EXPECT_LT(lastUnload, firstLoad);
    EXPECT_EQ((std::set<std::string>{"rmNew1", "rmNew2"}), loadedNames());
    EXPECT_EQ(2, manager.alive);
}

// A name defined again keeps its resource (not created again), takes the
// new scope and runs reload with the new definition.
TEST_F(ResourceManagerTest, RedefinedNameKeepsItsResourceAndTakesTheNewScope) {
    manager.addDefinition(FixedSymbol("rmTex"), def("first.png", "project"));
    refreshQuietly();
    Probe* before = manager.find(FixedSymbol("rmTex"));
    ASSERT_NE(nullptr, before);
    manager.created.clear();

    manager.addDefinition(FixedSymbol("rmTex"), def("second.png", "level"));
    refreshQuietly();
    EXPECT_EQ(before, manager.find(FixedSymbol("rmTex")));
    EXPECT_TRUE(manager.created.empty());
    EXPECT_EQ(std::vector<std::string>{"rmTex:second.png"}, manager.reloaded);
    EXPECT_EQ(FixedSymbol("level"), before->definition()->scope);
    EXPECT_EQ("first.png", before->own.file);
}

// The first definition of a name in a cycle wins; the second is refused.
TEST_F(ResourceManagerTest, SecondDefinitionInOneCycleIsIgnored) {
    EXPECT_TRUE(manager.addDefinition(FixedSymbol("rmDup"), def("global.png", "global")));
    EXPECT_FALSE(manager.addDefinition(FixedSymbol("rmDup"), def("level.png", "level")));
    EXPECT_FALSE(manager.addDefinition(FixedSymbol("rmDup"), nullptr));
    refreshQuietly();
    Probe* probe = manager.find(FixedSymbol("rmDup"));
    ASSERT_NE(nullptr, probe);
    EXPECT_EQ("global.png", probe->own.file);
    EXPECT_EQ(FixedSymbol("global"), probe->own.scope);
}

// get falls back to the default, find and getUnchecked never do.
TEST_F(ResourceManagerTest, GetFallsBackToTheDefaultOnlyWhenItIsLoaded) {
    manager.setDefaultName(FixedSymbol("rmDefault"));
    const FixedSymbol missing("rmMissing");
    EXPECT_EQ(nullptr, manager.get(missing));

    load({"rmDefault", "rmThere"});
    Probe* fallback = manager.find(FixedSymbol("rmDefault"));
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ(fallback, manager.get(missing));
    EXPECT_EQ(fallback, manager.get(FixedSymbol()));
    EXPECT_EQ(manager.find(FixedSymbol("rmThere")), manager.get(FixedSymbol("rmThere")));
    EXPECT_EQ(nullptr, manager.find(missing));
    EXPECT_EQ(nullptr, manager.getUnchecked(missing));
}

// unloadAll takes persistent resources too; definitions and the default
// name stay; unloading a name that isn't loaded changes nothing.
TEST_F(ResourceManagerTest, UnloadAllTakesPersistentResourcesAndKeepsDefinitions) {
    manager.setDefaultName(FixedSymbol("rmKeep"));
    load({"rmKeep", "rmOther"});
    manager.find(FixedSymbol("rmKeep"))->setPersistent(true);
    manager.addDefinition(FixedSymbol("rmPending"), def("rmPending"));

    EXPECT_EQ(manager.resources().end(), manager.unload(FixedSymbol("rmNotLoaded")));
    EXPECT_EQ(2, manager.alive);
    manager.unloadAll();
    EXPECT_EQ(0, manager.alive);
    EXPECT_TRUE(manager.resources().empty());
    EXPECT_EQ(1u, manager.definitions().size());
    EXPECT_EQ(FixedSymbol("rmKeep"), manager.defaultName());
    refreshQuietly();
    EXPECT_EQ(std::set<std::string>{"rmPending"}, loadedNames());
}

// Resources of one scope come out in byte order of their names, whatever
// the pointer order of the map.
TEST_F(ResourceManagerTest, ResourcesOfAScopeAreInByteOrder) {
    for (const char* name : {"rmZeta", "rmAlpha", "rmMid", "rmOut"}) {
        manager.addDefinition(FixedSymbol(name), def(name, std::string(name) == "rmOut" ? "global" : "level"));
    }
    refreshQuietly();
    std::vector<std::string> names;
    for (Probe* probe : manager.resourcesOfScope(FixedSymbol("level"))) {
        names.push_back(probe->name().c_str());
    }
    EXPECT_EQ((std::vector<std::string>{"rmAlpha", "rmMid", "rmZeta"}), names);
}

// File names from data: package first when it holds the file, base folder
// otherwise; sub-folders allowed; escapes refused.
TEST(ResourcePathsTest, ResolvesInsideThePackageOrTheBaseFolder) {
    KestraneTest::TempDir root;
    const std::string package = root.file("package/shaders/");
    const std::string data = root.file("data/shaders/");
    TUL::System::createDirectory((package + "water").c_str());
    KestraneTest::writeAll(package + "wave.fsh", "x");
    KestraneTest::writeAll(package + "water/deep.fsh", "x");

    struct Row {
        const char* file;
        std::string expected;
    } rows[] = {
        {"wave.fsh", package + "wave.fsh"},
        {"water/deep.fsh", package + "water/deep.fsh"},
        {"water", package + "water"},
        {"plain.vsh", data + "plain.vsh"},
        {"water/shallow.vsh", data + "water/shallow.vsh"},
        {"", ""},
        {"../secret.vsh", ""},
        {"water/../../secret.vsh", ""},
        {"/etc/passwd", ""},
        {"..", ""},
    };
    testing::internal::CaptureStderr();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_STREQ(row.expected.c_str(), TUL::ResourcePaths::resolve(package.c_str(), data.c_str(), row.file).c_str());
    }
    EXPECT_STREQ((data + "plain.vsh").c_str(), TUL::ResourcePaths::resolve(nullptr, data.c_str(), "plain.vsh").c_str());
    EXPECT_STREQ("", TUL::ResourcePaths::resolve(package.c_str(), data.c_str(), std::string(3000, 'a').c_str()).c_str());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("'../secret.vsh' refused"));
    EXPECT_NE(std::string::npos, errors.find("'/etc/passwd' refused"));

    EXPECT_EQ("water/deep.fsh", TUL::ResourcePaths::afterFolder("/g/shaders/x/shaders/water/deep.fsh", "/shaders/"));
    EXPECT_EQ("plain.png", TUL::ResourcePaths::afterFolder("plain.png", "/textures/"));
}

} // namespace
