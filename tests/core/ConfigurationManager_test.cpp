// Settings: entries, sections, owners, bindings to reflected properties and
// the player's "Options.xml".
#include <gtest/gtest.h>

#include <string>
#include <tinyxml.h>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/TestComponents.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/SceneManager.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/System.h"
#include "support/TempDir.h"

namespace {

using namespace TUL;
using KestraneTest::readAll;
using KestraneTest::writeAll;

// A setting of a namespace (no object).
f32 gravity = -10.0f;
f32 getGravity() { return gravity; }
void setGravity(f32 value) { gravity = value; }

// A settings owner with a few reflected values.
struct Settings {
    bool fullscreen = false;
    f32 volume = 0.8f;
    V2u size{640, 480};
    std::string name = "default";

    static void registerProperties() {
        PropertyManager& pm = PropertyManager::instance();
        // The property table outlives a single test, while SetUp calls this before each one.
        // Finding "fullscreen" stands for all five properties, so they have to be registered
        // together, gravity included.
        if (pm.findProperty("ConfigTestSettings", "fullscreen")) return;
        pm.registerProperty(new Property<Settings, bool>(ValueType::Bool, "ConfigTestSettings", "fullscreen", "", true,
                                                         &Settings::fullscreen, false));
        pm.registerProperty(new Property<Settings, f32>(ValueType::F32, "ConfigTestSettings", "volume", "", true,
                                                        &Settings::volume, 0.8f));
        pm.registerProperty(new Property<Settings, V2u>(ValueType::Vec2u, "ConfigTestSettings", "size", "", true,
                                                        &Settings::size, V2u(640, 480)));
        pm.registerProperty(new Property<Settings, std::string>(ValueType::String, "ConfigTestSettings", "name", "",
                                                                true, &Settings::name, std::string("default")));
        pm.registerProperty(new NamespaceProperty<f32, &getGravity, &setGravity>(
            ValueType::F32, "ConfigTestPhysics", "gravity", "", true, -10.0f));
    }
};

// The manager is one shared instance, so each test starts and ends with a shutdown. SetUp stops
// short of init, which leaves a test free to write its own Options.xml first; init is then what
// reads it.
struct ConfigurationTest : ::testing::Test {
    void SetUp() override {
        // The per-user folder follows HOME when the game's name is set.
        System::setGameName("Kestrane", "Wings of Kestrane");
        Settings::registerProperties();
        config().shutdown();
    }
    void TearDown() override { config().shutdown(); }

    static ConfigurationManager& config() { return ConfigurationManager::instance(); }
    // Spelled out by hand rather than asked of the manager, so the first test can compare the two.
    // The folder is the full game name in lower case with hyphens, and home.path() has to end in a
    // slash for the join to work.
    std::string optionsPath() const { return home.path() + ".wings-of-kestrane/Options.xml"; }
    void writeOptions(const std::string& xml) {
        System::createDirectory((home.path() + ".wings-of-kestrane/").c_str());
        writeAll(optionsPath(), xml);
    }
    // Reads XML into the manager as a configuration file of the game data.
    void loadFile(const char* xml, Symbol owner) {
        TiXmlDocument document;
        document.Parse(xml);
        ASSERT_FALSE(document.Error());
        config().loadSection(document.FirstChildElement()->FirstChildElement(), owner, nullptr);
    }

