// Values a hostile level gives the gameplay, navigation, animation and
// music components: each one the game refuses or changes is said in one
// line naming the component, the node and the property, and the component
// goes on with what it took; a value it can use as written passes without
// a word. Values refused where they are used (a live write, a path
// request, a grid named at set-up) are said once a level however often
// the use comes again.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "components/ai/Pathfinder.h"
#include "components/audio/SoundEventTestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentType.h"
#include "core/EventManager.h"
#include "core/MusicManager.h"
#include "core/properties/PropertyManager.h"
#include "support/UnusableValues.h"

using namespace TUL;

namespace {

class LevelValueRefusalsTest : public KestraneTest::SoundEventFixture {
protected:
    // The Def property of the class or of the nearest base that has it.
    static const PropertyBase* refusalDefProperty(const Component* component, const char* property) {
        for (const ComponentType* type = component->getType(); type; type = type->parentRecord) {
            const std::string name = std::string(type->className) + "::Def";
            if (const PropertyBase* p = PropertyManager::instance().findProperty(name.c_str(), property)) return p;
        }
        return nullptr;
    }
    // The Def property's text as the component now writes it (what a save
    // of the level keeps).
    static std::string refusalInForce(const Component* component, const char* property) {
        Component::Def* def = component->createDef();
        std::string out;
        refusalDefProperty(component, property)->toText(def, out);
        delete def;
        return out;
    }
    // The text as the property writes it back once read (or the class's
    // default for no text).
    static std::string refusalAsWritten(const Component* component, const char* property, const char* text) {
        const PropertyBase* p = refusalDefProperty(component, property);
        std::string out;
        if (!*text) {
            p->toText(component->defaultDef(), out);
            return out;
        }
        Component::Def* def = component->createDef();
        p->fromText(def, text);
        p->toText(def, out);
        delete def;
        return out;
    }
};

TEST_F(LevelValueRefusalsTest, AValueTheGameCannotUseIsSaidOnceAndWhatItTookIsKept) {
    struct Row {
        const char* type;
        const char* property;
        const char* value;
        // Empty: the default, said; "=": the value as written, unsaid; else
        // the value kept, said.
        const char* kept;
    };
    const Row rows[] = {
        // A fire that would burn for no time it can count burns until it is
        // put out, as one of 0 does.
        {"Burnable", "burningDuration", "nan", "0"},
        {"Burnable", "burningDuration", "-1", "0"},
        {"Burnable", "burningDuration", "inf", "0"},
        {"Burnable", "burningDuration", "0", "="},
        {"Burnable", "burningDuration", "1e30", "="},
        // The pulse of a burning petrifier keeps to its rows' ranges.
        {"Petrify", "petrifyMashDuration", "1e30", ""},
        {"Petrify", "petrifyMashDuration", "nan", ""},
        {"Petrify", "petrifyMashDuration", "-1", ""},
        {"Petrify", "petrifyMashDuration", "10", "="},
        {"Petrify", "petrifyMashFactor", "1e30", ""},
        {"Petrify", "petrifyMashFactor", "-2", ""},
        {"Petrify", "petrifyMashFactor", "20", "="},
        {"Petrify", "stateFreezeDurations", "nan 1", ""},
        {"Petrify", "stateFreezeDurations", "0.5 inf", ""},
        // A freeze for good is the level's to ask for.
        {"Petrify", "stateFreezeDurations", "1e30 1e30", "="},
        // A damping below 0 speeds a body up until its velocity is no number.
        {"Water", "linearDamping", "-1", ""},
        {"Water", "angularDamping", "nan", ""},
        {"Water", "linearDamping", "1e30", "="},
        {"Water", "density", "inf", ""},
        // Refused where it lifts a body (below), not where it is read.
        {"Water", "density", "1e30", "="},
        // "-1" reads as the largest count: no orb is worth that.
        {"CoinOrb", "amount", "4294967295", ""},
        {"CoinOrb", "amount", "-1", ""},
        {"CoinOrb", "amount", "2147483648", ""},
        {"CoinOrb", "amount", "2147483647", "="},
        {"CoinOrbDispenser", "spawnSpeed", "nan", ""},
        {"CoinOrbDispenser", "spawnSpeed", "-1", ""},
        {"CoinOrbDispenser", "spawnSpeed", "0", "="},
        // A range with an end that is no number maps every value to none.
        {"MapPropertiesF32", "to", "nan inf", "0 1"},
        {"MapPropertiesF32", "from", "0 -inf", "0 1"},
        {"MapPropertiesF32", "to", "-1e30 1e30", "="},
        {"Router", "wayPointDropAngle", "nan", ""},
        {"Router", "wayPointDropAngle", "inf", ""},
        {"Router", "wayPointDropAngle", "90", "="},
        {"Router", "wayPointDropAngle", "-720", "="},
        // Said at once, not first at a flip that may never come; a flip
        // that can't advance is then done at once.
        {"AnimationController", "flipSpeed", "nan", "nan"},
        {"AnimationController", "flipSpeed", "-1", "-1"},
        {"AnimationController", "flipSpeed", "1e30", "="},
        {"PhysicsAnimator", "acceleration", "nan", ""},
        {"PhysicsAnimator", "maxVelocity", "-1", ""},
        {"PhysicsAnimator", "maxVelocity", "0", "="},
        {"PhysicsAnimator", "breakExponent", "inf", ""},
        {"PhysicsAnimator", "breakExponent", "-3", "="},
        // Below 0 it would re-mark every step even at rest.
        {"CollisionGridUpdate", "updateDistance", "-1", "0"},
        {"CollisionGridUpdate", "updateDistance", "nan", ""},
        {"CollisionGridUpdate", "updateDistance", "0", "="},
        // 0 or less leaves the clock's tempo as it is.
        {"ConfigureMusicManager", "bpm", "nan", "0"},
        {"ConfigureMusicManager", "bpm", "-inf", "0"},
        {"ConfigureMusicManager", "bpm", "0", "="},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.property + "=\"" + row.value + "\"");
        Node* node = make(("hostile" + std::to_string(n++)).c_str());
        Component* component = node->addComponentByName(Symbol(row.type), nullptr);
        ASSERT_NE(nullptr, component);
        TiXmlElement element(row.type);
        element.SetAttribute(row.property, row.value);
        const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] { component->loadDef(&element); });
        const bool usable = std::string(row.kept) == "=";
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, usable ? "" : row.type, node->fullName().c_str(), row.property));
        ASSERT_NE(nullptr, refusalDefProperty(component, row.property));
        EXPECT_EQ(refusalAsWritten(component, row.property, usable ? row.value : row.kept),
                  refusalInForce(component, row.property));
    }
}

