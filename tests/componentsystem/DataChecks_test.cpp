// Values from a level that a component can't use (not a number, below zero
// where seconds, counts or volumes are meant, past what its arithmetic
// takes): read as a level gives them, each is reported once with the
// component, the property and the node, and the component takes its
// default (or stays inert: a repeated sender's interval of 0, a chain's
// weight of 0). Usable values pass
// silently and stay as they were written.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Kestrane/gameplay/Health.h"
#include "components/animation/AnimationController.h"
#include "components/audio/SoundEventTestSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentType.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/properties/PropertyManager.h"
#include "support/UnusableValues.h"

using namespace TUL;

namespace {

class DataChecksTest : public KestraneTest::SoundEventFixture {
protected:
    // The Def property of the class or of the nearest base that has it.
    static const PropertyBase* defProperty(const Component* component, const char* property) {
        for (const ComponentType* type = component->getType(); type; type = type->parentRecord) {
            const std::string name = std::string(type->className) + "::Def";
            if (const PropertyBase* p = PropertyManager::instance().findProperty(name.c_str(), property)) return p;
        }
        return nullptr;
    }
    // The Def property's text as the component now writes it.
    static std::string inForce(const Component* component, const char* property) {
        Component::Def* def = component->createDef();
        std::string out;
        defProperty(component, property)->toText(def, out);
        delete def;
        return out;
    }
    // The text as the property writes it back once read (or the class's
    // default for no text).
    static std::string asWritten(const Component* component, const char* property, const char* text) {
        const PropertyBase* p = defProperty(component, property);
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

TEST_F(DataChecksTest, EveryUnusableValueIsReportedOnceAndTheDefaultTaken) {
    struct Row {
        const char* type;
        const char* property;
        const char* value;
        // Empty: the default; "=": the value as written; else the value kept.
        const char* kept;
    };
    const Row rows[] = {
        {"Timer", "duration", "nan", ""},
        {"Timer", "duration", "-1", ""},
        {"Timer", "duration", "inf", ""},
        {"Timer", "duration", "0", "="},
        {"Timer", "alarmWarningDuration", "-3", ""},
        {"RepeatedEventSender", "interval", "nan", "0"},
        {"RepeatedEventSender", "interval", "-0.5", "0"},
        {"RepeatedEventSender", "interval", "0", "="},
        {"RepeatedEventSender", "intervalRange", "nan", ""},
        {"RepeatedEventSender", "intervalRange", "5", ""},
        {"RepeatedEventSender", "repeatCount", "-2", ""},
        {"RepeatedEventSender", "repeatCount", "-1", "="},
        {"ParticleSystem", "emissionRate", "nan", ""},
        {"ParticleSystem", "emissionRate", "-10", ""},
        {"ParticleSystem", "emissionRate", "1e30", "="},
        {"ParticleSystem", "lifetime", "-1", ""},
        {"ParticleSystem", "lifetimeRange", "nan", ""},
        {"ParticleSystem", "duration", "nan", ""},
        {"ParticleSystem", "speed", "inf", ""},
        {"ParticleSystem", "mass", "nan", ""},
        {"MarkovChainComponent", "weights", "0.5, nan, 0.5, -1", "0.5, 0, 0.5, 0"},
        {"MarkovChainComponent", "weights", "0.5, 0, 0.5, 1", "="},
        {"MusicChunk", "volume", "nan", ""},
        {"MusicChunk", "volume", "-1", ""},
        {"MusicChunk", "volume", "1e30", ""},
        {"MusicChunk", "volume", "0", "="},
        {"SoundEvent", "volume", "nan", ""},
        {"SoundEvent", "volume", "2", ""},
        {"SoundEvent", "pan", "-5", ""},
        {"SoundEvent", "pitch", "nan", ""},
        {"SoundEvent", "pitch", "1e30", ""},
        {"SoundEvent", "minInterval", "nan", ""},
        // Any finite number is arithmetic the health's tests take, but for
        // a maximum at or below 0.
        {"Health", "healthMax", "0", ""},
        {"Health", "healthMax", "-2", ""},
        {"Health", "healthMax", "0.5", "="},
        {"Health", "healthMax", "nan", ""},
        {"Health", "healthMax", "inf", ""},
        {"Health", "health", "-1", "="},
        {"Health", "health", "nan", ""},
        {"Health", "criticalThresholdFactor", "2", "="},
        {"Health", "criticalThresholdFactor", "-inf", ""},
        {"Health", "lowThresholdFactor", "1.5", "="},
        {"Health", "lowThresholdFactor", "nan", ""},
        // Counts that size memory or a loop: "-1" is the largest count.
        {"Spawner", "amount", "-1", ""},
        {"Spawner", "amount", "4097", ""},
        {"Spawner", "amount", "4096", "="},
        {"Spawner", "poolSize", "4294967295", ""},
        {"NurbsRenderer", "lod", "-1", ""},
        {"NurbsRenderer", "lod", "64", "="},
        {"GpuParticleSystem", "instanceCount", "-1", ""},
        {"GpuParticleSystem", "instanceCount", "0", "="},
        {"GpuWindStreamsConfigurator", "controlPointCount", "4000000000", ""},
        {"GpuWindStreamsConfigurator", "streamWidth", "nan", ""},
        {"GpuLightningPath", "subdivisions", "2147483647", ""},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.property + "=\"" + row.value + "\"");
        Node* node = make(("holder" + std::to_string(n++)).c_str());
        Component* component = node->addComponentByName(Symbol(row.type), nullptr);
        ASSERT_NE(nullptr, component);
        TiXmlElement element(row.type);
        element.SetAttribute(row.property, row.value);
        const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] { component->loadDef(&element); });
        const bool usable = std::string(row.kept) == "=";
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, usable ? "" : row.type, node->fullName().c_str(), row.property));
        ASSERT_NE(nullptr, defProperty(component, row.property));
        EXPECT_EQ(asWritten(component, row.property, usable ? row.value : row.kept), inForce(component, row.property));
    }
}

