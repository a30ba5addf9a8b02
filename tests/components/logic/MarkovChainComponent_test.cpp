// The Markov chain component: its weights as a padded matrix, the draws of
// "nextIndex" and the state that "currentIndex" shows.
#include <gtest/gtest.h>
#include <cstdlib>
#include <sstream>
#include <tinyxml.h>
#include <string>
#include <vector>
#include "../motion/MotionTestSupport.h"
#include "components/logic/MarkovChainComponent.h"
#include "core/properties/Property.h"

namespace KestraneTest {

// Drives a Markov chain component on a fixture node and compares the states it passes through with
// lists written by hand. Tests build the component from a list of weights, step it by invoking its
// property, and read the weights back from the live value, the definition or the saved XML. The
// rows visited in the walk table have at most one positive weight, so the expected states don't
// hang on the random draw. Later tests swap the weights of a live component and reuse its pool
// slot, where the current state must fit the new matrix or return to 0.
class MarkovChainComponentTest : public MotionFixture {
protected:
    void SetUp() override {
        MotionFixture::SetUp();
        // std::rand is shared by the whole process, so a fixed seed makes draws taken from it the
        // same whether one test runs or all of them.
        std::srand(20261219u);
    }
    static MarkovChainComponent* chain(const f32Array& weights) {
        MarkovChainComponent::Def def;
        def.weights = weights;
        return load<MarkovChainComponent>(make("chain"), def);
    }
    // The states after each of `steps` calls of "nextIndex", read through
    // "currentIndex".
    static std::vector<u32> walk(MarkovChainComponent* c, int steps) {
        PropertyBase* next = c->findProperty("nextIndex");
        PropertyBase* current = c->findProperty("currentIndex");
        std::vector<u32> states;
        // The state before the first call isn't recorded: entry 0 is the state after one draw.
        for (int i = 0; i < steps; ++i) {
            next->invoke(c);
            // 99 is no state of these small chains, so a get that wrote nothing would show up as a
            // mismatch.
            u32 state = 99;
            current->get(c, &state);
            states.push_back(state);
        }
        return states;
    }
    static f32Array readWeights(MarkovChainComponent* c) {
        f32Array out;
        c->findProperty("weights")->get(c, &out);
        return out;
    }
};

TEST_F(MarkovChainComponentTest, ChainsWalkTheirRows) {
    struct Case {
        const char* what;
        f32Array weights;
        std::vector<u32> states;
    } cases[] = {
        {"the default", {1.0f}, {0, 0, 0, 0, 0, 0}},
        {"alternating", {0.0f, 1.0f, 1.0f, 0.0f}, {1, 0, 1, 0, 1, 0}},
        {"into a row of zeros", {0.0f, 0.0f, 1.0f, 1.0f, 1.0f}, {2, 2, 2, 2, 2, 2}},
        {"a row [0, 0, 5]", {0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 5.0f}, {2, 2, 2, 2, 2, 2}},
        {"a row [1, 0, 0]", {1.0f, 0.0f, 0.0f}, {0, 0, 0, 0, 0, 0}},
        {"empty", {}, {0, 0, 0, 0, 0, 0}},
    };
    // In the zero row case the weights 0, 0, 1, 1, 1 form the rows [0, 0, 1], [1, 1, 0] and [0, 0,
    // 0]. The first draw goes from 0 to 2, and the empty row then keeps the chain at 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.states, walk(chain(c.weights), 6));
    }
}

TEST_F(MarkovChainComponentTest, TheDefaultDefinitionHoldsOneWeight) {
    MarkovChainComponent* c = addTo<MarkovChainComponent>(make("plain"));
    const auto* defaults = static_cast<const MarkovChainComponent::Def*>(c->defaultDef());
    EXPECT_EQ(defaults->weights, f32Array{1.0f});
    c->readDef(defaults, true);
    EXPECT_EQ(1u, c->chain().stateCount());
    PropertyBase* current = c->findProperty("currentIndex");
    EXPECT_TRUE(current->readOnly);
    EXPECT_FALSE(current->serialisable);
}

TEST_F(MarkovChainComponentTest, FiveWeightsReadBackAsThePaddedNineInTheLiveValueAndTheDefinition) {
    MarkovChainComponent* c = chain({1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    EXPECT_EQ(3u, c->chain().stateCount());
    const f32Array padded{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(padded, readWeights(c));
    // The definition from createDef is a heap object owned by the caller, which is why it is
    // deleted below.
    Component::Def* written = c->createDef();
    EXPECT_EQ(padded, static_cast<MarkovChainComponent::Def*>(written)->weights);
    delete written;
}

TEST_F(MarkovChainComponentTest, ALevelElementsWeightsAreSavedAsThePaddedMatrix) {
    TiXmlDocument document;
    document.Parse("<MarkovChainComponent weights=\"0, 0, 1, 1, 1\" />");
    ASSERT_FALSE(document.Error());
    MarkovChainComponent* c = addTo<MarkovChainComponent>(make("loaded"));
    c->loadDef(document.RootElement());
    EXPECT_EQ(walk(c, 2), (std::vector<u32>{2, 2}));
    Component::Def* written = c->createDef();
    TiXmlElement saved("MarkovChainComponent");
    c->writeDefXml(written, &saved);
    delete written;
    const char* text = saved.Attribute("weights");
    ASSERT_NE(nullptr, text);
    std::istringstream in(text);
    std::vector<f32> values;
    // Reads up to each comma until the stream runs out; std::stof skips leading blanks, so "0,1"
    // and "0, 1" give the same numbers.
    for (std::string piece; std::getline(in, piece, ',');) values.push_back(std::stof(piece));
    EXPECT_EQ(values, (std::vector<f32>{0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f})) << text;
}

TEST_F(MarkovChainComponentTest, NewWeightsMoveAStateOutOfRangeToZeroAndKeepOneInRange) {
    MarkovChainComponent* c = chain({0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f});
    walk(c, 1);
    ASSERT_EQ(2u, c->currentIndex());
    // Four weights make two states, 0 and 1, so the current state 2 no longer exists and becomes
    // 0. The next draw then follows row [0, 1] to state 1.
    const f32Array four{0.0f, 1.0f, 1.0f, 0.0f};
    c->findProperty("weights")->set(c, &four);
    EXPECT_EQ(0u, c->currentIndex());
    walk(c, 1);
    ASSERT_EQ(1u, c->currentIndex());
    const f32Array nine(9, 1.0f);
    c->findProperty("weights")->set(c, &nine);
    EXPECT_EQ(1u, c->currentIndex());
}

TEST_F(MarkovChainComponentTest, AReusedComponentStartsAtStateZero) {
    Node* node = make("chain");
    MarkovChainComponent::Def def;
    def.weights = {0.0f, 1.0f, 1.0f, 0.0f};
    MarkovChainComponent* first = load<MarkovChainComponent>(node, def);
    walk(first, 1);
    ASSERT_EQ(1u, first->currentIndex());
    node->removeComponent(first, true);
    MarkovChainComponent* second = load<MarkovChainComponent>(node, def);
    // Without the same address, the zero below would only describe a new object and say nothing
    // about reuse.
    ASSERT_EQ(first, second) << "the pool hands the slot out again";
    EXPECT_EQ(0u, second->currentIndex());
}

} // namespace KestraneTest