// Refused where they are used: the level hears of each once, however
// often the use comes again or the Def is read again, and the component
// goes on.
TEST_F(LevelValueRefusalsTest, AValueRefusedWhereItIsUsedIsSaidOnceALevel) {
    using Use = std::function<void(Component*)>;
    const Use none = [](Component*) {};
    const auto write = [](const char* property, f32 value) {
        return Use([property, value](Component* c) {
            for (int i = 0; i < 3; ++i) c->getNode()->setComponentProperty(c->getType()->className, property, &value);
        });
    };
    const Use requestTwice = [](Component* c) {
        static_cast<Pathfinder*>(c)->requestPath();
        static_cast<Pathfinder*>(c)->requestPath();
    };
    struct Row {
        const char* xml;
        const char* property;
        Use use;
        bool reported;
    };
    const f32 nan = std::nanf("");
    const f32 inf = std::numeric_limits<f32>::infinity();
    const Row rows[] = {
        // A plain live field once: each write now goes through the check.
        {"<CollisionGridUpdate/>", "updateDistance", write("updateDistance", nan), true},
        {"<CollisionGridUpdate/>", "updateDistance", write("updateDistance", -1.0f), true},
        {"<CollisionGridUpdate/>", "updateDistance", write("updateDistance", inf), true},
        {"<CollisionGridUpdate/>", "updateDistance", write("updateDistance", 2.5f), false},
        // Every request of a finder without a searcher ends alike.
        {"<Pathfinder collisionGrid=\"nowhere\"/>", "collisionGrid", requestTwice, true},
        {"<Pathfinder/>", "collisionGrid", requestTwice, true},
        // A terrain tied to a grid that is not there is marked by none.
        {"<Terrain collisionGrid=\"nowhere\"/>", "collisionGrid", none, true},
        {"<Terrain/>", "collisionGrid", none, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        TiXmlDocument document;
        document.Parse(row.xml);
        const TiXmlElement* element = document.RootElement();
        ASSERT_NE(nullptr, element);
        Node* node = make(("user" + std::to_string(n++)).c_str());
        Component* component = node->addComponentByName(Symbol(element->Value()), nullptr);
        ASSERT_NE(nullptr, component);
        const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] {
            component->loadDef(element);
            startScene(node);
            row.use(component);
            component->loadDef(element);
            row.use(component);
        });
        const char* type = row.reported ? element->Value() : "";
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, type, node->fullName().c_str(), row.property));
    }
}