    KestraneTest::TempHome home;
};

TEST_F(ConfigurationTest, FirstRunCreatesAnEmptyOptionsFileAndBindingsStartAtTheirDefaults) {
    ASSERT_EQ(config().optionsPath(), optionsPath());
    config().init();
    EXPECT_TRUE(config().isLoaded());
    EXPECT_EQ(readAll(optionsPath()), "<root />\n");

    Settings settings;
    settings.volume = 0.1f;
    // Binding pushes a value into the object: the entry has no text, so the 0.1 set above gives
    // way to the registered default 0.8.
    config().registerProperty("volume", "ConfigTestSettings.volume", &settings, "sound", true, true);
    EXPECT_EQ(settings.volume, 0.8f);

    // Only what was set reaches the file; bound entries nobody set have no owner.
    config().registerProperty("fullscreen", "ConfigTestSettings.fullscreen", &settings, "rendering", true, true);
    config().setValueText(config().findValue("fullscreen", "rendering"), "true");
    EXPECT_TRUE(settings.fullscreen);
    config().addValue("up", "keyconfig", Symbol(), true, false);
    config().setValueText(config().findValue("up", "keyconfig"), "W");
    ASSERT_TRUE(config().save());
    EXPECT_EQ(readAll(optionsPath()),
              "<root>\n"
              "\t<keyconfig>\n"
              "\t\t<up value=\"W\" />\n"
              "\t</keyconfig>\n"
              "\t<rendering>\n"
              "\t\t<fullscreen value=\"true\" />\n"
              "\t</rendering>\n"
              "</root>\n");
}

// init reads the file into plain text entries that know no type. Binding later parses the text by
// the property's type, so "1280 720" becomes a V2u.
TEST_F(ConfigurationTest, AValueReadBeforeItsBindingAppliesAtBinding) {
    writeOptions("<root><rendering><fullscreen value=\"true\" /><windowSize value=\"1280 720\" /></rendering>"
                 "<name value=\"kestrel\" /></root>");
    config().init();
    EXPECT_TRUE(config().isInFile("fullscreen", "rendering"));
    EXPECT_FALSE(config().isInFile("verticalSync", "rendering"));

    Settings settings;
    config().registerProperty("fullscreen", "ConfigTestSettings.fullscreen", &settings, "rendering", true, true);
    config().registerProperty("windowSize", "ConfigTestSettings.size", &settings, "rendering", true, true);
    // A null section means that the entry sits directly under the root element, as name does in
    // the file above.
    config().registerProperty("name", "ConfigTestSettings.name", &settings, nullptr, true, true);
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_EQ(settings.size, V2u(1280, 720));
    EXPECT_EQ(settings.name, "kestrel");

    // The bound entry reads the property from now on.
    settings.size = V2u(800, 600);
    // The answer is formatted from the live property: "800 600", not the "1280 720" that was read
    // from the file.
    EXPECT_EQ(config().getValueText(config().findValue("windowSize", "rendering")), "800 600");
    EXPECT_EQ(config().getValueSymbol(config().findValue("name", nullptr)), Symbol("kestrel"));
}

// An empty show attribute counts as hidden just like "false", while a missing one counts as shown.
// Saving settles on one form: hidden entries get "false" and shown ones get no attribute, so weld
// loses its "true".
TEST_F(ConfigurationTest, HiddenEntriesAreWrittenBackWithShowFalse) {
    writeOptions("<root><editor><grid value=\"8\" show=\"\" /><snap value=\"1\" show=\"false\" />"
                 "<weld value=\"2\" show=\"true\" /><stack value=\"3\" /></editor></root>");
    config().init();
    EXPECT_FALSE(config().findValue("grid", "editor")->show);
    EXPECT_FALSE(config().findValue("snap", "editor")->show);
    EXPECT_TRUE(config().findValue("weld", "editor")->show);
    EXPECT_TRUE(config().findValue("stack", "editor")->show);
    ASSERT_TRUE(config().save());
    EXPECT_EQ(readAll(optionsPath()),
              "<root>\n"
              "\t<editor>\n"
              "\t\t<grid value=\"8\" show=\"false\" />\n"
              "\t\t<snap value=\"1\" show=\"false\" />\n"
              "\t\t<stack value=\"3\" />\n"
              "\t\t<weld value=\"2\" />\n"
              "\t</editor>\n"
              "</root>\n");
}

// The first owner keeps an entry. The game data claims cheatsEnabled as "global" before the
// player's file is loaded, so the "true" in that file is passed over, while shardsInArea has no
// owner yet and becomes the player's.
TEST_F(ConfigurationTest, AnEntryOfTheGameDataIsNotTakenByTheOptionsFile) {
    config().init();
    loadFile("<root><game><cheatsEnabled value=\"false\" /></game></root>", Symbol("global"));
    writeOptions("<root><game><cheatsEnabled value=\"true\" /><shardsInArea value=\"4\" /></game></root>");
    // init has already dealt with the options file once, when it held an empty root; the text
    // written since is picked up only by this load.
    config().load();
    const ConfigurationValue* cheats = config().findValue("cheatsEnabled", "game");
    ASSERT_NE(cheats, nullptr);
    EXPECT_EQ(config().getValueText(cheats), "false");
    EXPECT_EQ(cheats->owner, Symbol("global"));
    // addValue with an owner refuses any entry that has one, even its own.
    EXPECT_EQ(config().addValue("cheatsEnabled", "game", Symbol("user"), true, false), nullptr);
    EXPECT_EQ(config().addValue("cheatsEnabled", "game", Symbol("global"), true, false), nullptr);
    // Saving the player's file writes only the player's entries.
    ASSERT_TRUE(config().save());
    EXPECT_EQ(readAll(optionsPath()),
              "<root>\n\t<game>\n\t\t<shardsInArea value=\"4\" />\n\t</game>\n</root>\n");
    // The game data's own file gets the other one.
    TiXmlElement root("root");
    // The owner acts as a filter: the game section comes out with cheatsEnabled alone, although
    // shardsInArea lives in the same section.
    config().saveSection(&root, Symbol("global"));
    const TiXmlElement* game = root.FirstChildElement("game");
    ASSERT_NE(game, nullptr);
    EXPECT_STREQ(game->FirstChildElement()->Value(), "cheatsEnabled");
    EXPECT_EQ(game->FirstChildElement()->NextSiblingElement(), nullptr);
}

// Text order compares characters by code, so capitals come first: "Beta" before "alpha", and "C",
// "a", "aa", "b" within a section.
TEST_F(ConfigurationTest, SectionsAndEntriesAreSavedInTextOrder) {
    config().init();
    // Created in an order unlike the text order; the maps order by pointer.
    for (const char* section : {"zeta", "Beta", "alpha", "root", "mid"})
        for (const char* entry : {"b", "C", "a", "aa"}) {
            ConfigurationValue* value = config().addValue(entry, section, Symbol(), true, false);
            config().setValueText(value, std::string(section) + "-" + entry);
        }
    ASSERT_TRUE(config().save());
    auto block = [](const std::string& section, const std::string& indent) {
        std::string text;
        for (const char* entry : {"C", "a", "aa", "b"})
            text += indent + "<" + entry + " value=\"" + section + "-" + entry + "\" />\n";
        return text;
    };
    // The section named "root" gets no element of its own: its entries stand directly under the
    // document's root. They still keep the place that the name has in the order, between "mid" and
    // "zeta".
    const std::string expected = "<root>\n"
                                 "\t<Beta>\n" + block("Beta", "\t\t") + "\t</Beta>\n"
                                 "\t<alpha>\n" + block("alpha", "\t\t") + "\t</alpha>\n"
                                 "\t<mid>\n" + block("mid", "\t\t") + "\t</mid>\n" +
                                 block("root", "\t") +
                                 "\t<zeta>\n" + block("zeta", "\t\t") + "\t</zeta>\n"
                                 "</root>\n";
    EXPECT_EQ(readAll(optionsPath()), expected);
}

// An element with child elements becomes a section wherever it stands, so inner ends up beside
// outer and not inside it. Its leaf is found under "inner" and is unknown to "outer".
TEST_F(ConfigurationTest, SectionsDoNotNest) {
    writeOptions("<root><outer><inner><leaf value=\"x\" /></inner><top value=\"y\" /></outer>"
                 "<novalue /></root>");
    config().init();
    EXPECT_NE(config().findValue("leaf", "inner"), nullptr);
    EXPECT_NE(config().findValue("top", "outer"), nullptr);
    EXPECT_EQ(config().findValue("leaf", "outer"), nullptr);
    // A leaf without a value makes no entry.
    EXPECT_EQ(config().findValue("novalue", nullptr), nullptr);
    // Lookups create no sections.
    EXPECT_EQ(config().findValue("x", "nowhere"), nullptr);
    EXPECT_EQ(config().findSection("nowhere"), nullptr);
}

// The scene unload splits the entries in two: up goes, as it came only from the file, while the
// bound volume survives but loses its owner. An entry without an owner is not written, which the
// saves further down rely on.
TEST_F(ConfigurationTest, SceneUnloadKeepsPersistentEntriesWithoutOwnerUntilTheNextLoad) {
    writeOptions("<root><music><bpm value=\"120\" /></music><keyconfig><up value=\"W\" /></keyconfig></root>");
    config().init();
    Settings settings;
    config().registerProperty("volume", "ConfigTestSettings.volume", &settings, "music", true, true);
    config().setValueText(config().findValue("volume", "music"), "0.25");

    config().clear(true);
    EXPECT_FALSE(config().isLoaded());
    // Non-persistent entries read from the file are gone, persistent ones stay.
    EXPECT_EQ(config().findValue("up", "keyconfig"), nullptr);
    EXPECT_EQ(config().findSection("keyconfig"), nullptr);
    const ConfigurationValue* volume = config().findValue("volume", "music");
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->owner.empty());
    // The default section survives clear(true); a shutdown removes that too.
    EXPECT_NE(config().defaultSection(), nullptr);
    // Nothing is written between the unload and the next load.
    const std::string before = readAll(optionsPath());
    // A save now would replace the file with what little is left in memory, and the up key would
    // be lost. The manager refuses until load has run again.
    EXPECT_FALSE(config().save());
    EXPECT_EQ(readAll(optionsPath()), before);

