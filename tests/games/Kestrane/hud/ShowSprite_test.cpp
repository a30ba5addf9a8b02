// The HUD's sprite switch: which events show and hide the sprite, what
// activation does, a show event changed at run time, and a sprite of a
// derived renderer class.
#include <gtest/gtest.h>

#include "../../../components/ui/TextLabelTestSupport.h"
#include "Kestrane/hud/ShowSprite.h"
#include "components/rendering/GradientRenderer.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::ShowSprite;

class ShowSpriteTest : public TextLabelFixture {
protected:
    // The arrow may be of a class derived from the sprite renderer.
    template <class Arrow = SpriteRenderer>
    ShowSprite* hint(const char* show, const char* hide, const char* spriteName = "") {
        node = make("hint");
        SpriteRenderer::Def other;
        other.name = Symbol("other");
        otherSprite = load<SpriteRenderer>(node, other);
        typename Arrow::Def own;
        own.name = Symbol("arrow");
        sprite = load<Arrow>(node, own);
        ShowSprite::Def def;
        def.spriteName = Symbol(spriteName);
        def.showEventName = Symbol(show);
        def.hideEventName = Symbol(hide);
        ShowSprite* made = load<ShowSprite>(node, def);
        startTree(node);
        return made;
    }
    void send(const char* name) { EventManager::instance().send(node, name, nullptr); }

    Node* node = nullptr;
    SpriteRenderer* sprite = nullptr;
    SpriteRenderer* otherSprite = nullptr;
};

TEST_F(ShowSpriteTest, OnlyAHideEventHidesOnceAndNothingShowsAgain) {
    ShowSprite* made = hint("", "tutorialDone", "arrow");
    made->setActive(true);
    EXPECT_TRUE(sprite->visible());
    send("tutorialDone");
    EXPECT_FALSE(sprite->visible());
    send("tutorialStart");
    EXPECT_FALSE(sprite->visible());
    EXPECT_TRUE(otherSprite->visible());
}

TEST_F(ShowSpriteTest, WithAShowEventTheSpriteWaitsHiddenForIt) {
    ShowSprite* made = hint("tutorialStart", "tutorialDone", "arrow");
    made->setActive(false);
    made->setActive(true);  // activated after stage 3
    EXPECT_FALSE(sprite->visible());
    send("tutorialStart");
    EXPECT_TRUE(sprite->visible());
    send("tutorialDone");
    EXPECT_FALSE(sprite->visible());
}

TEST_F(ShowSpriteTest, ChangedShowEventReplacesTheOldOne) {
    ShowSprite* made = hint("first", "", "arrow");
    made->setActive(false);
    made->setActive(true);
    made->setShowEventName(Symbol("second"));
    send("first");
    EXPECT_FALSE(sprite->visible());
    send("second");
    EXPECT_TRUE(sprite->visible());
}

TEST_F(ShowSpriteTest, DeactivatedItHidesAndHearsNothingUntilReactivated) {
    ShowSprite* made = hint("show", "hide", "arrow");
    made->setActive(false);
    made->setActive(true);
    send("show");
    ASSERT_TRUE(sprite->visible());
    made->setActive(false);
    EXPECT_FALSE(sprite->visible());
    send("show");
    EXPECT_FALSE(sprite->visible());
    made->setActive(true);
    send("show");
    EXPECT_TRUE(sprite->visible());
}

TEST_F(ShowSpriteTest, EmptySpriteNameTakesTheFirstAndAMissingNameChangesNothing) {
    ShowSprite* made = hint("show", "hide");
    made->setActive(false);
    made->setActive(true);
    EXPECT_FALSE(otherSprite->visible());
    EXPECT_TRUE(sprite->visible());
    Node::destroyAll();
    ShowSprite* none = hint("show", "hide", "missing");
    none->setActive(false);
    none->setActive(true);
    send("hide");
    EXPECT_TRUE(sprite->visible());
    EXPECT_TRUE(otherSprite->visible());
}

TEST_F(ShowSpriteTest, TheNamedSpriteMayBeOfADerivedRendererClass) {
    // Found by name among the sprite renderers and the classes derived from
    // them, it is read back through its own class's pool, not the base's.
    ShowSprite* made = hint<GradientRenderer>("", "tutorialDone", "arrow");
    made->setActive(true);
    EXPECT_EQ(sprite, made->sprite());
    send("tutorialDone");
    EXPECT_FALSE(sprite->visible());
    EXPECT_TRUE(otherSprite->visible());
}

} // namespace
} // namespace KestraneTest
