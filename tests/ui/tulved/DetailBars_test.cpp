// The tools' detail bars on a 1280 x 720 kit canvas: built on the window's
// detail strip, one shown per tool, their buttons and sliders acting on the
// tools and the level's renderers, paths and joints.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "EditorPanelsFixture.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/motion/Path.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Layer.h"
#include "core/SceneState.h"
#include "ui/tulved/detailbars/ColorToolController.h"
#include "ui/tulved/tools/ForceGridEditor.h"
#include "ui/tulved/detailbars/ForceGridEditorController.h"
#include "ui/tulved/detailbars/GraphicalEditorController.h"
#include "ui/tulved/color/ColorConversion.h"
#include "ui/tulved/color/ColorDisplay.h"
#include "ui/tulved/color/HSVAColorPicker.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/values/PropertyHSVAColorPanel.h"
#include "ui/tulved/tools/JointEditor.h"
#include "ui/tulved/detailbars/JointEditorController.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/tools/PathEditor.h"
#include "ui/tulved/detailbars/PathEditorController.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/CheckBox.h"
#include "ui/tulved/gwen/Controls/Label.h"

namespace {

using TUL::color4f;
using TUL::Node;
using TUL::SpriteRenderer;
using TUL::V2f;

// Swaps the window's five tool bars for fresh ones on a strip the test owns the pointer to, so a
// test can drive the real controllers through the window singleton and look at the results in the
// tools, renderers and undo stack. Button indices in the tests are positions in each controller's
// own array, so a reordered bar breaks them.
class DetailBarsTest : public TulvedPanelsTest::EditorPanelsFixture {
protected:
    // The old bars are deleted before detailStrip is changed, and the new ones are created after
    // it: the first test below checks that each bar's panel has this strip as its parent. The
    // closing frame lays the bars out, so positions can be read at once.
    void SetUp() override {
        EditorPanelsFixture::SetUp();
        strip = new Gwen::Controls::Base(canvas(), "detailStrip");
        strip->Dock(Gwen::Pos::Top);
        strip->SetHeight(24);
        // The window's bars move onto the test's strip.
        TUL::GwenManager& window = TUL::GwenManager::instance();
        window.deleteToolControls();
        window.detailStrip = strip;
        window.createGraphicalEditorControls();
        window.createForceGridEditorControls();
        window.createJointEditorControls();
        window.createPathEditorControls();
        window.createColorToolControls();
        window.showToolControls();
        kit->frame();
    }
    // The bars go before the base fixture is torn down, while the strip and canvas they hang on
    // are still there.
    void TearDown() override {
        TUL::GwenManager::instance().deleteToolControls();
        EditorPanelsFixture::TearDown();
    }

    static TUL::GwenManager& window() { return TUL::GwenManager::instance(); }
    // This and the four accessors below dereference the window's pointers unchecked, so they are
    // valid only between SetUp and TearDown. Being static, they can also be called from the
    // captureless lambdas in the hex colour test's case table.
    static Gwen::Controllers::GraphicalEditorController& selectBar() { return *window().graphicalEditorBar; }
    static Gwen::Controllers::ColorToolController& colorBar() { return *window().colorToolBar; }
    static Gwen::Controllers::PathEditorController& pathBar() { return *window().pathEditorBar; }
    static Gwen::Controllers::JointEditorController& jointBar() { return *window().jointEditorBar; }
    static Gwen::Controllers::ForceGridEditorController& forceBar() { return *window().forceGridEditorBar; }

    // A level root with `count` sprites of their own, coloured (0.25 k mod 1, 0.5, 1, 1).
    static Node* paintedNode(const char* name, int count) {
        Node* node = sizedNode(name, V2f(0, 0), V2f(4, 2), TUL::Layer::none);
        // Red cycles through 0, 0.25, 0.5 and 0.75, so neighbouring sprites can be told apart:
        // sprite 1 has red 0.25, and so has sprite 5. A count of 0 gives a node without sprites.
        for (int k = 0; k < count; ++k) addSprite(node, color4f(0.25f * static_cast<float>(k % 4), 0.5f, 1.0f, 1.0f));
        return node;
    }
    // The colour goes both into the sprite's own def and into the live sprite, as tests compare
    // the two separately. The def is allocated here and not freed here.
    static SpriteRenderer* addSprite(Node* node, const color4f& colour) {
        auto* sprite = add<SpriteRenderer>(node);
        auto* def = new SpriteRenderer::Def();
        def->blendColor = colour;
        sprite->setOwnDef(def);
        sprite->setBlendColor(colour);
        return sprite;
    }
    // Collects the node's own renderers in the order the swatches are expected to use; renderers
    // on child nodes are left out, as the 30-sprite case shows. The lookup is by the RenderBase2D
    // type and the cast is unchecked, so use it just on nodes whose renderers are sprites.
    static std::vector<SpriteRenderer*> spritesOf(Node* node) {
        std::vector<TUL::Component*> found;
        node->getComponents(found, static_cast<TUL::u16>(TUL::RenderBase2D::s_componentType.id), true, false, true);
        std::vector<SpriteRenderer*> out;
        for (TUL::Component* c : found) out.push_back(static_cast<SpriteRenderer*>(c));
        return out;
    }
    // The frame comes first so that a control just shown, moved or resized has its current place
    // before its centre is turned into canvas coordinates. The click is a real one at that point,
    // so a hidden or covered control would not get it.
    void clickOn(Gwen::Controls::Base* control) {
        kit->frame();
        const Gwen::Point at = control->LocalPosToCanvas(Gwen::Point(control->Width() / 2, control->Height() / 2));
        kit->click(at.x, at.y);
    }
    // A user's change of a slider: the value, then the box's notice.
    static void slide(Gwen::Controls::NumericSliderBox* slider, float value) {
        slider->SetValue(value);
        slider->NotifyValueChanged();
    }
    // A tolerance of 0 demands exact equality in all four channels, which is how the tests say
    // "not written at all".
    static void expectColour(const color4f& want, const color4f& got, float tolerance, const char* what) {
        EXPECT_NEAR(want.r, got.r, tolerance) << what;
        EXPECT_NEAR(want.g, got.g, tolerance) << what;
        EXPECT_NEAR(want.b, got.b, tolerance) << what;
        EXPECT_NEAR(want.a, got.a, tolerance) << what;
    }

