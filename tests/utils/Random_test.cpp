#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "components/logic/Random.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/TestComponents.h"
#include "core/properties/Property.h"
#include "utils/Random.h"

using namespace TUL;

namespace {

std::vector<f32> draws(u32 seed, int count) {
    setRandomSeed(seed);
    std::vector<f32> out;
    for (int i = 0; i < count; ++i)
        out.push_back(randomRange(-10.0f, 10.0f));
    return out;
}

} // namespace

TEST(Random, SeededSequenceRepeats) {
    const std::vector<f32> first = draws(12345u, 16);
    const std::vector<f32> again = draws(12345u, 16);
    const std::vector<f32> other = draws(54321u, 16);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    for (f32 value : first) {
        EXPECT_GE(value, -10.0f);
        EXPECT_LE(value, 10.0f);
    }
}

TEST(Random, ClockSeedDiffersBetweenCalls) {
    // Two seeds taken in quick succession (the same second) must differ, or
    // every run would draw the same sequence.
    const u32 a = seedRandomFromClock();
    const u32 b = seedRandomFromClock();
    EXPECT_NE(a, b);
}

TEST(Random, DegenerateRanges) {
    setRandomSeed(7u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(randomRange(2.5f, 2.5f), 2.5f);
        EXPECT_EQ(randomFloat(0.0f), 0.0f);
        const f32 reversed = randomRange(5.0f, 2.0f);
        EXPECT_GE(reversed, 2.0f);
        EXPECT_LE(reversed, 5.0f);
        const f32 upTo = randomFloat(3.0f);
        EXPECT_GE(upTo, 0.0f);
        EXPECT_LE(upTo, 3.0f);
    }
}

TEST(Random, PickWeighted) {
    setRandomSeed(99u);
    const f32 lastOnly[] = {0.0f, 0.0f, 1.0f};
    const f32 even[] = {1.0f, 1.0f};
    const f32 firstOnly[] = {1.0f, 0.0f};
    int evenCounts[2] = {0, 0};
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(pickWeighted(lastOnly, 3, 1.0f), 2u);
        // The fallback index (the draw equal to the total) is 1 in about one
        // of 2^31 draws; not expected here.
        EXPECT_EQ(pickWeighted(firstOnly, 2, 1.0f), 0u);
        const u32 pick = pickWeighted(even, 2, 2.0f);
        ASSERT_LT(pick, 2u);
        ++evenCounts[pick];
    }
    EXPECT_GT(evenCounts[0], 800);
    EXPECT_GT(evenCounts[1], 800);

    // All weights zero: nothing exceeds the draw, so the last index.
    const f32 zeros[] = {0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(pickWeighted(zeros, 4, 0.0f), 3u);
    // No weights at all never reads outside the array.
    EXPECT_EQ(pickWeighted(nullptr, 0, 0.0f), 0u);
    EXPECT_EQ(pickWeighted(zeros, 0, 0.0f), 0u);
}

TEST(Random, MarkovChainShapes) {
    struct Case {
        std::vector<f32> weights;
        u32 states;
        std::vector<f32> matrix;
    };
    const Case cases[] = {
        {{0, 1, 1, 0}, 2, {0, 1, 1, 0}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{1, 2, 3, 4, 5}, 3, {1, 2, 3, 4, 5, 0, 0, 0, 0}},
        {{4}, 1, {4}},
    };
    for (const Case& c : cases) {
        MarkovChain chain;
        chain.setWeights(c.weights);
        EXPECT_EQ(chain.stateCount(), c.states);
        EXPECT_EQ(chain.weights(), c.matrix);
    }
    MarkovChain chain;
    chain.setWeights({1, 2, 3, 4});
    chain.setWeights({});
    EXPECT_EQ(chain.stateCount(), 0u);
    EXPECT_TRUE(chain.weights().empty());
}

TEST(Random, MarkovChainAlternates) {
    setRandomSeed(3u);
    MarkovChain chain;
    chain.setWeights({0, 1, 1, 0});
    EXPECT_EQ(chain.current(), 0u);
    u32 expected = 1;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(chain.next(), expected);
        EXPECT_EQ(chain.previous(), 1 - expected);
        expected = 1 - expected;
    }
}

TEST(Random, MarkovChainZeroRowAndStrayState) {
    setRandomSeed(5u);
    MarkovChain chain;
    // Row 0 is all zeros: the fallback takes the last state.
    chain.setWeights({0, 0, 0, 1, 0, 0, 1, 0, 0});
    EXPECT_EQ(chain.next(), 2u);
    EXPECT_EQ(chain.next(), 0u);

    // A state set beyond the matrix has no row: the chain restarts at 0
    // instead of reading past its weights.
    chain.setCurrent(7);
    EXPECT_EQ(chain.next(), 0u);
    EXPECT_EQ(chain.previous(), 7u);

    // Shrinking the chain moves states that no longer exist back to 0.
    chain.setCurrent(2);
    chain.setWeights({0, 1, 1, 0});
    EXPECT_EQ(chain.current(), 0u);

    // A chain without weights stays at 0.
    MarkovChain empty;
    EXPECT_EQ(empty.next(), 0u);
}