// Values taken from a level and refused later, where they are used (a
// flip, an outline, a channel's pitch, a search step): the level hears of
// each once, however often the use comes again or the Def is read again.
TEST_F(DataChecksTest, AValueRefusedWhereItIsUsedIsSaidOnce) {
    using Use = std::function<void(Component*)>;
    const Use none = [](Component*) {};
    const Use flip = [](Component* c) { static_cast<AnimationController*>(c)->flip(); };
    struct Row {
        // The definition as a level writes it, and the property it names.
        const char* xml;
        const char* property;
        // A component the refused one works on, added before it.
        const char* companion;
        Use use;
        bool reported;
    };
    const Row rows[] = {
        // An ellipse takes at most 64 points.
        {"<Shaper shape=\"Circle\" detail=\"100\"/>", "detail", "Path", none, true},
        {"<Shaper shape=\"Circle\" detail=\"64\"/>", "detail", "Path", none, false},
        // A flip that can't advance is done at once.
        {"<AnimationController flipSpeed=\"0\"/>", "flipSpeed", nullptr, flip, true},
        {"<AnimationController flipSpeed=\"nan\"/>", "flipSpeed", nullptr, flip, true},
        {"<AnimationController flipSpeed=\"-10\"/>", "flipSpeed", nullptr, flip, true},
        {"<AnimationController flipSpeed=\"10\"/>", "flipSpeed", nullptr, flip, false},
        // One fixed step expands at most 10000 cells; no limit is the default.
        {"<AStar iterationsPerTick=\"50000\"/>", "iterationsPerTick", nullptr, none, true},
        {"<AStar iterationsPerTick=\"10000\"/>", "iterationsPerTick", nullptr, none, false},
        {"<AStar iterationsPerTick=\"0\"/>", "iterationsPerTick", nullptr, none, false},
        {"<AStar iterationsPerTick=\"4294967295\"/>", "iterationsPerTick", nullptr, none, false},
        // A channel plays only at a pitch above 0 and a volume that is a number.
        {"<SoundEvent pitch=\"0\"/>", "pitch", nullptr, none, true},
        {"<SoundEvent/>", "pitch", nullptr, [](Component* c) { static_cast<SoundEvent*>(c)->setPitch(-1.0f); }, true},
        {"<SoundEvent/>", "volume", nullptr,
         [](Component* c) { static_cast<SoundEvent*>(c)->setVolume(std::nanf("")); }, true},
        {"<SoundEvent pitch=\"0.5\" volume=\"0\"/>", "pitch", nullptr, none, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        TiXmlDocument document;
        document.Parse(row.xml);
        const TiXmlElement* element = document.RootElement();
        ASSERT_NE(nullptr, element);
        Node* node = make(("user" + std::to_string(n++)).c_str());
        if (row.companion) {
            ASSERT_NE(nullptr, node->addComponentByName(Symbol(row.companion), nullptr));
        }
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

// Once a level: the next level (whose events start afresh) hears of the
// same component's value again, and of each of its values apart.
TEST(DataChecks, ARefusalSaidOnceALevelIsSaidAgainInTheNext) {
    EventManager::instance().clear();
    const auto refuse = [](const char* property) {
        DataChecks::reportOnce(nullptr, property, "-1", "is below 0", "it takes 0");
    };
    const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] {
        refuse("interval");
        refuse("interval");
        refuse("speed");
        EventManager::instance().clear();
        refuse("interval");
    });
    EXPECT_EQ((std::vector<std::string>{
                  "component on node '': interval -1 is below 0; it takes 0",
                  "component on node '': speed -1 is below 0; it takes 0",
                  "component on node '': interval -1 is below 0; it takes 0",
              }),
              lines);
    EventManager::instance().clear();
}

TEST(DataChecks, TheLineNamesTheComponentThePropertyTheNodeAndWhatItTakes) {
    const std::vector<std::string> lines = KestraneTest::errorLinesOf([] {
        EXPECT_EQ(2.0f, DataChecks::atLeast(nullptr, "interval", -1.5f, 0.0f, 2.0f));
        EXPECT_EQ(3, DataChecks::count(nullptr, "count", 70000, 0, 65535, 3));
        EXPECT_EQ(V2i(8, 8), DataChecks::sides(nullptr, "size", V2i(100000, 1), 512, V2i(8, 8)));
        EXPECT_EQ(1.5f, DataChecks::finite(nullptr, "speed", 1.5f, 0.0f));
    });
    EXPECT_EQ((std::vector<std::string>{
                  "component on node '': interval -1.5 is below 0; it takes 2",
                  "component on node '': count 70000 is above 65535; it takes 3",
                  "component on node '': size 100000 1 has a side outside 0 to 512; it takes 8 8",
              }),
              lines);
}

} // namespace
