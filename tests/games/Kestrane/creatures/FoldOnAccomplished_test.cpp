// A brain's accomplished task folds the bird into a dive: every arrival,
// active or not, until the component is released; the real fold movement
// takes the body over.
#include "FlightTestSupport.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/FoldOnAccomplished.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Builds a bird that carries a brain and the fold component, then checks which events reach its
// node and which movement holds its body. A test calls diver() first, since that fills the brain
// and fold pointers kept in the fixture. One test sends the state events by hand and counts dives;
// the other changes the brain's state itself.
class FoldOnAccomplishedTest : public CreatureFlightFixture {
protected:
    BodyBird diver() {
        BirdBodyParts parts;
        parts.extras = [this](Node* node, std::vector<Component*>& made) {
            brain = part<CreatureBrain>(node, CreatureBrain::Def(), made);
            fold = part<FoldOnAccomplished>(node, FoldOnAccomplished::Def(), made);
        };
        return bird(parts);
    }

    CreatureBrain* brain = nullptr;
    FoldOnAccomplished* fold = nullptr;
};

TEST_F(FoldOnAccomplishedTest, EveryArrivalSendsOneDiveActiveOrNotUntilReleased) {
    BodyBird b = diver();
    std::vector<void*>& dives = listen(b.node, "enterNosedive");
    std::vector<void*>& ends = listen(b.node, "exitNosedive");
    b.send("enterAccomplished");
    b.send("enterAccomplished");
    EXPECT_EQ(dives.size(), 2u) << "also while the last dive lasts";
    b.send("exitAccomplished");
    EXPECT_EQ(ends.size(), 1u);
    // Switching the component off must not silence it: the next enter and exit still raise the
    // counts to 3 and 2.
    fold->applyActive(false);
    b.send("enterAccomplished");
    b.send("exitAccomplished");
    EXPECT_EQ(dives.size(), 3u);
    EXPECT_EQ(ends.size(), 2u);
    // After removal the same two events must leave both counts where they were.
    b.node->removeComponent(fold, true);
    b.send("enterAccomplished");
    b.send("exitAccomplished");
    EXPECT_EQ(dives.size(), 3u);
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(FoldOnAccomplishedTest, TheBrainsAccomplishmentHandsTheBodyToTheFoldMovement) {
    BodyBird b = diver();
    b.pilot->setIsFolding(true);
    // Setting the folding flag on the pilot does not start the fold; the body changes hands with
    // the brain's state.
    ASSERT_TRUE(b.flight->isActive());
    ASSERT_FALSE(b.fold->isActive());
    brain->setCurrentStateName(Symbol("accomplished"));
    EXPECT_TRUE(b.fold->isActive());
    EXPECT_FALSE(b.flight->isActive());
    brain->setCurrentStateName(Symbol("routine"));
    EXPECT_FALSE(b.fold->isActive());
    EXPECT_TRUE(b.flight->isActive());
}

} // namespace
} // namespace KestraneTest
