// The look and the loss of control of a burning node: the bird and creature
// components switched off and on, the charred sprites, the fire and smoke
// particles of the direct children, and the spin of a dynamic body.
#include "FireTestSupport.h"

#include <cstdlib>

#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdFoldMovement.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/fire/BurnEffect.h"
#include "components/rendering/MovingTextureRenderer.h"
#include "support/CreatureDoubles.h"

namespace KestraneTest {
namespace {

using TulvarGames::BurnEffect;
using TulvarGames::Burnable;
using TUL::Component;
using TUL::Node;
using TUL::color4f;

// Checks channel by channel without stopping, so a failing colour reports each channel that is
// off, alpha included.
void expectColour(const color4f& expected, const color4f& actual) {
    EXPECT_FLOAT_EQ(expected.r, actual.r);
    EXPECT_FLOAT_EQ(expected.g, actual.g);
    EXPECT_FLOAT_EQ(expected.b, actual.b);
    EXPECT_FLOAT_EQ(expected.a, actual.a);
}

class BurnEffectTest : public FireFixture {
protected:
    // A node with a Burnable of endless fire and the burn effect.
    Burnable* burning(Node* node) {
        // A duration of 0 schedules no extinction task, so the fire lasts until a test calls
        // extinguish(), and no frames have to run in between.
        Burnable* fire = burnable(node, 0.0f);
        attach<BurnEffect>(node, BurnEffect::Def());
        return fire;
    }
};

TEST_F(BurnEffectTest, ABurningBirdLosesAllFourControlsAndGetsThemAllBackAfterTheFire) {
    Node* bird = object("bird", TUL::V2f(0.0f, 0.0f));
    // The order counts: index 1 is cast to BirdFoldMovement below, and back() must be the
    // component added by name, the one whose creation is checked for null.
    std::vector<Component*> controls = {
        attach<TulvarGames::BirdFlyingMovement>(bird, TulvarGames::BirdFlyingMovement::Def()),
        attach<TulvarGames::BirdFoldMovement>(bird, TulvarGames::BirdFoldMovement::Def()),
        attach<TulvarGames::CreatureBrain>(bird, TulvarGames::CreatureBrain::Def()),
        // Found by its type name, as the burn effect finds it.
        bird->addComponentByName(TUL::Symbol("BirdAnimator"), nullptr),
    };
    ASSERT_NE(nullptr, controls.back());
    // The dive takes activation only while the bird folds or is above the
    // clouds.
    static_cast<TulvarGames::BirdFoldMovement*>(controls[1])->isAboveClouds = true;
    // The start states are mixed on purpose, with the fold on and the brain off. After the fire
    // all four are expected active, so extinction switches the controls on and does not bring back
    // the state from before the ignition.
    controls[1]->setActive(true);
    controls[2]->setActive(false);
    Burnable* fire = burning(bird);

    fire->ignite(nullptr);
    for (Component* control : controls) EXPECT_FALSE(control->isActive()) << control->getType()->name.c_str();
    // The bird still burns, so this is a reignition. It must leave the controls off and not toggle
    // them.
    fire->ignite(nullptr);
    for (Component* control : controls) EXPECT_FALSE(control->isActive()) << control->getType()->name.c_str();
    fire->extinguish();
    for (Component* control : controls) EXPECT_TRUE(control->isActive()) << control->getType()->name.c_str();
}

TEST_F(BurnEffectTest, PlainSpritesOfTheSubtreeCharAndEndWhiteWhileDerivedRenderersKeepTheirColour) {
    const color4f red(1.0f, 0.0f, 0.0f, 1.0f);
    // The alpha of 0.5 shows that charring overwrites the alpha as well: the sprite goes from 0.5
    // to 1.0 and stays at 1.0 after the fire.
    const color4f blue(0.0f, 0.0f, 1.0f, 0.5f);
    Node* node = bare("crate");
    Node* lid = bare("lid", node);
    // The nail sits two levels below the burning node, and its parent holds just the derived
    // renderer. Its sprite chars only if the walk goes on through the lid.
    Node* nail = bare("nail", lid);
    TUL::SpriteRenderer* own = sprite(node, red);
    TUL::SpriteRenderer* deep = sprite(nail, blue);
    auto* moving = attach<TUL::MovingTextureRenderer>(lid, TUL::MovingTextureRenderer::Def());
    moving->setBlendColor(red);
    // Taken before the fire and compared at the end: the effect changes the blend colour but must
    // leave the saved one as it was.
    const color4f saved = own->savedBlendColor();
    Burnable* fire = burning(node);

    fire->ignite(nullptr);
    for (TUL::SpriteRenderer* plain : {own, deep}) expectColour(color4f(0.1f, 0.1f, 0.1f, 1.0f), plain->blendColor());
    expectColour(red, moving->blendColor());
    fire->extinguish();
    // Extinction writes plain white. The red and the half transparent blue from before the fire do
    // not come back.
    for (TUL::SpriteRenderer* plain : {own, deep}) expectColour(color4f(1.0f, 1.0f, 1.0f, 1.0f), plain->blendColor());
    expectColour(red, moving->blendColor());
    expectColour(saved, own->savedBlendColor());
}

TEST_F(BurnEffectTest, OnlyTheDirectEffectChildrenRunWhileTheNodeBurns) {
    Node* node = bare("torchbearer");
    TUL::ParticleSystem* flames = effect(node, "fireEffect");
    TUL::ParticleSystem* smoke = effect(node, "smokeEffect");
    Node* arm = bare("arm", node);
    // Same name as the flames but one level deeper, so a search by name through the whole subtree
    // would switch it on and fail the test.
    TUL::ParticleSystem* nested = effect(arm, "fireEffect");
    Burnable* fire = burning(node);

    fire->ignite(nullptr);
    EXPECT_TRUE(flames->enabled());
    EXPECT_TRUE(smoke->enabled());
    EXPECT_FALSE(nested->enabled());
    fire->extinguish();
    EXPECT_FALSE(flames->enabled());
    EXPECT_FALSE(smoke->enabled());
}

TEST_F(BurnEffectTest, EveryIgnitionSpinsADynamicBodyByTheDrawnImpulseAndAReignitionDoesNot) {
    Node* node = object("barrel", TUL::V2f(0.0f, 0.0f));
    b2Body* body = node->getComponent<TUL::Box2dBody>()->b2body();
    ASSERT_NE(nullptr, body);
    Burnable* fire = burning(node);
    // Put to sleep first, so that the check for an awake body proves that the impulse wakes it.
    body->SetAwake(false);

    // Seeding twice with the same value lets the test draw the number that the ignition will draw
    // next. The result is scaled to -6 to 6: a draw of 0 gives -6, one of 2147483647 gives 6. This
    // holds only while the impulse is the first draw of ignite().
    std::srand(5);
    const double r = std::rand() / 2147483647.0 * 12.0 - 6.0;
    std::srand(5);
    fire->ignite(nullptr);
    EXPECT_TRUE(body->IsAwake());
    // The body was at rest, so its angular velocity is the impulse divided by its inertia. The
    // tolerance is relative, with a small fixed part for a draw close to 0.
    const float spun = static_cast<float>(r) / body->GetInertia();
    EXPECT_NEAR(spun, body->GetAngularVelocity(), 1e-4f * std::abs(spun) + 1e-6f);

    fire->ignite(nullptr);
    EXPECT_FLOAT_EQ(spun, body->GetAngularVelocity());
}

TEST_F(BurnEffectTest, AStaticBodyGetsNoSpinButTheDrawIsStillMade) {
    Node* node = box("post", TUL::V2f(0.0f, 0.0f), TUL::V2f(0.5f, 0.5f), b2_staticBody)->getNode();
    b2Body* body = node->getComponent<TUL::Box2dBody>()->b2body();
    Burnable* fire = burning(node);
    // The second number of the seeded sequence must be the next one after the ignition, which
    // proves that ignite() drew exactly once. Skipping the draw for static bodies would shift the
    // random numbers of all that follows.
    std::srand(5);
    std::rand();
    const int second = std::rand();
    std::srand(5);
    fire->ignite(nullptr);
    EXPECT_EQ(0.0f, body->GetAngularVelocity());
    EXPECT_EQ(second, std::rand());
}

TEST_F(BurnEffectTest, ANodeWithoutEffectsOrBodyStillTakesTheLookAndAnUnpromptedExtinctionRestoresIt) {
    Node* node = bare("bare");
    TUL::SpriteRenderer* look = sprite(node, color4f(0.0f, 1.0f, 0.0f, 1.0f));
    // No Burnable is attached: the effect follows the events alone, and here both come with a null
    // payload.
    attach<BurnEffect>(node, BurnEffect::Def());
    TUL::EventManager::instance().send(node, "onIgnition", nullptr);
    expectColour(color4f(0.1f, 0.1f, 0.1f, 1.0f), look->blendColor());
    // An extinction that no Burnable sent, as a deactivated igniter sends it.
    TUL::EventManager::instance().send(node, "onExtinction", nullptr);
    expectColour(color4f(1.0f, 1.0f, 1.0f, 1.0f), look->blendColor());
}

TEST_F(BurnEffectTest, TheGroupNameIsKeptThroughTheDef) {
    Node* node = bare("owl");
    BurnEffect::Def def;
    def.groupWhileOnFire = TUL::FixedSymbol("ashes");
    auto* look = attach<BurnEffect>(node, def);
    std::unique_ptr<Component::Def> copy(look->createDef());
    EXPECT_EQ(TUL::Symbol("ashes"), static_cast<BurnEffect::Def*>(copy.get())->groupWhileOnFire);
    // The default Def still says "dead", so the name given to one component has not leaked into
    // the shared default.
    EXPECT_EQ(TUL::Symbol("dead"), static_cast<const BurnEffect::Def*>(look->defaultDef())->groupWhileOnFire);
}

} // namespace
} // namespace KestraneTest
