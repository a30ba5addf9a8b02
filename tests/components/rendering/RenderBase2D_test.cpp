// The render base: camera masks, colours, materials and their private
// instances, and the per-frame refresh of the draw record.
#include <gtest/gtest.h>
#include <string>
#include "components/rendering/RenderTestSupport.h"
#include "core/properties/Property.h"
#include "resources/Material.h"
#include "utils/MathUtils.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

using RenderBase2DTest = RenderFixture;

// Reads the material field back out of the packed sort key, so that a test can compare it with a
// Material's id().index(). This checks what the draw sorts by, not the name the renderer reports.
u32 keyMaterial(const RenderBase2D& renderer) {
    return Renderer2D::keyField(renderer.drawEntry.sortKey, Renderer2D::MaterialField);
}

// Compares the six floats exactly, with no tolerance. That fits here because the record has to
// hold a copy of the node's transform or the identity, so even a rounding difference counts as a
// mismatch.
bool sameTransform(const M23f& a, const M23f& b) {
    for (int i = 0; i < 6; ++i)
        if (MathUtils::m23Data(a)[i] != MathUtils::m23Data(b)[i])
            return false;
    return true;
}

} // namespace

// The camera test stops at visibility, then at screen space and
// needsCamera, and only then asks the cameras (camera index 3 here).
TEST_F(RenderBase2DTest, CameraMaskFollowsVisibilityScreenSpaceAndViews) {
    // The two invisible rows pair visible = false with a setting that otherwise gives all ones
    // (layer 49, or needsCamera off), so a mask of 0 shows that visibility decides first. The rows
    // at 9000 do the same for the camera test: with needsCamera on, layer 21 gives 0 there, while
    // layer 49 or needsCamera off gives all ones.
    struct Case {
        const char* what;
        Layer::Value layer;
        V2f position;
        bool visible, needsCamera;
        // One bit per camera index: 1u << 3 is 8, camera 3 alone. All ones means the cameras were
        // not asked, and 0 means none shows the renderer.
        u32 mask;
    } cases[] = {
        {"invisible on a UI layer", 49, V2f(0.0f, 0.0f), false, true, 0u},
        {"invisible without needsCamera", 21, V2f(0.0f, 0.0f), false, false, 0u},
        {"needsCamera off, far outside", 21, V2f(9000.0f, 9000.0f), true, false, 0xFFFFFFFFu},
        {"outside every camera", 21, V2f(9000.0f, 9000.0f), true, true, 0u},
        {"inside the camera", 21, V2f(10.0f, -10.0f), true, true, 1u << 3},
        {"screen space, far out", 49, V2f(9000.0f, 9000.0f), true, true, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* node = make("masked", nullptr, c.layer);
        node->setPosition(c.position);
        SpriteRenderer::Def def;
        def.visible = c.visible;
        def.needsCamera = c.needsCamera;
        SpriteRenderer* sprite = load<SpriteRenderer>(node, def);
        ASSERT_NE(nullptr, sprite);
        EXPECT_EQ(c.mask, sprite->cameraMask());
        Node::destroy(node, false);
    }
    // The scaled form grows the views: a node just outside is seen in a
    // view grown to three times its size.
    Node* near = make("near");
    // x = 80 lies outside the view at its own size but inside it at three times that size. The
    // sprite stays put between the two calls, so only the scale argument can turn the mask from 0
    // into 8.
    near->setPosition(V2f(80.0f, 0.0f));
    SpriteRenderer* sprite = load<SpriteRenderer>(near, SpriteRenderer::Def());
    EXPECT_EQ(0u, sprite->cameraMask());
    EXPECT_EQ(1u << 3, sprite->cameraMask(3.0f));
}

TEST_F(RenderBase2DTest, AlphaLeavesTheSavedColourWhileWriteDefStoresTheCurrentOne) {
    SpriteRenderer* sprite = load<SpriteRenderer>(make("tinted"), SpriteRenderer::Def());
    const color4f saved(0.25f, 0.5f, 0.75f, 1.0f);
    sprite->setSavedBlendColor(saved);
    // Only the fourth component moves: the current colour becomes (0.25, 0.5, 0.75, 0.5) while the
    // saved one keeps alpha 1, so the full alpha can still be read back after a fade.
    sprite->setAlpha(0.5f);
    EXPECT_EQ(color4f(0.25f, 0.5f, 0.75f, 0.5f), sprite->blendColor());
    EXPECT_EQ(saved, sprite->savedBlendColor());
    EXPECT_EQ(sprite->blendColor(), sprite->drawEntry.colour) << "the shader gets the draw colour";
    SpriteRenderer::Def written;
    // The faded alpha 0.5 lands in the definition, and the saved alpha 1 does not.
    sprite->writeDef(&written);
    EXPECT_EQ(color4f(0.25f, 0.5f, 0.75f, 0.5f), written.blendColor);
    // The property writes both colours.
    PropertyBase* property = sprite->findProperty("blendColor");
    ASSERT_NE(nullptr, property);
    // Red differs from both colours held so far, so a setter that wrote just one of them would
    // fail one of the two checks below.
    property->fromText(sprite, "1 0 0 1");
    EXPECT_EQ(color4f(1.0f, 0.0f, 0.0f, 1.0f), sprite->savedBlendColor());
    EXPECT_EQ(color4f(1.0f, 0.0f, 0.0f, 1.0f), sprite->blendColor());
}

TEST_F(RenderBase2DTest, SeeThroughDefinitionMakesTheSubtreeBlendableAtStageTwo) {
    // Alpha 1 is the counter-case: the same steps with an opaque colour must leave both nodes
    // unblendable, so the flag depends on the alpha and not merely on reaching stage 2.
    for (f32 alpha : {0.5f, 1.0f}) {
        SCOPED_TRACE(alpha);
        Node* node = make("glass");
        Node* child = make("pane", node);
        // The component is added without a definition and then taken through readDef and
        // setInitStage by hand, so the state between those two steps can be checked.
        SpriteRenderer* sprite =
            static_cast<SpriteRenderer*>(node->addComponent(static_cast<u16>(SpriteRenderer::s_componentType.id), nullptr));
        SpriteRenderer::Def def;
        def.blendColor = color4f(1.0f, 1.0f, 1.0f, alpha);
        sprite->readDef(&def, true);
        EXPECT_FALSE(node->blendable()) << "nothing before the siblings are bound";
        // The child was attached before this step, so marking the node has to reach children that
        // are already in the tree.
        sprite->setInitStage(2);
        EXPECT_EQ(alpha < 1.0f, node->blendable());
        EXPECT_EQ(alpha < 1.0f, child->blendable());
        Node::destroy(node, false);
    }
}

TEST_F(RenderBase2DTest, MaterialsKeepTheirKeyAndDropPrivateInstances) {
    SpriteRenderer::Def def;
    def.material = Symbol("rtGlyphs");
    SpriteRenderer* sprite = load<SpriteRenderer>(make("lamp"), def);
    MaterialManager& materials = MaterialManager::instance();
    EXPECT_EQ(Symbol("rtGlyphs"), sprite->material());
    const u64 key = sprite->drawEntry.sortKey;
    // Setting the material already in use must leave the whole key as it was, not just its
    // material field.
    sprite->setMaterial(Symbol("rtGlyphs"));
    EXPECT_EQ(key, sprite->drawEntry.sortKey);
    sprite->setMaterial(Symbol());
    EXPECT_EQ(key, sprite->drawEntry.sortKey) << "the empty name changes nothing";

    Material* instance = sprite->createMaterialInstance();
    ASSERT_NE(nullptr, instance);
    // The name is copied while the instance is alive. Once setMaterial unloads the instance its
    // pointer must not be followed, and looking up the name is how the test sees that it is gone.
    const FixedSymbol instanceName = instance->name();
    EXPECT_EQ(instance, materials.find(instanceName));
    EXPECT_EQ(instance->id().index(), keyMaterial(*sprite)) << "the instance batches apart";
    EXPECT_EQ(Symbol("rtGlyphs"), sprite->material()) << "the base material's name";
    EXPECT_EQ(instance, sprite->drawMaterial());

    sprite->setMaterial(Symbol("textured"));
    EXPECT_EQ(nullptr, materials.find(instanceName)) << "the instance was unloaded";
    EXPECT_EQ(nullptr, sprite->materialInstance());
    EXPECT_EQ(materials.find(FixedSymbol("textured"))->id().index(), keyMaterial(*sprite));

    // Releasing the renderer unloads an instance too.
    Material* second = sprite->createMaterialInstance();
    ASSERT_NE(nullptr, second);
    const FixedSymbol secondName = second->name();
    // From here on neither the sprite nor its instance may be touched, so the check uses only the
    // name copied beforehand.
    sprite->getNode()->removeComponent(sprite, true);
    EXPECT_EQ(nullptr, materials.find(secondName));

    // A name the manager doesn't hold gives its default material.
    SpriteRenderer* other = load<SpriteRenderer>(make("other"), SpriteRenderer::Def());
    other->setMaterial(Symbol("rtNoSuchMaterial"));
    EXPECT_EQ(Symbol("defaultMaterial"), other->material());
    // The stride is decoded from the sort key alone, so the key as well as the name has to
    // describe the default material.
    EXPECT_EQ(3u, Renderer2D::vertexStride(other->drawEntry.sortKey));
}

// Instance names hold the whole node path: two renderers deep in a long
// tree get names (and materials) of their own even where the first 255
// characters of the names agree.
TEST_F(RenderBase2DTest, InstanceNamesOfLongNodePathsStayApart) {
    // Starting from null makes the first node a root, and each later node is a child of the one
    // before. Each name has 27 characters, so twelve of them give 324 before any separators.
    Node* node = nullptr;
    for (int depth = 0; depth < 12; ++depth)
        node = make((std::string("a_rather_long_branch_name_") + char('a' + depth)).c_str(), node);
    const std::string path = node->fullName().c_str();
    ASSERT_GT(path.size(), 300u);
    SpriteRenderer::Def def;
    def.material = Symbol("rtGlyphs");
    SpriteRenderer* first = load<SpriteRenderer>(node, def);
    // Both sprites share one node and one base material, so their instance names agree for more
    // than 300 characters and differ only in the handle index at the end. Cut at 255 characters,
    // the two names would be equal.
    SpriteRenderer* second = load<SpriteRenderer>(node, def);
    Material* a = first->createMaterialInstance();
    Material* b = second->createMaterialInstance();
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ("rtGlyphs." + path + "." + std::to_string(first->handle().index()), a->name().c_str());
    EXPECT_EQ("rtGlyphs." + path + "." + std::to_string(second->handle().index()), b->name().c_str());
    EXPECT_NE(keyMaterial(*first), keyMaterial(*second));
}

// The node pass writes layer and world transform only into the records of
// renderers whose node changed since the last pass.
TEST_F(RenderBase2DTest, RefreshWritesOnlyForRenderDirtyNodes) {
    Node* moved = make("moved");
    Node* still = make("still");
    SpriteRenderer* follows = load<SpriteRenderer>(moved, SpriteRenderer::Def());
    SpriteRenderer::Def fixedDef;
    fixedDef.useNodeTransform = false;
    // This sprite shares the moved node with the one above but ignores its transform, so a single
    // change to the node shows both behaviours.
    SpriteRenderer* fixed = load<SpriteRenderer>(moved, fixedDef);
    SpriteRenderer* resting = load<SpriteRenderer>(still, SpriteRenderer::Def());
    // Clears the marks that building the scene may have left. Otherwise the still node could be
    // rewritten in the pass under test.
    Node::processPendingChanges();
    ASSERT_FALSE(moved->changedThisFrame());
    ASSERT_FALSE(still->changedThisFrame());

    moved->setPosition(V2f(4.0f, 5.0f));
    moved->setLayer(30);
    // The still node is not marked: whatever its record holds stays.
    resting->drawEntry.transform = MathUtils::m23(3.0f, 0.0f, 0.0f, 3.0f, 7.0f, 8.0f);
    // Layer 2 and the translation (7, 8) act as markers: a pass that touched this record would
    // replace them with the node's own values.
    Renderer2D::setKeyField(resting->drawEntry.sortKey, Renderer2D::LayerField, 2);
    Node::processPendingChanges();
    EXPECT_EQ(30u, Renderer2D::keyField(follows->drawEntry.sortKey, Renderer2D::LayerField));
    EXPECT_TRUE(sameTransform(moved->worldTransform(), follows->drawEntry.transform));
    EXPECT_EQ(V2f(4.0f, 5.0f), MathUtils::m23Translation(follows->drawEntry.transform));
    // With useNodeTransform off the layer still comes from the node, while the transform is the
    // identity and not a move to (4, 5).
    EXPECT_EQ(30u, Renderer2D::keyField(fixed->drawEntry.sortKey, Renderer2D::LayerField));
    EXPECT_TRUE(sameTransform(MathUtils::m23Identity(), fixed->drawEntry.transform));
    EXPECT_EQ(V2f(7.0f, 8.0f), MathUtils::m23Translation(resting->drawEntry.transform));
    EXPECT_EQ(2u, Renderer2D::keyField(resting->drawEntry.sortKey, Renderer2D::LayerField));

    // No change since: a record written by hand stays.
    follows->drawEntry.transform = MathUtils::m23(2.0f, 0.0f, 0.0f, 2.0f, 9.0f, 9.0f);
    Node::processPendingChanges();
    EXPECT_EQ(V2f(9.0f, 9.0f), MathUtils::m23Translation(follows->drawEntry.transform));

    // Switching a renderer back on marks its node, so the record is
    // rewritten at the next pass; switching it on again changes nothing.
    follows->setActive(false);
    // Switching off leaves the node unmarked; the mark comes with the switch back on.
    EXPECT_FALSE(moved->changedThisFrame());
    follows->setActive(true);
    EXPECT_TRUE(moved->changedThisFrame());
    Node::processPendingChanges();
    // The hand-written (9, 9) has given way to the node's (4, 5), although the node itself did not
    // move.
    EXPECT_TRUE(sameTransform(moved->worldTransform(), follows->drawEntry.transform));
    follows->setActive(true);
    EXPECT_FALSE(moved->changedThisFrame());

    // Turning useNodeTransform off marks the node as well.
    follows->setUseNodeTransform(false);
    EXPECT_TRUE(moved->changedThisFrame());
    Node::processPendingChanges();
    EXPECT_TRUE(sameTransform(MathUtils::m23Identity(), follows->drawEntry.transform));
}

TEST_F(RenderBase2DTest, DefRoundTripsThroughWriteDef) {
    SpriteRenderer::Def def;
    def.size = V2f(3.0f, 2.0f);
    // A field that writeDef left out would come back with its default, so the values here differ
    // from the defaults where it matters: layerZ is 4.5 against 8, and the material is rtGlyphs
    // against defaultMaterial.
    def.layerZ = 4.5f;
    def.visible = false;
    def.material = Symbol("rtGlyphs");
    def.useNodeTransform = false;
    def.blendColor = color4f(0.5f, 0.25f, 1.0f, 1.0f);
    def.needsCamera = false;
    SpriteRenderer* sprite = load<SpriteRenderer>(make("copy"), def);
    // The caller owns the definition that createDef returns, and d below refers into it, so d is
    // valid only as long as this pointer lives. The static type is the base Def, hence the cast to
    // reach the sprite's fields.
    std::unique_ptr<Component::Def> written(sprite->createDef());
    const auto& d = *static_cast<SpriteRenderer::Def*>(written.get());
    EXPECT_EQ(def.size, d.size);
    EXPECT_EQ(def.layerZ, d.layerZ);
    EXPECT_EQ(def.visible, d.visible);
    EXPECT_EQ(def.material, d.material);
    EXPECT_EQ(def.useNodeTransform, d.useNodeTransform);
    EXPECT_EQ(def.blendColor, d.blendColor);
    EXPECT_EQ(def.needsCamera, d.needsCamera);
    // The defaults must be unaffected by what this sprite was loaded with: layerZ stays 8 here
    // although the sprite holds 4.5.
    const auto& defaults = *static_cast<const SpriteRenderer::Def*>(sprite->defaultDef());
    EXPECT_EQ(8.0f, defaults.layerZ);
    EXPECT_EQ(Symbol("defaultMaterial"), defaults.material);
}