    config().load();
    EXPECT_NE(config().findValue("up", "keyconfig"), nullptr);
    ASSERT_TRUE(config().save());
    // The persistent entry lost its owner and the file never had it: it
    // isn't written until it is set again.
    EXPECT_EQ(readAll(optionsPath()).find("volume"), std::string::npos);
    // Setting a text makes the player the owner again, and the binding to settings has outlived
    // the clear, so both the file and settings.volume end at 0.5.
    config().setValueText(config().findValue("volume", "music"), "0.5");
    ASSERT_TRUE(config().save());
    EXPECT_NE(readAll(optionsPath()).find("<volume value=\"0.5\" />"), std::string::npos);
    EXPECT_EQ(settings.volume, 0.5f);
}

TEST_F(ConfigurationTest, NamespaceSettingsBindWithoutAnObject) {
    writeOptions("<root><physics><gravity value=\"-4.5\" /></physics></root>");
    config().init();
    // Zeroed first, so that the -4.5 can only come from the file by way of the binding, which
    // applies it at once.
    gravity = 0.0f;
    config().registerProperty("gravity", "ConfigTestPhysics.gravity", nullptr, "physics", true, true);
    EXPECT_EQ(gravity, -4.5f);
    gravity = -9.0f;
    EXPECT_EQ(config().getValueText(config().findValue("gravity", "physics")), "-9.0");
}

