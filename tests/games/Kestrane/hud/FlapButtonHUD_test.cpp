// The flap prompt stepped by the engine's own frame loop on a fake clock:
// the blink cycle's timing, the count on slot 0's "flapStarted" (also for
// a prompt that is active from its creation on), the end of the prompt and
// its restart after a deactivation.
#include <gtest/gtest.h>

#include <vector>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/GameState.h"
#include "Kestrane/hud/FlapButtonHUD.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/Node.h"

namespace KestraneTest {
namespace {

using namespace TUL;
namespace Game = TulvarGames;
using Prompt = Game::FlapButtonHUD;

class FlapButtonHUDTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Game::initGameState();
    }
    void TearDown() override {
        Node::destroyAll();
        Game::releaseGameState();
        Game::resetPlayers();
        CollisionWorldFixture::TearDown();
    }
    // The player's character in slot 0.
    void makePlayer() {
        player = Node::create("thePlayer", Symbol());
        Game::registerPlayer(attach<Game::PlayableCharacter>(player, Game::PlayableCharacter::Def()));
    }
    Prompt* makePrompt(const Prompt::Def& def = Prompt::Def(), bool withSprite = true) {
        Node* node = Node::create("flapPrompt", Symbol());
        if (withSprite) sprite = attach<SpriteRenderer>(node, SpriteRenderer::Def());
        return attach<Prompt>(node, def);
    }
    void flap() { EventManager::instance().send(player, "flapStarted", nullptr); }
    // Frames of 1/180 s (one fixed step each) until the prompt is in the
    // phase; the time it took.
    f64 timeUntilPhase(const Prompt* prompt, u32 phase) {
        f64 spent = 0.0;
        while (prompt->phase() != phase && spent < 5.0) {
            step();
            spent += 1.0 / 180.0;
        }
        return spent;
    }

    Node* player = nullptr;
    SpriteRenderer* sprite = nullptr;
};

TEST_F(FlapButtonHUDTest, DefaultCycleFadesInStaysFadesOutAndPauses) {
    makePlayer();
    Prompt* prompt = makePrompt();
    step();
    // Allow one step of slack on each strict comparison.
    const f64 slack = 2.0 / 180.0;
    const f64 fadeIn = timeUntilPhase(prompt, 1);
    EXPECT_NEAR(fadeIn, 0.1, slack);
    EXPECT_FLOAT_EQ(sprite->alpha(), 1.0f);
    const f64 stay = timeUntilPhase(prompt, 2);
    EXPECT_NEAR(stay, 0.3 + 0.5 * slack, slack);
    EXPECT_FLOAT_EQ(sprite->alpha(), 1.0f);
    const f64 fadeOut = timeUntilPhase(prompt, 3);
    EXPECT_NEAR(fadeOut, 0.1, slack);
    EXPECT_LT(sprite->alpha(), 1e-6f);
    const f64 pause = timeUntilPhase(prompt, 0);
    EXPECT_NEAR(pause, 0.2 + 0.5 * slack, slack);
}

TEST_F(FlapButtonHUDTest, PromptActiveFromCreationCountsAndEndsAfterTheTenthFlap) {
    makePlayer();
    Prompt* prompt = makePrompt();
    timeUntilPhase(prompt, 1);  // visible now
    for (int i = 0; i < 9; ++i) flap();
    step();
    EXPECT_FALSE(prompt->done());
    EXPECT_FLOAT_EQ(sprite->alpha(), 1.0f);
    flap();
    EXPECT_EQ(10u, prompt->flapCount());
    step();
    EXPECT_FLOAT_EQ(sprite->alpha(), 0.0f);
    run(2.0);
    EXPECT_FLOAT_EQ(sprite->alpha(), 0.0f);
}

TEST_F(FlapButtonHUDTest, NoFlapsNeededEndsAtTheFirstFlap) {
    makePlayer();
    Prompt::Def def;
    def.playerFlapsNeeded = 0;
    Prompt* prompt = makePrompt(def);
    run(0.2);
    EXPECT_FALSE(prompt->done());
    flap();
    EXPECT_TRUE(prompt->done());
}

TEST_F(FlapButtonHUDTest, WithoutFadesTheSpriteSwitches) {
    makePlayer();
    Prompt::Def def;
    def.fadeDuration = 0.0f;
    Prompt* prompt = makePrompt(def);
    std::vector<f32> seen;
    for (int i = 0; i < 180; ++i) {
        step();
        if (seen.empty() || seen.back() != sprite->alpha()) seen.push_back(sprite->alpha());
    }
    (void)prompt;
    for (f32 alpha : seen) EXPECT_TRUE(alpha == 0.0f || alpha == 1.0f) << alpha;
    EXPECT_GE(seen.size(), 3u);
}

TEST_F(FlapButtonHUDTest, ReactivatedPromptRestartsAtAlphaZeroAndKeepsItsCount) {
    makePlayer();
    Prompt* prompt = makePrompt();
    timeUntilPhase(prompt, 1);
    for (int i = 0; i < 4; ++i) flap();
    prompt->setActive(false);
    flap();  // not counted while inactive
    run(0.5);
    prompt->setActive(true);
    EXPECT_FLOAT_EQ(sprite->alpha(), 0.0f);
    EXPECT_EQ(0u, prompt->phase());
    EXPECT_EQ(4u, prompt->flapCount());
    for (int i = 0; i < 6; ++i) flap();
    EXPECT_TRUE(prompt->done());
}

TEST_F(FlapButtonHUDTest, WithoutACharacterItBlinksWithoutCountingAndWithoutASpriteItIsInert) {
    Prompt* prompt = makePrompt();
    run(1.0);
    makePlayer();
    flap();
    EXPECT_EQ(0u, prompt->flapCount());
    Prompt* bare = makePrompt(Prompt::Def(), false);
    run(1.0);
    EXPECT_EQ(0u, bare->phase());
}

} // namespace
} // namespace KestraneTest
