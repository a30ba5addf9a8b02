// The HUD of the demo levels as the player sees it, loaded from the game's
// own data/ (copied into the test's working folder) through the game's
// level states and stepped by the engine's frame loop: the health bar
// follows the bird's health down and up, the flap prompt's box and text
// blink together and go once the player has flapped as often as the prompt
// asks, and what the prompt and the controls page say names keys that do
// what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Kestrane/GameState.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/hud/FlapButtonHUD.h"
#include "components/rendering/RenderBase2D.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/List.h"
#include "components/ui/LocalizedLabel.h"
#include "core/Node.h"
#include "data/DemoLevelFixture.h"

namespace {

using TUL::Node;
using TUL::Symbol;
namespace Game = TulvarGames;

using KestraneTest::componentOf;

class DemoHudTest : public KestraneTest::DemoLevelFixture {};

// The bar's two fills stand at the health's share once their animations
// are over: a hurt drops them, a heal raises them again.
TEST_F(DemoHudTest, TheHealthBarFollowsTheBirdsHealthDownAndUp) {
    auto* health = componentOf<Game::Health>(player());
    Node* front = node("modeHUD.HUD.healthBar.foreground");
    Node* middle = node("modeHUD.HUD.healthBar.middleground");
    ASSERT_TRUE(health && front && middle);
    run(1.5);
    EXPECT_NEAR(1.0f, front->scale().x, 1e-3f);
    EXPECT_NEAR(1.0f, middle->scale().x, 1e-3f);

    Game::Damage hurt;
    hurt.amount = 40.0f;
    hurt.type = Game::Damage::Scratch;
    health->damage(hurt);
    const float share = health->health / health->healthMax;
    ASSERT_LT(share, 0.9f) << "the hurt took no health";
    run(1.5);
    EXPECT_NEAR(share, front->scale().x, 0.01f) << "the bar did not follow the hurt";
    EXPECT_NEAR(share, middle->scale().x, 0.01f);

    health->heal(25.0f);
    const float healed = health->health / health->healthMax;
    ASSERT_GT(healed, share);
    run(1.5);
    EXPECT_NEAR(healed, front->scale().x, 0.01f) << "the bar did not follow the heal";
    EXPECT_NEAR(healed, middle->scale().x, 0.01f);
}

// The prompt's text lies over its box, the two have one alpha on every
// frame while the prompt blinks, and both are gone for good after the
// flaps it asks for.
TEST_F(DemoHudTest, TheFlapPromptsBoxAndTextBlinkTogetherAndGoAfterTheFlapsItAsksFor) {
    Node* prompt = node("modeHUD.HUD.flapPrompt");
    auto* counter = componentOf<Game::FlapButtonHUD>(prompt);
    auto* box = prompt ? prompt->getComponent<TUL::SpriteRenderer>() : nullptr;
    auto* text = componentOf<TUL::RenderBase2D>(prompt ? prompt->findChild(Symbol("text"), false) : nullptr);
    auto* pilot = componentOf<Game::Pilot>(player());
    ASSERT_TRUE(counter && box && text && pilot);
    // Within one layer, what a frame draws first goes by material: only a
    // later layer puts the text over its box.
    EXPECT_GT(static_cast<int>(text->getNode()->layer()), static_cast<int>(prompt->layer()))
        << "the text can be drawn under its box";
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        frame();
        ASSERT_NEAR(box->alpha(), text->alpha(), 1e-4f) << "frame " << i;
        lowest = std::min(lowest, box->alpha());
        highest = std::max(highest, box->alpha());
    }
    EXPECT_LT(lowest, 0.05f) << "the prompt never faded";
    EXPECT_GT(highest, 0.95f) << "the prompt never showed";

    for (unsigned flap = 0; flap < counter->playerFlapsNeeded; ++flap) {
        pilot->setFlapping(true);
        run(0.1);
        pilot->setFlapping(false);
        run(0.1);
    }
    EXPECT_TRUE(counter->done()) << counter->flapCount() << " flaps counted of " << counter->playerFlapsNeeded;
    for (int i = 0; i < 120; ++i) {
        frame();
        ASSERT_EQ(0.0f, box->alpha()) << "frame " << i;
        ASSERT_EQ(0.0f, text->alpha()) << "frame " << i;
    }
}

// A standing bird lifts off only on a flap with a direction: the prompt
// says so, and the controls page shows a key for each of its rows, each a
// key that the player's input gives to an action the bird has (nothing
// dashes on a key).
TEST_F(DemoHudTest, ThePromptAndTheControlsPageNameKeysThatDoWhatTheySay) {
    auto* prompt = componentOf<TUL::LocalizedLabel>(node("modeHUD.HUD.flapPrompt.text"));
    ASSERT_NE(nullptr, prompt);
    const std::string said = prompt->text();
    // The words of the prompt, in lower case: "UP + SPACE: FLAP" names both
    // keys, where a word such as "upward" names neither.
    std::set<std::string> words;
    std::string word;
    for (const char c : said + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    EXPECT_TRUE(words.count("up")) << "\"" << said << "\" does not say that the flap needs Up";
    EXPECT_TRUE(words.count("space")) << said;

    Node* page = node("controlsMenu");
    Node* keys = page ? page->findChild(Symbol("key_buttons"), false) : nullptr;
    ASSERT_NE(nullptr, keys);
    // The actions the player's input steers the bird with.
    const std::set<std::string> steering = {"flap", "fold", "grab", "up", "down", "left", "right"};
    std::set<std::string> shown;
    for (Node* row : keys->children()) {
        const std::string name = row->name().c_str();
        ASSERT_EQ(0u, name.rfind("key_", 0)) << name;
        const std::string action = name.substr(4);
        EXPECT_TRUE(steering.count(action)) << "the controls page shows the key of \"" << action
                                            << "\", which the bird has no use for";
        shown.insert(action);
        // Each row has its caption beside it.
        EXPECT_NE(nullptr, page->findChild(Symbol(("caption_" + action).c_str()), false)) << action;
    }
    EXPECT_EQ(steering, shown);
    for (Node* row : page->children()) {
        const std::string name = row->name().c_str();
        if (name.rfind("caption_", 0) == 0) {
            EXPECT_TRUE(steering.count(name.substr(8))) << "a caption without its key: " << name;
        }
    }
}

// Space is the flap key: no menu list of the game takes it as a choice, so
// flaps still tapped as the end board or a menu comes up choose nothing.
TEST_F(DemoHudTest, NoMenuListTakesTheFlapKey) {
    int lists = 0;
    std::vector<Node*> open(Node::rootNodes().begin(), Node::rootNodes().end());
    while (!open.empty()) {
        Node* at = open.back();
        open.pop_back();
        for (Node* child : at->children()) open.push_back(child);
        auto* list = static_cast<TUL::List*>(
            at->findComponent(static_cast<TUL::u16>(TUL::List::s_componentType.id), true, Symbol(), false, false));
        if (!list) continue;
        ++lists;
        EXPECT_FALSE(list->spaceSelects) << at->name().c_str() << " takes Space as a choice";
    }
    EXPECT_GT(lists, 0) << "no menu list was loaded";
}

} // namespace