TEST_F(ConfigurationTest, ShutdownEmptiesEverything) {
    config().init();
    config().addValue("a", "s", Symbol(), true, true);
    config().shutdown();
    EXPECT_EQ(config().findSection("s"), nullptr);
    EXPECT_EQ(config().defaultSection(), nullptr);
    EXPECT_TRUE(config().getSections().empty());
}

// A file that fails to parse still counts as loaded, with no entries taken from it. The next save
// therefore writes an empty root over the player's text, and the ".damaged" copy made before that
// is what remains of it.
TEST_F(ConfigurationTest, ADamagedOptionsFileIsIgnoredAndKeptBeforeTheNextSaveReplacesIt) {
    writeOptions("<root><rendering><fullscreen value=\"true\" </root>");
    config().init();
    EXPECT_TRUE(config().isLoaded());
    EXPECT_EQ(config().findValue("fullscreen", "rendering"), nullptr);
    EXPECT_EQ(readAll(optionsPath() + ".damaged"), "<root><rendering><fullscreen value=\"true\" </root>");
    ASSERT_TRUE(config().save());
    EXPECT_EQ(readAll(optionsPath()), "<root />\n");
}

TEST_F(ConfigurationTest, AMissingPropertyLeavesTheEntryAText) {
    config().init();
    Settings settings;
    // The name resolves to no property, so the entry is made without a binding and settings is
    // left alone. Text set later is stored and returned as it is.
    config().registerProperty("ghost", "ConfigTestSettings.nothing", &settings, "s", true, true);
    ConfigurationValue* ghost = config().findValue("ghost", "s");
    ASSERT_NE(ghost, nullptr);
    config().setValueText(ghost, "boo");
    EXPECT_EQ(config().getValueText(ghost), "boo");
}

