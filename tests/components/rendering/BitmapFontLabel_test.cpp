// Bitmap-font labels: what text they lay out, when they rebuild, how their
// arrays grow, and what they submit.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "components/rendering/RenderTestSupport.h"
#include "core/properties/Property.h"
#include "componentsystem/UpdatePhase.h"
#include "core/properties/EnumDescriptor.h"
#include "platform/MappingManager.h"
#include "support/Enumerations.h"
#include "support/TempDir.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Every printable ASCII character and the accented e in both cases (201,
// 233), each in its own 8 x 8 cell of a 128 x 128 page, 7 pixels apart.
std::string fontFile() {
    // The header values are what the later numbers rest on: lineHeight 10 gives the heights in the
    // size test, and scaleW and scaleH match the 128 x 128 texture that SetUp registers.
    std::string text = "<?xml version=\"1.0\"?>\n<font>\n  <info face=\"t\" size=\"8\" spacing=\"0,0\"/>\n"
                       "  <common lineHeight=\"10\" base=\"8\" scaleW=\"128\" scaleH=\"128\" pages=\"1\"/>\n"
                       "  <pages><page id=\"0\" file=\"ignored.png\"/></pages>\n  <chars>\n";
    std::vector<int> codes;
    for (int c = 32; c < 127; ++c)
        codes.push_back(c);
    codes.push_back(201);
    codes.push_back(233);
    for (int c : codes) {
        char line[200];
        // The low four bits of the code pick the column and the rest the row, so 'A' (65) lands at
        // x = 8, y = 32, and 233 at x = 72, y = 112, whose cell still ends at 120, inside the
        // page. A line takes about 100 characters; past 200, snprintf would cut off the closing of
        // the element.
        std::snprintf(line, sizeof line,
                      "    <char id=\"%d\" x=\"%d\" y=\"%d\" width=\"6\" height=\"8\" xoffset=\"0\" yoffset=\"0\" "
                      "xadvance=\"7\" page=\"0\"/>\n",
                      c, (c % 16) * 8, (c / 16) * 8);
        text += line;
    }
    return text + "  </chars>\n</font>\n";
}

class BitmapFontLabelTest : public RenderFixture {
protected:
    // The font file and its texture are put in place before the font is created. The line height
    // check of 10, the value in fontFile, shows that the file was really read. A fatal failure
    // here makes gtest skip the test body, so no test runs with a null font.
    void SetUp() override {
        RenderFixture::SetUp();
        TestSupport::restoreStartupEnumerations();
        writeAll(dir.file("rtFont.fnt"), fontFile());
        texture("rtFont", 128, 128, 1);
        Font::Definition definition;
        definition.path = FixedSymbol(dir.file("rtFont.fnt"));
        font = FontManager::instance().create(FixedSymbol("rtFont"), definition);
        ASSERT_NE(nullptr, font);
        ASSERT_EQ(10, font->lineHeight);
    }
    void TearDown() override {
        // The mapping manager is a singleton, so the "jump" binding of one test would otherwise
        // still be there in the next.
        MappingManager::instance().clear();
        RenderFixture::TearDown();
    }

    // A label of the font with the Def's other values, set up but not started.
    BitmapFontLabel* label(BitmapFontLabel::Def def = BitmapFontLabel::Def(), const char* name = "label") {
        // The font in the Def is overwritten, so tests that need another font name call load
        // themselves. The Def comes in by value and the caller's own stays as it was.
        def.font = Symbol("rtFont");
        return load<BitmapFontLabel>(make(name), def);
    }
    // What the font lays out for the display text, with the label's values.
    std::vector<f32> layoutOf(const BitmapFontLabel& l, const std::string& display) const {
        // The buffers are sized from the text before the layout, then cut to the glyphs really
        // placed, at 4 vertices x 5 floats = 20 floats each. Tracking, alignment and depth are
        // read from the label at the time of the call, so the result matches built() when the
        // label was last rebuilt with those same values.
        std::vector<f32> vertices(5u * Font::vertexCountFor(display));
        std::vector<u16> indices(Font::indexCountFor(display));
        V2f size;
        const u32 glyphs = font->layoutText(display, vertices.data(), indices.data(), 0, size, Layer::depthOf(&l),
                                            l.tracking, false, l.alignment, true);
        vertices.resize(20u * glyphs);
        return vertices;
    }
    static std::vector<f32> built(const BitmapFontLabel& l) {
        // vertexCount counts vertices while the array holds floats, hence the factor 5. The result
        // is a copy, so a test can keep it and compare it after the label has rebuilt its own
        // arrays.
        return std::vector<f32>(l.glyphVertices(), l.glyphVertices() + 5u * l.vertexCount());
    }

