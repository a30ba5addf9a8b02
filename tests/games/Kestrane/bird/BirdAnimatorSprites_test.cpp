// The bird animator's sprite variants on real textures: "iceify" and
// "goldify" put a prefix before every body texture's name and take the
// previous one off first, names of any length.
#include <string>
#include "../../../components/rendering/RenderTestSupport.h"
#include "Kestrane/bird/BirdAnimator.h"

namespace KestraneTest {
namespace {

using TulvarGames::BirdAnimator;

class BirdAnimatorSpritesTest : public RenderFixture {
protected:
    // A bird whose body sprite and front wing sprite show the textures.
    void makeBird(const std::string& body, const std::string& wing) {
        bird = make("spriteBird");
        TUL::SpriteRenderer::Def def;
        def.texture = TUL::Symbol(body.c_str());
        bodySprite = load<TUL::SpriteRenderer>(make("renderer", bird), def);
        def.texture = TUL::Symbol(wing.c_str());
        wingSprite = load<TUL::SpriteRenderer>(make("wingFront", bird), def);
        // Not one of the body's nodes: left alone.
        def.texture = TUL::Symbol(body.c_str());
        otherSprite = load<TUL::SpriteRenderer>(make("shadow", bird), def);
        animator = load<BirdAnimator>(bird, BirdAnimator::Def());
        for (TUL::Component* c : {static_cast<TUL::Component*>(bodySprite), static_cast<TUL::Component*>(wingSprite),
                                  static_cast<TUL::Component*>(otherSprite), static_cast<TUL::Component*>(animator)})
            start(c);
    }
    std::string textureOf(const TUL::SpriteRenderer* sprite) const { return sprite->texture().c_str(); }

    TUL::Node* bird = nullptr;
    TUL::SpriteRenderer* bodySprite = nullptr;
    TUL::SpriteRenderer* wingSprite = nullptr;
    TUL::SpriteRenderer* otherSprite = nullptr;
    BirdAnimator* animator = nullptr;
};

TEST_F(BirdAnimatorSpritesTest, GoldAfterIceStripsTheIceAndTwiceIsOnce) {
    for (const char* name : {"hoopoeBody", "hoopoeWing", "icehoopoeBody", "icehoopoeWing", "goldhoopoeBody",
                             "goldhoopoeWing"})
        texture(name, 16, 16, 1);
    makeBird("hoopoeBody", "hoopoeWing");
    ASSERT_TRUE(bird->callComponentCallback("BirdAnimator", "iceify"));
    EXPECT_EQ(textureOf(bodySprite), "icehoopoeBody");
    EXPECT_EQ(textureOf(wingSprite), "icehoopoeWing");
    EXPECT_EQ(textureOf(otherSprite), "hoopoeBody");
    animator->goldify();
    EXPECT_EQ(textureOf(bodySprite), "goldhoopoeBody");
    EXPECT_EQ(textureOf(wingSprite), "goldhoopoeWing");
    animator->goldify();
    EXPECT_EQ(textureOf(bodySprite), "goldhoopoeBody");
    EXPECT_EQ(animator->spritePrefix(), "gold");
    animator->clearSpritePrefix();
    EXPECT_EQ(textureOf(bodySprite), "hoopoeBody");
    EXPECT_EQ(animator->spritePrefix(), "");
}

TEST_F(BirdAnimatorSpritesTest, ALongTextureNameKeepsEveryCharacter) {
    // Longer than any fixed buffer the names once went through.
    const std::string plain(100, 't');
    texture(plain.c_str(), 16, 16, 1);
    texture(("gold" + plain).c_str(), 16, 16, 1);
    makeBird(plain, plain);
    animator->goldify();
    EXPECT_EQ(textureOf(bodySprite), "gold" + plain);
    animator->clearSpritePrefix();
    EXPECT_EQ(textureOf(bodySprite), plain);
}

} // namespace
} // namespace KestraneTest