// ---- The Random component ----------------------------------------------------

TEST(RandomComponent, DrawsAtStageThreeWithinItsRange) {
    KestraneTest::registerTestTypes();
    TUL::Random::pool()->init(4);
    TUL::Random* component = TUL::Random::pool()->allocate(nullptr, nullptr);
    ASSERT_NE(component, nullptr);
    TUL::Random::Def def;
    def.range = V2f(2.0f, 5.0f);
    component->readDef(&def, true);
    EXPECT_EQ(component->range, V2f(2.0f, 5.0f));

    setRandomSeed(11u);
    bool sawBelowFive = false;
    for (int i = 0; i < 200; ++i) {
        component->setInitStage(3);
        const f32 value = component->randomFloat();
        EXPECT_GE(value, 2.0f);
        EXPECT_LE(value, 5.0f);
        const i32 whole = component->randomInt();
        EXPECT_TRUE(whole >= 2 && whole <= 5) << whole;
        EXPECT_EQ(whole == 5, value == 5.0f);
        sawBelowFive = sawBelowFive || whole < 5;
    }
    EXPECT_TRUE(sawBelowFive);

    // Reading draws nothing new; changing the range doesn't either.
    const f32 held = component->randomFloat();
    EXPECT_EQ(component->randomFloat(), held);
    component->range = V2f(100.0f, 200.0f);
    EXPECT_EQ(component->randomFloat(), held);
}

TEST(RandomComponent, PropertiesReadAndRedraw) {
    KestraneTest::registerTestTypes();
    TUL::Random::pool()->init(4);
    TUL::Random* component = TUL::Random::pool()->allocate(nullptr, nullptr);
    const Symbol type("Random");

    std::vector<std::string> names;
    std::vector<PropertyBase*> live;
    ComponentManager::getProperties(live, type);
    for (const PropertyBase* property : live)
        names.push_back(property->name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"range", "randomFloat", "randomInt", "randomize", "name", "active"}));

    const PropertyBase* randomFloat = component->findProperty("randomFloat");
    const PropertyBase* randomInt = component->findProperty("randomInt");
    const PropertyBase* randomize = component->findProperty("randomize");
    ASSERT_TRUE(randomFloat && randomInt && randomize);
    EXPECT_TRUE(randomFloat->readOnly);
    EXPECT_NE(randomFloat->hint.find("readonly=true"), std::string::npos);
    EXPECT_TRUE(randomize->isCallback());

    component->range = V2f(10.0f, 20.0f);
    setRandomSeed(4u);
    randomize->invoke(component);
    f32 value = 0.0f;
    i32 whole = 0;
    ASSERT_TRUE(randomFloat->getValue(component, value));
    ASSERT_TRUE(randomInt->getValue(component, whole));
    EXPECT_GE(value, 10.0f);
    EXPECT_LE(value, 20.0f);
    EXPECT_EQ(whole, static_cast<i32>(std::floor(value)));
    // The same seed draws the same value.
    setRandomSeed(4u);
    component->randomize();
    EXPECT_EQ(component->randomFloat(), value);

    // An extreme range from level data keeps the integer defined.
    component->range = V2f(3e9f, 3e9f);
    component->randomize();
    EXPECT_EQ(component->randomInt(), INT32_MAX);
}

TEST(RandomComponent, DefRoundTrip) {
    KestraneTest::registerTestTypes();
    TUL::Random::pool()->init(4);
    TUL::Random* component = TUL::Random::pool()->allocate(nullptr, nullptr);
    component->range = V2f(-1.0f, 1.0f);
    component->setName(Symbol("dice"));
    std::unique_ptr<Component::Def> created(component->createDef());
    auto* def = dynamic_cast<TUL::Random::Def*>(created.get());
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->range, V2f(-1.0f, 1.0f));
    EXPECT_EQ(def->name, Symbol("dice"));
    const auto* defaults = dynamic_cast<const TUL::Random::Def*>(component->defaultDef());
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->range, V2f(0.0f, 1.0f));

    // Written through the Def properties: only the range differs.
    def->name = Symbol();
    def->typeName = Symbol("Random");
    TiXmlElement parent("node");
    ASSERT_TRUE(def->writeXml(&parent, nullptr, false));
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    parent.Accept(&printer);
    EXPECT_EQ(std::string(printer.CStr()), "<node><Random range=\"-1.0 1.0\" /></node>");
}