// The live value of a CollisionGridUpdate written while playing: a usable
// one is taken, one below 0 is taken as 0, one that is no finite number
// leaves the distance in force.
TEST_F(LevelValueRefusalsTest, AnUpdateDistanceWrittenWhilePlayingKeepsAUsableValue) {
    Node* node = make("mover");
    Component* component = node->addComponentByName(Symbol("CollisionGridUpdate"), nullptr);
    ASSERT_NE(nullptr, component);
    startScene(node);
    const auto writeAndRead = [&](f32 value) {
        node->setComponentProperty("CollisionGridUpdate", "updateDistance", &value);
        f32 read = -2.0f;
        EXPECT_TRUE(node->getComponentProperty("CollisionGridUpdate", "updateDistance", &read));
        return read;
    };
    KestraneTest::errorLinesOf([&] {
        EXPECT_EQ(4.0f, writeAndRead(4.0f));
        EXPECT_EQ(4.0f, writeAndRead(std::nanf("")));
        EXPECT_EQ(4.0f, writeAndRead(std::numeric_limits<f32>::infinity()));
        EXPECT_EQ(0.0f, writeAndRead(-1.0f));
        EXPECT_EQ(3.0f, writeAndRead(3.0f));
    });
}

// The tempo of the music clock, set by the settings or a level's link: a
// value that is no tempo leaves the clock's, and one that is no finite
// number the saved one too, in one line a level.
TEST_F(LevelValueRefusalsTest, ABpmThatIsNoTempoLeavesTheClockAndTheSettingsAsTheyWere) {
    MusicManager& music = MusicManager::instance();
    const f32 before = music.bpm();
    const f32 savedBefore = music.savedBpm();
    const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] {
        for (f32 bad : {std::nanf(""), std::numeric_limits<f32>::infinity(), -std::numeric_limits<f32>::infinity()})
            music.setSavedBpm(bad);
        for (f32 bad : {std::nanf(""), std::numeric_limits<f32>::infinity(), 0.5f}) music.setBpm(bad);
    });
    EXPECT_EQ(before, music.bpm());
    EXPECT_EQ(savedBefore, music.savedBpm());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("MusicManager: bpm nan ")) << lines[0];
    EventManager::instance().clear();
    const std::vector<std::string> next =
        KestraneTest::errorLinesOf([&] { music.setBpm(std::numeric_limits<f32>::infinity()); });
    EXPECT_EQ(1u, next.size()) << "said again in the next level";
    music.setBpm(before);
}

} // namespace
