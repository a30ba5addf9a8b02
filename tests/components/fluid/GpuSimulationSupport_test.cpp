// Where the two GPU simulations put themselves: onto the node "forceGrid",
// taking its size, and nowhere without one.
#include <gtest/gtest.h>
#include "components/fluid/GpuFluidSimulation.h"
#include "components/particlesystems/GpuEffectTestSupport.h"
#include "components/particlesystems/GpuWindStreamsSimulation.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

class GpuSimulationPlacementTest : public GpuEffectFixture {
protected:
    // A simulation of each kind on a node of its own at (100, 50), through
    // its stages as a level loads it.
    std::vector<RenderBase2D*> simulations() {
        Node* fluidNode = make("placedFluid");
        Node* streamsNode = make("placedStreams");
        fluidNode->setPosition(V2f(100.0f, 50.0f));
        streamsNode->setPosition(V2f(100.0f, 50.0f));
        GpuFluidSimulation::Def fluid;
        fluid.solverFboDim = V2i(4, 4);
        GpuWindStreamsSimulation::Def streams;
        streams.fboDimension = V2i(2, 2);
        std::vector<RenderBase2D*> out = {load<GpuFluidSimulation>(fluidNode, fluid),
                                          load<GpuWindStreamsSimulation>(streamsNode, streams)};
        for (RenderBase2D* sim : out)
            if (sim)
                start(sim);
        return out;
    }
};

TEST_F(GpuSimulationPlacementTest, BothSimulationsSitOnTheGridNodeWithItsSize) {
    forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(2.0f, 1.0f));
    for (RenderBase2D* sim : simulations()) {
        ASSERT_NE(nullptr, sim);
        EXPECT_EQ(V2f(2.0f, 1.0f), sim->getNode()->position()) << sim->getType()->className;
        EXPECT_EQ(V2f(24.0f, 18.0f), sim->size()) << sim->getType()->className;
    }
}

TEST_F(GpuSimulationPlacementTest, WithoutAGridNodeTheSimulationsStayWhereTheyAre) {
    for (RenderBase2D* sim : simulations()) {
        ASSERT_NE(nullptr, sim);
        EXPECT_EQ(V2f(100.0f, 50.0f), sim->getNode()->position()) << sim->getType()->className;
    }
}

} // namespace