TEST_F(ConfigurationTest, ABindingOfAnEntryThatNeverGotATextStartsAtTheDefault) {
    config().init();
    Settings first;
    config().registerProperty("volume", "ConfigTestSettings.volume", &first, "sound", true, true);
    // A second object binds the same entry: it gets the default, not a parse of "".
    Settings second;
    // Neither 0.8 nor 0, so the check can tell the default from a value left alone and from an
    // empty text read as a number.
    second.volume = 0.3f;
    config().registerProperty("volume", "ConfigTestSettings.volume", &second, "sound", true, true);
    EXPECT_EQ(second.volume, 0.8f);
    // Once set, a later binding gets the text.
    config().setValueText(config().findValue("volume", "sound"), "0.6");
    Settings third;
    config().registerProperty("volume", "ConfigTestSettings.volume", &third, "sound", true, true);
    EXPECT_EQ(third.volume, 0.6f);
}

TEST_F(ConfigurationTest, NonFiniteTimeScaleFromTheOptionsFileIsRefused) {
    for (const char* text : {"nan", "inf", "-inf", "NAN"}) {
        // Each round starts from an empty manager; otherwise the timeScale entry of the round
        // before would still be there when the new file is read.
        config().shutdown();
        writeOptions(std::string("<root><runtime><timeScale value=\"") + text + "\" /></runtime></root>");
        config().init();
        Tulvar::registerProperties();
        Tulvar engine(nullptr);
        // A marker value: the binding hands the file's text to the engine, and a refused number
        // leaves 0.5 in place.
        engine.setTimeScale(0.5f);
        config().registerProperty("timeScale", "Tulvar.timeScale", static_cast<void*>(&engine), "runtime", true,
                                  true);
        EXPECT_EQ(engine.timeScale(), 0.5f) << text;
    }
    // A negative scale is stored as 0.
    config().shutdown();
    writeOptions("<root><runtime><timeScale value=\"-2\" /></runtime></root>");
    config().init();
    Tulvar engine(nullptr);
    config().registerProperty("timeScale", "Tulvar.timeScale", static_cast<void*>(&engine), "runtime", true, true);
    EXPECT_EQ(engine.timeScale(), 0.0f);
}

// Level objects bound to settings: a player input component binds its
// "mouseControls" persistently every level.
struct LevelBindingTest : ConfigurationTest {
    void SetUp() override {
        ConfigurationTest::SetUp();
        if (ComponentManager::typeIdOrNone(Symbol("TestBeta")) == 0xFFFFu || !KestraneTest::TestBeta::pool())
            KestraneTest::registerTestTypes();
        Node::destroyAll();
        Node::initPool(16);
        // One slot makes a new component land at the address of the one just removed. A write
        // through a kept pointer would then show up in the new component, which is what these
        // tests look for.
        KestraneTest::TestBeta::pool()->init(1);
        config().init();
    }
    void TearDown() override {
        Node::destroyAll();
        // The scene unload of a test leaves "Unloading"; a fresh start has "Loading".
        SceneState::setLoadState(SceneState::Loading);
        ConfigurationTest::TearDown();
    }
    // A node with the level's one input component (the pool has one slot,
    // so every new component takes the slot of the one before).
    static KestraneTest::TestBeta* makePlayer() {
        Node* node = Node::create("player", Symbol());
        Component* component =
            ComponentManager::createComponent(KestraneTest::TestBeta::s_componentType.id, node, nullptr);
        EXPECT_NE(component, nullptr);
        return static_cast<KestraneTest::TestBeta*>(component);
    }
};

TEST_F(LevelBindingTest, APersistentBindingLetsGoOfItsObjectAtSceneUnload) {
    KestraneTest::TestBeta* input = makePlayer();
    // The property is named by the class that registered it, TestAlpha, although the object is a
    // TestBeta.
    config().registerProperty("mouseControls", "TestAlpha.speed", input, "player", true, true);
    config().setValueText(config().findValue("mouseControls", "player"), "3.5");
    EXPECT_EQ(input->speed, 3.5f);
    // Changed on the object itself (the game's own menu does so): the
    // unload keeps the object's value, not the last text it was given.
    input->speed = 4.5f;

    // The unload has to read speed before the component is destroyed: the 4.5 goes back into the
    // entry's text and the binding is dropped, leaving a persistent entry that holds only text.
    SceneManager::instance().unload();
    ConfigurationValue* value = config().findValue("mouseControls", "player");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->binding, nullptr);
    EXPECT_EQ(config().getValueText(value), "4.5");

    // The next level: its component takes the freed slot. Until it binds,
    // nothing the settings do reaches it.
    config().load();
    KestraneTest::TestBeta* next = makePlayer();
    // Without the same address the next check would pass even if an old pointer were still in use.
    ASSERT_EQ(static_cast<void*>(next), static_cast<void*>(input));
    next->speed = 1.0f;
    // The value pointer still holds here because a persistent entry survives both the unload and
    // the load. The text is only stored, to be applied at the next binding.
    config().setValueText(value, "7");
    EXPECT_EQ(next->speed, 1.0f);
    config().registerProperty("mouseControls", "TestAlpha.speed", next, "player", true, true);
    EXPECT_EQ(next->speed, 7.0f);
    EXPECT_EQ(config().getValueText(value), "7.0");
}