    TempDir dir;
    Font* font = nullptr;
};

} // namespace

// Upper case wins; lower case applies when upper case is off; bytes of
// UTF-8 letters keep their case.
TEST_F(BitmapFontLabelTest, CaseSwitchesChangeOnlyAsciiLetters) {
    struct Case {
        bool uppercase, lowercase;
        const char* text;
        const char* shown;
    } cases[] = {
        {true, false, "Mixed Case", "MIXED CASE"},
        {false, true, "Mixed Case", "mixed case"},
        {true, true, "Mixed Case", "MIXED CASE"},
        {false, false, "Mixed Case", "Mixed Case"},
        {true, false, "caf\xC3\xA9 \xC3\x89t\xC3\xA9", "CAF\xC3\xA9 \xC3\x89T\xC3\xA9"},
        {false, true, "CAF\xC3\x89 \xC3\xA9T\xC3\x89", "caf\xC3\x89 \xC3\xA9t\xC3\x89"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BitmapFontLabel::Def def;
        def.uppercase = c.uppercase;
        def.lowercase = c.lowercase;
        def.text = c.text;
        BitmapFontLabel* l = label(def);
        l->update(UpdatePhase::FrameRender);
        // Without this check a label that built nothing could go unnoticed until the comparison,
        // where the cause is harder to see.
        ASSERT_GT(l->vertexCount(), 0u);
        EXPECT_EQ(layoutOf(*l, c.shown), built(*l));
        EXPECT_EQ(c.text, l->text()) << "the text itself stays as set";
    }
}

TEST_F(BitmapFontLabelTest, ActionNamesShowTheBoundKeyInCapitals) {
    MappingManager::instance().setMapping("jump", 0, MappingManager::noButton, MappingManager::noAxis, 32,
                                          MappingManager::noMouseButton);
    // The expected name comes from the same lookup that serves the display text, so the test does
    // not depend on how a key is spelled. The two checks after it rule out an empty name and the
    // bare action name, with which the comparison could pass without any binding being used.
    const std::string key = Font::displayNameOf("jump", Font::bindingOf("jump"));
    ASSERT_FALSE(key.empty());
    ASSERT_NE("JUMP", key);
    BitmapFontLabel::Def def;
    // With upper case off, "Press" keeps its small letters, so capitals in the key's name cannot
    // come from the label's own case switch.
    def.uppercase = false;
    def.text = "Press {jump}!";
    BitmapFontLabel* l = label(def);
    l->update(UpdatePhase::FrameRender);
    EXPECT_EQ(layoutOf(*l, "Press " + key + "!"), built(*l));
}

// Before the start the text waits for the first update; afterwards it is
// built at once, visible or not.
TEST_F(BitmapFontLabelTest, SetTextBuildsAtTheFirstUpdateBeforeStartAndAtOnceAfter) {
    BitmapFontLabel* l = label();
    l->setText("Early");
    EXPECT_EQ(0u, l->vertexCount());
    EXPECT_TRUE(l->dirty());
    l->update(UpdatePhase::FrameRender);
    // Five letters at 4 vertices each.
    EXPECT_EQ(20u, l->vertexCount());
    EXPECT_FALSE(l->dirty());

    start(l);
    l->setVisible(false);
    l->setText("Later!");
    // Six characters give 6 x 4 = 24 vertices and 6 x 6 = 36 indices. No update runs between
    // setText and this check, and the label is hidden, so the build must have happened inside
    // setText.
    EXPECT_EQ(24u, l->vertexCount()) << "built at once";
    EXPECT_EQ(36u, l->indexCount());
    EXPECT_EQ(layoutOf(*l, "LATER!"), built(*l));
    // Through the property as well.
    l->findProperty("text")->fromText(l, "ab");
    EXPECT_EQ(8u, l->vertexCount());
}

TEST_F(BitmapFontLabelTest, DirtyLabelsWaitUntilTheyAreVisible) {
    BitmapFontLabel::Def def;
    def.text = "Hi";
    def.visible = false;
    BitmapFontLabel* l = label(def);
    start(l);
    // Updates of a hidden label must leave the dirty flag set; if one cleared it without building,
    // the label would stay empty once shown.
    for (int i = 0; i < 5; ++i)
        l->update(UpdatePhase::FrameRender);
    EXPECT_TRUE(l->dirty());
    EXPECT_EQ(0u, l->vertexCount());
    l->setVisible(true);
    l->update(UpdatePhase::FrameRender);
    EXPECT_FALSE(l->dirty());
    EXPECT_EQ(8u, l->vertexCount());

    // A new font: dirty, nothing built until the next visible update.
    texture("rtFont2", 128, 128, 1);
    Font::Definition definition;
    definition.path = FixedSymbol(dir.file("rtFont.fnt"));
    ASSERT_NE(nullptr, FontManager::instance().create(FixedSymbol("rtFont2"), definition));
    // The label is started, so this text is built at once and leaves it clean. The dirty flag
    // checked below therefore comes from setFont alone.
    l->setText("Hello");
    l->setFont(Symbol("rtFont2"));
    EXPECT_TRUE(l->dirty());
    EXPECT_EQ(Symbol("rtFont2"), l->font());
    EXPECT_EQ(Symbol("rtFont2"), l->texture()) << "the font's page";
    l->setVisible(false);
    l->update(UpdatePhase::FrameRender);
    EXPECT_TRUE(l->dirty());
    l->setVisible(true);
    l->update(UpdatePhase::FrameRender);
    EXPECT_FALSE(l->dirty());
}

TEST_F(BitmapFontLabelTest, SizeIsTheTextBlock) {
    BitmapFontLabel::Def def;
    def.text = "AB\nC";
    // With no tracking the width is the sum of the advances: the longer line "AB" gives 2 x 7 =
    // 14, and two lines of 10 give 20. The line break makes no glyph, so three glyphs remain, with
    // 12 vertices and 18 indices.
    def.tracking = 0;
    BitmapFontLabel* l = label(def);
    l->update(UpdatePhase::FrameRender);
    EXPECT_EQ(V2f(14.0f, 20.0f), l->size()) << "two line heights high";
    EXPECT_EQ(12u, l->vertexCount());
    EXPECT_EQ(18u, l->indexCount());
    // Per glyph g: 4g, 4g+1, 4g+2, 4g, 4g+3, 4g+2.
    const u16 expected[6] = {8, 9, 10, 8, 11, 10};
    // Each glyph takes six indices, so the third one, g = 2, begins at index 12 and its vertices
    // at 8.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], l->glyphIndices()[12 + i]) << i;
}

TEST_F(BitmapFontLabelTest, ArraysGrowToTheTextAndNeverShrink) {
    BitmapFontLabel* l = label();
    // The vertex capacity is counted in floats, unlike vertexCount, which is why 2000 glyphs below
    // give a capacity of 40000 but a count of 8000.
    EXPECT_GE(l->vertexCapacity(), 30u);
    EXPECT_GE(l->indexCapacity(), 180u);
    start(l);
    l->setText(std::string(2000, 'x'));
    EXPECT_EQ(5u * 4u * 2000u, l->vertexCapacity());
    EXPECT_EQ(12000u, l->indexCapacity());
    EXPECT_EQ(8000u, l->vertexCount());
    // Five glyphs need 100 floats, yet the 40000 stay reserved; a long text after a short one then
    // needs no new arrays.
    l->setText("short");
    EXPECT_EQ(5u * 4u * 2000u, l->vertexCapacity());
    EXPECT_EQ(12000u, l->indexCapacity());
    EXPECT_EQ(20u, l->vertexCount());
}

TEST_F(BitmapFontLabelTest, AlignmentAndTrackingPropertiesWaitForTheNextRebuild) {
    BitmapFontLabel::Def def;
    def.text = "Move";
    BitmapFontLabel* l = label(def);
    start(l);
    l->update(UpdatePhase::FrameRender);
    const std::vector<f32> before = built(*l);
    // Writing these properties changes the fields but does not mark the label dirty, so the
    // updates that follow keep the old vertices.
    l->findProperty("alignment")->fromText(l, "top left");
    l->findProperty("tracking")->fromText(l, "5");
    EXPECT_EQ(Geometry::TopLeft, l->alignment);
    EXPECT_EQ(5, l->tracking);
    for (int i = 0; i < 3; ++i)
        l->update(UpdatePhase::FrameRender);
    EXPECT_EQ(before, built(*l));
    // The text is the same as before, and setting it must still rebuild. If setText returned early
    // on equal text, the new alignment and tracking would not show here.
    l->setText("Move");
    EXPECT_NE(before, built(*l));
    EXPECT_EQ(layoutOf(*l, "MOVE"), built(*l));
}

TEST_F(BitmapFontLabelTest, WithoutAFontNothingIsBuiltOrDrawn) {
    BitmapFontLabel::Def def;
    def.text = "Nothing";
    // This loads directly because label() would replace the unknown name with the fixture's font.
    def.font = Symbol("rtNoSuchFont");
    BitmapFontLabel* l = load<BitmapFontLabel>(make("fontless"), def);
    EXPECT_EQ(Symbol(), l->font()) << "no default font either";
    start(l);
    l->update(UpdatePhase::FrameRender);
    EXPECT_EQ(0u, l->vertexCount());
    EXPECT_EQ(0u, queued(*camera));
}

// A name the font manager lacks gives its default font, drawn from that
// font's own page.
TEST_F(BitmapFontLabelTest, UnknownFontNamesFallBackToTheDefaultFontAndItsPage) {
    FontManager::instance().setDefaultName(FixedSymbol("rtFont"));
    BitmapFontLabel::Def def;
    def.text = "x";
    def.font = Symbol("rtNoSuchFont");
    BitmapFontLabel* l = load<BitmapFontLabel>(make("fallback"), def);
    // The default name is put back as soon as the label is loaded, since the manager is shared by
    // the tests. The checks below still see rtFont, so the label settled its font during set-up
    // and reports the font found, not the name asked for.
    FontManager::instance().setDefaultName(FixedSymbol());
    EXPECT_EQ(Symbol("rtFont"), l->font());
    EXPECT_EQ(Symbol("rtFont"), l->texture());
}

TEST_F(BitmapFontLabelTest, SetUpAndSubmission) {
    BitmapFontLabel::Def def;
    def.text = "Hey";
    def.size = V2f(0.0f, 0.0f);
    BitmapFontLabel* l = label(def, "sign");
    EXPECT_EQ(Symbol("font"), l->material()) << "the default material draws no texture";
    EXPECT_TRUE(l->transparent());
    EXPECT_EQ(4u, Renderer2D::keyField(l->drawEntry.sortKey, Renderer2D::PrimitiveField));
    EXPECT_EQ(1u, Renderer2D::keyField(l->drawEntry.sortKey, Renderer2D::SeparateBatchField));
    EXPECT_EQ(V2f(0.0f, 0.0f), l->size()) << "no minimum size for labels";
    EXPECT_EQ(Symbol("rtFont"), l->texture());
    start(l);
    Node::processPendingChanges();
    // The update goes through the component manager instead of the label itself, so this also
    // covers the label being registered for the FrameRender phase.
    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    const QueuedDraw* draw = onlyDraw(*camera);
    ASSERT_NE(nullptr, draw);
    EXPECT_EQ(l, draw->owner) << "the label's hooks run around its draw";
    // Three glyphs give 18 indices and 12 vertices, and the batch below holds 5 floats for each
    // vertex, 60 in all.
    EXPECT_EQ(18, draw->indexCount);
    const VertexBatch* batch = RenderManager::instance().findBatch(l->drawEntry.sortKey);
    EXPECT_EQ(5u * 12u, batch->vertices.size());
    EXPECT_EQ(18u, batch->indices.size());

    // A material kept from the Def; a material set later is not looked at
    // again, and the label then draws nothing rather than vertices in the
    // wrong format.
    BitmapFontLabel::Def own = def;
    own.material = Symbol("rtGlyphs");
    EXPECT_EQ(Symbol("rtGlyphs"), label(own, "own")->material());
    // The queue still holds the draw from above; it is emptied so that the count below speaks for
    // the next update alone.
    camera->renderer->clear();
    l->setMaterial(Symbol("rtColoured"));
    l->update(UpdatePhase::FrameRender);
    EXPECT_EQ(0u, queued(*camera));
}

// A material of another vertex format set after set-up: the label draws
// nothing and says so, once per label and material, not every frame; the
// pool's next label in the slot says it again.
TEST_F(BitmapFontLabelTest, AMaterialOfAnotherFormatIsReportedOncePerLabelAndMaterial) {
    BitmapFontLabel::Def def;
    def.text = "Hey";
    BitmapFontLabel* l = label(def, "sign");
    start(l);
    Node::processPendingChanges();
    l->setMaterial(Symbol("rtColoured"));
    camera->renderer->clear();
    ::testing::internal::CaptureStdout();
    // Three frames with the same wrong material must leave one message in the log.
    for (int frame = 0; frame < 3; ++frame)
        l->update(UpdatePhase::FrameRender);
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, queued(*camera));
    const std::size_t line = log.find("BitmapFontLabel on '");
    ASSERT_NE(std::string::npos, line) << log;
    EXPECT_NE(std::string::npos, log.find("material 'rtColoured' takes 9 floats per vertex, the renderer builds 5"))
        << log;
    // The first and the last match being at the same position means the message occurs exactly
    // once.
    EXPECT_EQ(line, log.rfind("BitmapFontLabel on '")) << log;

    // Another wrong material is a line of its own; a fitting one draws.
    ::testing::internal::CaptureStdout();
    l->setMaterial(Symbol("defaultMaterial"));
    l->update(UpdatePhase::FrameRender);
    l->update(UpdatePhase::FrameRender);
    log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("material 'defaultMaterial' takes 3 floats per vertex")) << log;
    EXPECT_EQ(log.find("BitmapFontLabel on '"), log.rfind("BitmapFontLabel on '")) << log;
    EXPECT_EQ(0u, queued(*camera));
    // The same label draws again as soon as its material fits, so having reported a wrong material
    // does not shut it off for good.
    l->setMaterial(Symbol("font"));
    l->update(UpdatePhase::FrameRender);
    EXPECT_EQ(1u, queued(*camera));

    Node* node = l->getNode();
    // The slot is read while the label still exists, because it is removed on the next line.
    const u16 slot = l->handle().index();
    node->removeComponent(l, true);
    BitmapFontLabel* reused = label(def, "reused");
    // The test has a point only if the new label takes over the old slot: then a record of
    // reported materials left from the previous label would silence the message expected below.
    ASSERT_EQ(slot, reused->handle().index());
    start(reused);
    Node::processPendingChanges();
    reused->setMaterial(Symbol("rtColoured"));
    ::testing::internal::CaptureStdout();
    reused->update(UpdatePhase::FrameRender);
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find("'reused': material 'rtColoured'"));
}