    // A child of the canvas, so the test does not delete it.
    Gwen::Controls::Base* strip = nullptr;
};

// ---- The strip and the tool switch --------------------------------------------

TEST_F(DetailBarsTest, EachToolShowsExactlyItsBarAndEveryControlLiesInsideTheCanvas) {
    struct Case {
        TUL::u32 tool;
        Gwen::Controllers::DetailbarController* shown;
    };
    // Tools 1 and 3 share the select bar and tool 5 has none. Going through 5 before 1 also checks
    // that a bar comes back after a tool that hides them all.
    const Case cases[] = {{2, &pathBar()},  {4, &forceBar()}, {6, &jointBar()}, {7, &colorBar()},
                          {5, nullptr},     {1, &selectBar()}, {3, &selectBar()}};
    Gwen::Controllers::DetailbarController* bars[] = {&selectBar(), &colorBar(), &pathBar(), &jointBar(),
                                                      &forceBar()};
    for (const Case& c : cases) {
        editor().setTool(c.tool);
        kit->frame();
        int visible = 0;
        for (auto* bar : bars) {
            // Checked before the hidden bars are skipped, so it holds for them too.
            EXPECT_EQ(bar->panel->GetParent(), strip);
            if (bar->panel->Hidden()) continue;
            ++visible;
            EXPECT_EQ(bar, c.shown) << "tool " << c.tool;
            for (Gwen::Controls::Base* child : bar->panel->GetChildren()) {
                const Gwen::Point at = child->LocalPosToCanvas();
                EXPECT_GE(at.x, 0) << "tool " << c.tool;
                EXPECT_GE(at.y, 0) << "tool " << c.tool;
                // The right edge may touch the canvas border: a control at x 1200 that is 80 wide
                // ends at 1280 and passes, one 81 wide fails.
                EXPECT_LE(at.x + child->Width(), 1280) << "tool " << c.tool;
                EXPECT_LE(at.y + child->Height(), 720) << "tool " << c.tool;
            }
        }
        // Together with the check that a visible bar is the wanted one, this count proves that the
        // right bar is shown and no other. For tool 5 the count must be 0.
        EXPECT_EQ(visible, c.shown ? 1 : 0) << "tool " << c.tool;
    }
}

// ---- Select bar -------------------------------------------------------------------

TEST_F(DetailBarsTest, SwatchesShowTheFirstNodesOwnRenderersAndEmptyWithTheSelection) {
    // Thirty sprites are more than the 25 swatches, so the last five find no place. The child's
    // black sprite must not turn up among them.
    Node* many = paintedNode("many", 30);
    Node* child = Node::create("child", TUL::Symbol());
    many->addChild(child->handle());
    addSprite(child, color4f(0, 0, 0, 1));
    Node* two = paintedNode("two", 2);
    const std::vector<SpriteRenderer*> sprites = spritesOf(many);
    ASSERT_EQ(sprites.size(), 30u);

    selection().selectOnly(many->handle());
    for (int i = 0; i < 25; ++i) {
        EXPECT_FALSE(selectBar().swatches[i]->IsDisabled()) << i;
        EXPECT_EQ(selectBar().swatchRenderer(i), sprites[i]) << i;
    }
    // The swatch's text form is r g b a separated by spaces; sprite 1 has red 0.25 × 1.
    EXPECT_EQ(selectBar().swatches[1]->GetPropertyValue(), "0.25 0.5 1.0 1.0");

    selection().selectOnly(two->handle());
    EXPECT_EQ(selectBar().swatchRenderer(1), spritesOf(two)[1]);
    // These swatches held renderers of the first node a moment ago, so they must let go of them as
    // well as be disabled.
    for (int i = 2; i < 25; ++i) {
        EXPECT_TRUE(selectBar().swatches[i]->IsDisabled()) << i;
        EXPECT_EQ(selectBar().swatchRenderer(i), nullptr) << i;
    }

    selection().clear();
    for (int i = 0; i < 25; ++i) EXPECT_EQ(selectBar().swatchRenderer(i), nullptr) << i;
    EXPECT_TRUE(selectBar().swatches[0]->IsDisabled());
}

TEST_F(DetailBarsTest, ASwatchCommitColoursItsRendererAsOneUndoStep) {
    Node* node = paintedNode("painted", 3);
    SpriteRenderer* second = spritesOf(node)[1];
    selection().selectOnly(node->handle());
    Gwen::Controls::Property::HSVAColorPanel* swatch = selectBar().swatches[1];
    swatch->SetPropertyValue("0.5 0.75 0 0.5");
    // The commit event is fired by hand in place of the pop-up. It must reach the live sprite and
    // its own def, or the colour on screen and the stored one would part.
    swatch->onCommit.Call(swatch);
    expectColour(color4f(0.5f, 0.75f, 0.0f, 0.5f), second->blendColor(), 1e-6f, "committed");
    EXPECT_EQ(static_cast<SpriteRenderer::Def*>(second->ownDef())->blendColor, color4f(0.5f, 0.75f, 0.0f, 0.5f));
    // A single undo has to bring back sprite 1's starting colour, red 0.25.
    TUL::UndoManager::instance().undo();
    expectColour(color4f(0.25f, 0.5f, 1.0f, 1.0f), second->blendColor(), 1e-6f, "undone");

    // Nothing selected: the swatch's commit writes nothing.
    selection().clear();
    // Transparent black differs from the sprite's present colour in all four channels, so a stray
    // write would show whichever channel it touched.
    swatch->SetPropertyValue("0 0 0 0");
    swatch->onCommit.Call(swatch);
    expectColour(color4f(0.25f, 0.5f, 1.0f, 1.0f), second->blendColor(), 1e-6f, "no selection");
}

TEST_F(DetailBarsTest, ASwatchWhoseRendererDiedWritesNothing) {
    Node* node = paintedNode("doomed", 2);
    selection().selectOnly(node->handle());
    ASSERT_NE(selectBar().swatchRenderer(1), nullptr);
    // The selection keeps a node that stays; the swatch's renderer goes.
    Node* keeper = paintedNode("keeper", 0);
    // Written straight into the node list instead of through add(), the call that other tests rely
    // on to refresh the bars. The swatches are meant to be still bound to the doomed node's
    // renderers when it is destroyed.
    selection().nodes.push_back(keeper->handle());
    Node::destroy(node, false);
    // The new sprites may land in the storage just freed. A swatch that kept a bare address would
    // then find a living but wrong renderer, so the colour of the second new sprite is recorded to
    // compare against.
    Node* reuse = paintedNode("reuse", 2);
    const color4f before = spritesOf(reuse)[1]->blendColor();
    Gwen::Controls::Property::HSVAColorPanel* swatch = selectBar().swatches[1];
    swatch->SetPropertyValue("0 0 0 0");
    swatch->onCommit.Call(swatch);
    // The binding must resolve to null once its renderer is gone, instead of to whatever took its
    // place.
    EXPECT_EQ(selectBar().swatchRenderer(1), nullptr);
    expectColour(before, spritesOf(reuse)[1]->blendColor(), 0.0f, "the renderer now in the dead one's place");
}

TEST_F(DetailBarsTest, ZButtonsAndRootLayerAsTheBarSays) {
    Node* a = paintedNode("a", 1);
    Node* b = paintedNode("b", 1);
    Node* c = paintedNode("c", 1);
    std::vector<Node*>& roots = Node::rootNodes();
    // Gives the root count when the node is not a root, which fails both position checks below.
    auto rootIndex = [&](Node* n) { return std::find(roots.begin(), roots.end(), n) - roots.begin(); };

    selection().selectOnly(c->handle());
    clickOn(selectBar().buttons[5]);  // to the front of the roots
    EXPECT_EQ(rootIndex(c), 0);
    // The node is selected again before each click, so each button is tested from a known
    // selection.
    selection().selectOnly(c->handle());
    clickOn(selectBar().buttons[6]);
    EXPECT_EQ(rootIndex(c), static_cast<long>(roots.size()) - 1);

    // A child goes to the front and the back of its parent's children.
    Node* k1 = Node::create("k1", TUL::Symbol());
    Node* k2 = Node::create("k2", TUL::Symbol());
    Node* k3 = Node::create("k3", TUL::Symbol());
    for (Node* k : {k1, k2, k3}) a->addChild(k->handle());
    selection().selectOnly(k3->handle());
    clickOn(selectBar().buttons[5]);
    // From k1, k2, k3 the third child moves to the front and the others keep their order; the next
    // click puts it at the back and so restores the first order.
    EXPECT_EQ(a->children(), (std::vector<Node*>{k3, k1, k2}));
    selection().selectOnly(k3->handle());
    clickOn(selectBar().buttons[6]);
    EXPECT_EQ(a->children(), (std::vector<Node*>{k1, k2, k3}));
    // Reordering must leave the child under its parent and not lift it to the roots.
    EXPECT_EQ(k3->parent(), a);

    // Root Layer on a node three levels down: the top takes its layer, the
    // rest of the tree "none".
    Node* deep = Node::create("deep", TUL::Symbol());
    k1->addChild(deep->handle());
    Node* deeper = Node::create("deeper", TUL::Symbol());
    deep->addChild(deeper->handle());
    deeper->setLayer(TUL::Layer::Value(20));
    // The chain is a, k1, deep, deeper. ownLayer() is what a node itself holds, layer() the one in
    // effect, and the assert makes sure that 20 is in effect on the lowest node before the click.
    deeper->updateLayer(TUL::Layer::Value(20));
    ASSERT_EQ(deeper->layer(), TUL::Layer::Value(20));
    selection().selectOnly(deeper->handle());
    clickOn(selectBar().buttons[3]);
    EXPECT_EQ(a->ownLayer(), TUL::Layer::Value(20));
    // Siblings off the clicked branch are included. Each one's own layer is none while the layer
    // in effect is 20, so the value now comes down from the root.
    for (Node* n : {k1, k2, k3, deep, deeper}) {
        EXPECT_EQ(n->ownLayer(), TUL::Layer::none);
        EXPECT_EQ(n->layer(), TUL::Layer::Value(20));
    }
    (void)b;
}

// ---- Colour bar -------------------------------------------------------------------

TEST_F(DetailBarsTest, ColourShiftsFollowTheirFormulas) {
    using Ctl = Gwen::Controllers::ColorToolController;
    // One call of shiftColor: the slider's index, its value, the input colour and the expected
    // one. The tolerance is per row, since some rows test a floor of about a millionth.
    struct Case {
        int slider;
        float value;
        color4f from, want;
        float tolerance;
    };
    // Hue wraps: red at 0 shifted by -0.25 becomes 0.75, which is (0.5, 0, 1). Saturation and
    // value at -1 stop just above zero, and black is lifted to the same small value, so these rows
    // need the 1e-7 tolerance. The slider 3 rows fit a factor of (1 + value / 4) squared: 0.5 ×
    // 1.5625 = 0.78125 and 0.5 × 0.5625 = 0.28125, with blue held at 1. Slider 4 replaces alpha
    // instead of adding to it.
    const Case cases[] = {
        {0, 0.5f, {1, 0, 0, 0.7f}, {0, 1, 1, 0.7f}, 1e-6f},
        {0, -0.25f, {1, 0, 0, 0.7f}, {0.5f, 0, 1, 0.7f}, 1e-6f},
        {1, -1.0f, {1, 0, 0, 1}, {1, 1.0f - 1e-6f, 1.0f - 1e-6f, 1}, 1e-7f},
        {2, -1.0f, {1, 0, 0, 1}, {1.1e-6f, 0, 0, 1}, 1e-7f},
        {0, 0.25f, {0, 0, 0, 1}, {1.1e-6f, 1.1e-6f, 1.1e-6f, 1}, 1e-7f},
        {3, 1.0f, {0.5f, 0.5f, 1, 1}, {0.78125f, 0.78125f, 1, 1}, 1e-6f},
        {3, -1.0f, {0.5f, 0.5f, 0.5f, 1}, {0.28125f, 0.28125f, 0.28125f, 1}, 1e-6f},
        {4, 0.25f, {0.1f, 0.2f, 0.3f, 1}, {0.1f, 0.2f, 0.3f, 0.25f}, 0.0f},
    };
    for (const Case& c : cases) {
        const std::string what = "slider " + std::to_string(c.slider) + " at " + std::to_string(c.value);
        expectColour(c.want, Ctl::shiftColor(c.from, c.slider, c.value), c.tolerance, what.c_str());
    }
}

TEST_F(DetailBarsTest, ASlidersMovesUpToItsFocusLossAreOneUndoStepFromTheCapturedColours) {
    Node* one = paintedNode("one", 1);
    Node* two = paintedNode("two", 1);
    SpriteRenderer* red = spritesOf(one)[0];
    SpriteRenderer* blue = spritesOf(two)[0];
    red->setBlendColor(color4f(1, 0, 0, 0.25f));
    blue->setBlendColor(color4f(0, 0, 1, 0.75f));
    editor().setTool(7);
    selection().selectOnly(one->handle());
    selection().add(two->handle());
    // The mean is (0.25 + 0.75) / 2. Setting the slider to show it must not count as a move, or
    // both sprites would end up with alpha 0.5; the next check covers that.
    EXPECT_FLOAT_EQ(colorBar().sliders[4]->GetValue(), 0.5f) << "the alpha slider shows the mean alpha";
    expectColour(color4f(1, 0, 0, 0.25f), red->blendColor(), 0.0f, "showing the mean changes nothing");
    EXPECT_TRUE(colorBar().colorPanel->IsDisabled()) << "two nodes: no single colour";

    Gwen::Controls::NumericSliderBox* hue = colorBar().sliders[0];
    // Focus is signalled by hand, opening the series of moves that focus loss closes below.
    hue->onKeyboardFocus.Call(hue);
    slide(hue, 0.25f);
    // Each move is applied to the colours captured at the start, not to the last result. Red at
    // hue 0 plus 0.5 is cyan; adding both moves would give 0.75, a violet. Blue at 2/3 plus 0.5
    // wraps to 1/6, which is yellow.
    slide(hue, 0.5f);
    // The effect of 0.5 on the captured red, not of 0.75.
    expectColour(color4f(0, 1, 1, 0.25f), red->blendColor(), 1e-6f, "red shifted");
    expectColour(color4f(1, 1, 0, 0.75f), blue->blendColor(), 1e-6f, "blue shifted");
    // Zero means "no shift" and is skipped, so the sprites keep the last applied colour instead of
    // falling back to the captured one.
    slide(hue, 0.0f);
    expectColour(color4f(0, 1, 1, 0.25f), red->blendColor(), 1e-6f, "0 changes nothing");
    hue->onLostKeyboardFocus.Call(hue);
    EXPECT_FLOAT_EQ(hue->GetValue(), 0.0f);

    // One undo must take back both moves on both sprites, exactly to the captured colours.
    TUL::UndoManager::instance().undo();
    expectColour(color4f(1, 0, 0, 0.25f), red->blendColor(), 0.0f, "red restored");
    expectColour(color4f(0, 0, 1, 0.75f), blue->blendColor(), 0.0f, "blue restored");
}

TEST_F(DetailBarsTest, ACapturedRendererWhoseNodeDiedBetweenTwoMovesIsSkipped) {
    Node* stays = paintedNode("stays", 1);
    Node* goes = paintedNode("goes", 1);
    editor().setTool(7);
    selection().selectOnly(stays->handle());
    selection().add(goes->handle());
    // One capture per renderer of the two selected nodes.
    ASSERT_EQ(colorBar().capturedColors.size(), 2u);
    Gwen::Controls::NumericSliderBox* alpha = colorBar().sliders[4];
    slide(alpha, 0.5f);
    Node::destroy(goes, false);
    // A new renderer may take the dead one's pool place.
    Node* comes = paintedNode("comes", 1);
    // A colour of its own with alpha 1, so that the alpha of 0.25 or a restored captured colour
    // would be noticed on the newcomer.
    spritesOf(comes)[0]->setBlendColor(color4f(0.5f, 0.5f, 0.5f, 1.0f));
    // The second move walks the captures again, one of which now names a dead renderer. It has to
    // be passed over while the survivor still gets its new alpha.
    slide(alpha, 0.25f);
    EXPECT_FLOAT_EQ(spritesOf(stays)[0]->blendColor().a, 0.25f);
    expectColour(color4f(0.5f, 0.5f, 0.5f, 1.0f), spritesOf(comes)[0]->blendColor(), 0.0f, "the newcomer");
}

TEST_F(DetailBarsTest, TheColourBarWithNothingSelectedChangesNothing) {
    Node* node = paintedNode("node", 1);
    editor().setTool(7);
    selection().clear();
    EXPECT_TRUE(colorBar().capturedColors.empty());
    // The slider's notice is fired although there are no captured colours; the handler must cope
    // with an empty list.
    slide(colorBar().sliders[3], 1.0f);
    expectColour(color4f(0, 0.5f, 1, 1), spritesOf(node)[0]->blendColor(), 0.0f, "untouched");
    colorBar().colorPanel->SetPropertyValue("0 0 0 0");
    colorBar().colorPanel->onCommit.Call(colorBar().colorPanel);
    expectColour(color4f(0, 0.5f, 1, 1), spritesOf(node)[0]->blendColor(), 0.0f, "no commit");
    // One node with a renderer: the panel shows it and commits to it.
    selection().selectOnly(node->handle());
    EXPECT_FALSE(colorBar().colorPanel->IsDisabled());
    // Channels are rounded to bytes: 0.5 × 255 = 127.5 becomes 128.
    EXPECT_EQ(colorBar().colorPanel->GetDisplay()->GetRGBA(), Gwen::Color(0, 128, 255, 255));
    colorBar().colorPanel->SetPropertyValue("1 0 0 1");
    colorBar().colorPanel->onCommit.Call(colorBar().colorPanel);
    expectColour(color4f(1, 0, 0, 1), spritesOf(node)[0]->blendColor(), 0.0f, "committed");
}

// Opening a swatch's pop-up writes nothing; a hex colour typed into it is
// one undo step; after ctrl+z the swatch and the open pop-up show what the
// renderer has again, at the window's next refresh. The select tool's
// strip and the colour tool's swatch alike.
TEST_F(DetailBarsTest, ASwatchsHexColourIsOneUndoStepAndTheUndoIsShownWhereItWasTyped) {
    struct Case {
        const char* what;
        TUL::u32 tool;
        // A function instead of a pointer, so the swatch is looked up in each pass after the tool
        // and the selection are set.
        Gwen::Controls::Property::HSVAColorPanel* (*swatch)();
    } cases[] = {{"select tool", 1, [] { return selectBar().swatches[0]; }},
                 {"colour tool", 7, [] { return colorBar().colorPanel; }}};
    for (const Case& c : cases) {
        Node* node = paintedNode(c.what, 1);
        SpriteRenderer* sprite = spritesOf(node)[0];
        // Chosen so the bytes are easy to follow: 0.55 × 255 = 140.25 gives 140, hex 8c, and 0.6 ×
        // 255 = 153, hex 99. The exact float is not 140 / 255, so a write-back of the rounded
        // colour would show up in the equality checks.
        const color4f boulder(0.55f, 0.55f, 0.6f, 1.0f);
        sprite->setBlendColor(boulder);
        static_cast<SpriteRenderer::Def*>(sprite->ownDef())->blendColor = boulder;
        editor().setTool(c.tool);
        selection().selectOnly(node->handle());
        kit->frame();
        Gwen::Controls::Property::HSVAColorPanel* swatch = c.swatch();
        TUL::UndoManager& undo = TUL::UndoManager::instance();
        // Closes off the changes made so far, so the two counts below are a baseline for the
        // swatch's own edits.
        undo.snap();
        const TUL::u64 changes = undo.changeCount();
        const TUL::u32 entries = undo.size();
        clickOn(swatch->GetDisplay());
        ASSERT_NE(Gwen::Controls::Property::GetColorPopUp(), nullptr) << c.what;
        ASSERT_FALSE(Gwen::Controls::Property::GetColorPopUp()->Hidden()) << c.what;
        // The change count is compared as well as the colour, so that even writing the same colour
        // again on opening would be caught.
        EXPECT_EQ(undo.changeCount(), changes) << c.what << ": opening wrote";
        EXPECT_EQ(static_cast<SpriteRenderer::Def*>(sprite->ownDef())->blendColor, boulder) << c.what;
        Gwen::Controls::HSVAColorPicker* picker = swatch->GetPicker();
        ASSERT_NE(picker, nullptr);
        auto* hex = static_cast<Gwen::Controls::TextBox*>(picker->FindChildByName("HexColor"));
        EXPECT_EQ(hex->GetText(), "8c8c99") << c.what;
        clickOn(hex);
        ASSERT_TRUE(hex->HasFocus()) << c.what;
        // Six keys go in through the kit, replacing the old text. Hex 88 is 136, hence the 136 /
        // 255 expected for green.
        TulvedKitTest::kitType(*kit, "ff8800");
        expectColour(color4f(1.0f, 136.0f / 255.0f, 0.0f, 1.0f), sprite->blendColor(), 1e-6f, c.what);
        // The typing as a whole adds two entries; single keystrokes must not leave entries of
        // their own.
        EXPECT_EQ(undo.size(), entries + 2) << c.what << ": one edit and its snap";
        undo.undo();
        EXPECT_EQ(sprite->blendColor(), boulder) << c.what;
        EXPECT_EQ(static_cast<SpriteRenderer::Def*>(sprite->ownDef())->blendColor, boulder) << c.what;
        // Runs enough window updates to reach the refresh that rereads the renderer. The pop-up is
        // still open here, so the swatch, the picker and the hex box all have to follow the undo.
        for (int i = 0; i < 30; ++i) window().update();
        EXPECT_EQ(swatch->GetDisplay()->GetRGBA(), Gwen::Color(140, 140, 153, 255)) << c.what;
        EXPECT_EQ(Gwen::U32ToColor(picker->GetColor()), Gwen::Color(140, 140, 153, 255)) << c.what;
        EXPECT_EQ(hex->GetText(), "8c8c99") << c.what;
        // The single undo took off both entries, and the refresh, which sets the same controls as
        // a user would, must not add one.
        EXPECT_EQ(undo.size(), entries) << c.what << ": the refresh wrote";
        // The pop-up is reached through a shared getter. Left open, it would let the next pass
        // find it visible without its own click having opened it.
        Gwen::Controls::Property::hideColorPopUp();
        selection().clear();
    }
}

// ---- Path bar ---------------------------------------------------------------------

class DetailBarsPathTest : public DetailBarsTest {
protected:
    // The path tool is chosen before the shape is made, so its bar is already visible when the
    // selection arrives.
    void SetUp() override {
        DetailBarsTest::SetUp();
        editor().setTool(2);
        freshShape();
    }
    // A 4 x 2 node with an empty path, the only one selected: a shape's
    // points widen the node's bounds, so every case starts on a new one.
    void freshShape() {
        node = sizedNode("shape", V2f(0, 0), V2f(4, 2), TUL::Layer::none);
        path = add<TUL::Path>(node);
        // The path gets an own def because the buttons are expected to write the points there as
        // well as into the live path.
        path->setOwnDef(new TUL::Path::Def());
        selection().selectOnly(node->handle());
        kit->frame();
    }
    // Both are replaced by each freshShape() call; earlier shapes stay in the level, just
    // unselected.
    Node* node = nullptr;
    TUL::Path* path = nullptr;
};

TEST_F(DetailBarsPathTest, TheShapesFitTheNodesBounds) {
    // Refers to the first shape's bounds and is read before the loop replaces the node. The
    // expected points below all rest on this 4 x 2 size around the origin.
    const TUL::Rect2f& bounds = node->getWorldBounds();
    ASSERT_FLOAT_EQ(bounds.maxX - bounds.minX, 4.0f);
    ASSERT_FLOAT_EQ(bounds.maxY - bounds.minY, 2.0f);
    struct Case {
        int button;
        std::vector<V2f> points;
    };
    // Button 0 draws the diagonal, 4 the bounds' rectangle and 5 a triangle with its tip at the
    // top middle. Button 3 makes a square from the larger half extent, 2, so it reaches y = ±2
    // although the bounds end at ±1.
    const Case cases[] = {
        {0, {{-2, -1}, {2, 1}}},
        {3, {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}},
        {4, {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}},
        {5, {{-2, -1}, {0, 1}, {2, -1}}},
    };
    for (const Case& c : cases) {
        freshShape();
        clickOn(pathBar().buttons[c.button]);
        ASSERT_EQ(path->points.size(), c.points.size()) << c.button;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(path->points[i].x, c.points[i].x, 1e-5f) << c.button << " point " << i;
            EXPECT_NEAR(path->points[i].y, c.points[i].y, 1e-5f) << c.button << " point " << i;
        }
        EXPECT_EQ(static_cast<TUL::Path::Def*>(path->ownDef())->points.size(), c.points.size());
    }
    freshShape();
    clickOn(pathBar().buttons[1]);
    // The ellipse has 32 points starting on the positive x axis, so point 8 is a quarter turn on:
    // x is 0 and y is the half height, 1.
    ASSERT_EQ(path->points.size(), 32u);
    EXPECT_NEAR(path->points[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(path->points[8].x, 0.0f, 1e-5f);
    EXPECT_NEAR(path->points[8].y, 1.0f, 1e-5f);
    freshShape();
    clickOn(pathBar().buttons[2]);
    ASSERT_EQ(path->points.size(), 32u);
    // The circle, like the square, takes the larger half extent, so each point lies 2 from the
    // centre.
    for (const V2f& p : path->points) EXPECT_NEAR(std::hypot(p.x, p.y), 2.0f, 1e-5f);
}

TEST_F(DetailBarsPathTest, TheWeldSliderSetsTheToolsDistance) {
    Gwen::Controls::NumericSliderBox* weld = pathBar().weldSlider;
    slide(weld, 0.5f);
    EXPECT_FLOAT_EQ(TUL::PathEditor::settings().weldDistance, 0.5f);
    // The slider's floor: 0 typed becomes its minimum.
    slide(weld, 0.0f);
    EXPECT_FLOAT_EQ(TUL::PathEditor::settings().weldDistance, 0.001f);
    // A value under the single-precision step changes nothing.
    weld->SetMin(0.0f);
    slide(weld, 1e-8f);
    EXPECT_FLOAT_EQ(TUL::PathEditor::settings().weldDistance, 0.001f);
    // The setting is changed behind the slider's back; losing focus has to make the slider show
    // the tool's value again.
    TUL::PathEditor::settings().weldDistance = 0.25f;
    weld->onLostKeyboardFocus.Call(weld);
    EXPECT_FLOAT_EQ(weld->GetValue(), 0.25f);
    // The settings are reached without a tool object, so 0.25 would otherwise carry over into
    // later tests.
    TUL::PathEditor::settings().weldDistance = 0.001f;
}

// ---- Joint bar --------------------------------------------------------------------

class DetailBarsJointTest : public DetailBarsTest {
protected:
    // Without a parent the node is entered as a level root by hand. Its position is set and
    // refreshed before the body is added, so the body is added to a node already in place.
    static TUL::Box2dBody* bodyNode(const char* name, V2f at, Node* parent) {
        Node* node = Node::create(name, TUL::Symbol());
        if (parent) parent->addChild(node->handle());
        else Node::rootNodes().push_back(node);
        node->setPosition(at);
        refreshPaths(node);
        auto* body = static_cast<TUL::Box2dBody*>(
            TUL::NodeUtils::addComponent(node, TUL::Box2dBody::s_componentType.id));
        addBox(node, V2f(0.25f, 0.25f), 1.0f);
        return body;
    }
    // The default def is read into the live joint and a separate heap copy becomes its own def, as
    // the local one ends with this call. The stage is raised last, once the joint has its
    // settings.
    template <class J> J* jointOn(Node* node) {
        auto* joint = add<J>(node);
        typename J::Def def;
        joint->readDef(&def, true);
        joint->setOwnDef(new typename J::Def(def));
        node->raiseComponentStage(joint);
        return joint;
    }
    // Sets the tool's handle, then sends the event that tells the bar to reread the joint. A
    // failed assert leaves this helper alone: the event is then not sent, but the calling test
    // goes on.
    void makeCurrent(TUL::Box2dJoint* joint) {
        auto& tool = *static_cast<TUL::JointEditor*>(editor().jointEditor);
        tool.currentJoint = joint->handle();
        ASSERT_EQ(tool.current(), joint);
        TUL::EventManager::instance().sendKey(TUL::Symbol("Tulvared_ChangeJoint"), &tool);
    }
};

TEST_F(DetailBarsJointTest, LimitsSwitchARevoluteJointAndStayOffForADistanceJoint) {
    // Without gravity the bodies are not pulled out of the places the joints are built from.
    TUL::Box2dManager::setGravity(V2f(0.0f, 0.0f));
    TUL::Box2dBody* arm = bodyNode("arm", V2f(0, 0), nullptr);
    TUL::Box2dBody* hand = bodyNode("hand", V2f(2, 0), arm->getNode());
    TUL::Box2dBody* foot = bodyNode("foot", V2f(0, 2), arm->getNode());
    auto* hinge = jointOn<TUL::Box2dRevoluteJoint>(hand->getNode());
    auto* rope = jointOn<TUL::Box2dDistanceJoint>(foot->getNode());
    // The joints' Box2D objects have to exist before the limit can be switched on them; the two
    // asserts confirm that this stage has made them.
    Node::setStageForAllNodes(3);
    ASSERT_NE(hinge->joint(), nullptr);
    ASSERT_NE(rope->joint(), nullptr);
    editor().setTool(6);
    kit->frame();
    Gwen::Controls::CheckBox* box = jointBar().limitsBox->Checkbox();

    makeCurrent(hinge);
    EXPECT_FALSE(box->IsChecked());
    clickOn(box);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(hinge->limitEnabled());
    // The tick must reach the own def as well as the live joint, and one undo has to take it back.
    EXPECT_TRUE(static_cast<TUL::Box2dRevoluteJoint::Def*>(hinge->ownDef())->limitEnabled);
    TUL::UndoManager::instance().undo();
    EXPECT_FALSE(hinge->limitEnabled());

    makeCurrent(rope);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(box->IsDisabled());
    clickOn(box);
    EXPECT_FALSE(box->IsChecked());
    // The click on a disabled box tests the control; firing the event directly gets past that and
    // tests the handler, which must itself cope with a joint type that has no limit.
    box->onCheckChanged.Call(box);
    EXPECT_FALSE(box->IsChecked()) << "a joint without a limit falls back to unchecked";
    TUL::SceneState::setLoadState(TUL::SceneState::Loading);
}

// ---- Force-grid bar -----------------------------------------------------------------

TEST_F(DetailBarsTest, TheForceReadOutFollowsThePointerAndTheSlidersFollowTheTool) {
    auto& tool = *static_cast<TUL::ForceGridEditor*>(editor().forceGridEditor);
    editor().setTool(4);
    // The sliders must start from the tool's radius, strength and force, in that order.
    EXPECT_FLOAT_EQ(forceBar().sliders[0]->GetValue(), 3.0f);
    EXPECT_FLOAT_EQ(forceBar().sliders[1]->GetValue(), 0.1f);
    EXPECT_FLOAT_EQ(forceBar().sliders[2]->GetValue(), 2.5f);
    EXPECT_FLOAT_EQ(forceBar().sliders[2]->GetMax(), 15.0f);

    tool.hoveredMagnitude = 1.23456f;
    // Changing the magnitude alone does not touch the label; the move event makes the bar read it.
    // The text has three decimals, so 1.23456 is rounded to 1.235 and 2 is padded to 2.000.
    TUL::InputSignals::onMouseMoved.fire(10, 10);
    EXPECT_EQ(forceBar().forceLabel->GetText(), " = 1.235");
    tool.hoveredMagnitude = 2.0f;
    TUL::InputSignals::onMouseMoved.fire(11, 10);
    EXPECT_EQ(forceBar().forceLabel->GetText(), " = 2.000");

    // Three different values, so two sliders wired to each other's field would be noticed.
    slide(forceBar().sliders[0], 5.0f);
    slide(forceBar().sliders[1], 0.5f);
    slide(forceBar().sliders[2], 7.0f);
    EXPECT_FLOAT_EQ(tool.radius, 5.0f);
    EXPECT_FLOAT_EQ(tool.strength, 0.5f);
    EXPECT_FLOAT_EQ(tool.force, 7.0f);

    // The tool's own change moves the slider and is no edit.
    const TUL::u32 undoBefore = TUL::UndoManager::instance().size();
    tool.force = 4.0f;
    // The event makes the bar copy the tool's value into the slider. That must not come back as a
    // user's edit, so the force stays 4 and the undo stack keeps its size.
    TUL::EventManager::instance().sendKey(TUL::Symbol("Tulvared_ForceParametersChanged"), nullptr);
    EXPECT_FLOAT_EQ(forceBar().sliders[2]->GetValue(), 4.0f);
    EXPECT_FLOAT_EQ(tool.force, 4.0f);
    EXPECT_EQ(TUL::UndoManager::instance().size(), undoBefore);

    // Hidden, the bar hears no moves.
    editor().setTool(1);
    // A new magnitude, so that a bar still listening while hidden would change its text to 9.000.
    tool.hoveredMagnitude = 9.0f;
    TUL::InputSignals::onMouseMoved.fire(12, 10);
    EXPECT_EQ(forceBar().forceLabel->GetText(), " = 2.000");
}

} // namespace

namespace {

// Covers the select bar's two links to the outside: the layer text it receives and the selection
// event its detach button sends.
TEST_F(DetailBarsTest, TheLayerLabelFollowsTheToolAndDetachRefreshesThePanelsWithNothingSelected) {
    // The payload is the text itself, shown as it stands with its spaces. The const_cast is there
    // because send() takes a non-const pointer.
    TUL::EventManager::instance().getEvent(TUL::Symbol("Tulvared_ChangeLayer"))->send(const_cast<char*>("  Main/8.0 "));
    EXPECT_EQ(selectBar().layerLabel->GetText(), "  Main/8.0 ");
    selection().clear();
    // The log starts after the selection is cleared, so an event from clear() is not counted. The
    // click must give exactly one event even though there is nothing to detach.
    KestraneTest::EditorEventLog log({"Tulvared_SelectionChanged"});
    clickOn(selectBar().buttons[2]);
    EXPECT_EQ(KestraneTest::EditorEventLog::heard(), std::vector<std::string>{"Tulvared_SelectionChanged"});
    // Hidden, the bar no longer hears the tool.
    editor().setTool(2);
    // The path bar is up now, so a different text must leave the hidden select bar's label as it
    // was.
    TUL::EventManager::instance().getEvent(TUL::Symbol("Tulvared_ChangeLayer"))->send(const_cast<char*>(" other"));
    EXPECT_EQ(selectBar().layerLabel->GetText(), "  Main/8.0 ");
}

} // namespace