TEST_F(LevelBindingTest, ABindingOfAGoneObjectIsNeverUsed) {
    KestraneTest::TestBeta* input = makePlayer();
    Node* node = input->getNode();
    config().registerProperty("mouseControls", "TestAlpha.speed", input, "player", true, false);
    config().setValueText(config().findValue("mouseControls", "player"), "2");
    // This time the component goes alone, with no scene unload around it, so the settings have to
    // find out by other means that their object is gone.
    node->removeComponent(input, true);
    KestraneTest::TestBeta* other = makePlayer();
    ASSERT_EQ(static_cast<void*>(other), static_cast<void*>(input));
    other->speed = 1.0f;
    ConfigurationValue* value = config().findValue("mouseControls", "player");
    // With the object gone the stored text answers, exactly as it was set: "2", not "2.0".
    EXPECT_EQ(config().getValueText(value), "2");
    config().setValueText(value, "5");
    EXPECT_EQ(other->speed, 1.0f);
    EXPECT_EQ(value->binding, nullptr);

    // Nodes bound to a setting: the same once the node is destroyed.
    Node* gate = Node::create("gate", Symbol());
    // The node's own "active" property: a property added to "Node" here
    // would outlive the test in the shared property table.
    Node::registerProperties();
    config().registerProperty("gateOpen", "Node.active", gate, "level", true, false);
    config().setValueText(config().findValue("gateOpen", "level"), "false");
    EXPECT_FALSE(gate->isActive());
    Node::destroy(gate, false);
    // A new node starts active, so a "false" that reached it through the old binding would show in
    // the last check.
    Node* reused = Node::create("other", Symbol());
    config().setValueText(config().findValue("gateOpen", "level"), "false");
    EXPECT_TRUE(reused->isActive());
}

} // namespace

namespace {

TEST_F(ConfigurationTest, BoolAndNumberValuesTakeTheirTextFormsOrGoThroughTheBinding) {
    config().init();
    struct Row {
        f32 number;
        const char* text;
    } rows[] = {{0.75f, "0.75"}, {1.0f, "1.0"}, {0.0f, "0.0"}, {0.7f, "0.7"}, {0.1234f, "0.1234"}, {-2.5f, "-2.5"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // From the second round on the entry exists and is owned by "user". An empty owner still
        // gets it back, unlike the named owners refused in the game data test above.
        ConfigurationValue* value = config().addValue("musicVolume", "sound", Symbol(), true, false);
        config().setValue(value, row.number);
        // Whole numbers keep a decimal, so 1.0f gives "1.0", and 0.7f gives "0.7" rather than the
        // long digits of its nearest float.
        EXPECT_EQ(row.text, value->text);
        EXPECT_EQ(Symbol("user"), value->owner);
    }
    ConfigurationValue* on = config().addValue("mouseControls", "player", Symbol(), true, false);
    config().setValue(on, true);
    EXPECT_EQ("true", config().getValueText(on));
    config().setValue(on, false);
    EXPECT_EQ("false", config().getValueText(on));

    // Bound entries apply the value to the property at once.
    Settings settings;
    config().registerProperty("fullscreen", "ConfigTestSettings.fullscreen", &settings, "rendering", true, true);
    config().registerProperty("volume", "ConfigTestSettings.volume", &settings, "sound", true, true);
    config().setValue(config().findValue("fullscreen", "rendering"), true);
    config().setValue(config().findValue("volume", "sound"), 0.25f);
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_FLOAT_EQ(0.25f, settings.volume);
    // A null entry, as findValue returns for an unknown name, is ignored; the test passes if the
    // call returns.
    config().setValue(nullptr, true);
}

} // namespace
