// The level-file attributes of the moving-texture, gradient, textured-path
// and bezel renderers: each Def field goes out under its name and comes
// back from it.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <string>
#include "components/rendering/Bezel.h"
#include "components/rendering/GradientRenderer.h"
#include "components/rendering/MovingTextureRenderer.h"
#include "components/rendering/RenderTestSupport.h"
#include "components/rendering/TexturedPathRenderer.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Sends a filled Def through a component's XML writer and reader and compares what comes back
// field by field. roundTrip() does the work for one renderer type and also hands out the raw text
// of one attribute, so a test can check the written form as well as the values. The one test runs
// it for four types in turn, sharing a single text variable that each call overwrites.
class ShaderSpriteDefsTest : public RenderFixture {
protected:
    // Writes the Def as a component element, reads it into a fresh Def and
    // returns that; the element's attribute of `name` goes to `text`.
    template <class C>
    typename C::Def roundTrip(const typename C::Def& def, const char* name, std::string& text) {
        // The component only lends its write and read methods. It is loaded with a default Def, so
        // the test's values can reach the result only through the element.
        C* component = load<C>(make(C::s_componentType.className), typename C::Def());
        TiXmlElement element(C::s_componentType.className);
        component->writeDefXml(&def, &element);
        // Attribute() returns null for an absent name, which a std::string must not be built from.
        // The placeholder makes the text comparison fail readably instead.
        text = element.Attribute(name) ? element.Attribute(name) : "(missing)";
        typename C::Def back;
        component->readDefXml(&element, &back);
        return back;
    }
};

} // namespace

TEST_F(ShaderSpriteDefsTest, OwnFieldsSurviveTheLevelFile) {
    std::string text;
    {
        MovingTextureRenderer::Def def;
        // The fractions used in this test, such as 0.25 and 0.5, are exact in binary, so the
        // fields can be compared with EXPECT_EQ.
        def.scale = V2f(2.0f, 3.0f);
        def.speed = V2f(0.5f, -1.0f);
        const auto back = roundTrip<MovingTextureRenderer>(def, "speed", text);
        EXPECT_EQ(def.scale, back.scale);
        EXPECT_EQ(def.speed, back.speed);
        // A vector is written as its components with a space between, and a whole number keeps one
        // decimal: -1 becomes -1.0.
        EXPECT_EQ("0.5 -1.0", text);
    }
    {
        GradientRenderer::Def def;
        def.scale = 0.5f;
        def.blendcolorTop = color4f(0.25f, 0.5f, 0.75f, 1.0f);
        def.blendcolorBottom = color4f(1.0f, 0.0f, 0.0f, 0.5f);
        const auto back = roundTrip<GradientRenderer>(def, "blendcolorBottom", text);
        EXPECT_EQ(def.scale, back.scale);
        EXPECT_EQ(def.blendcolorTop, back.blendcolorTop);
        EXPECT_EQ(def.blendcolorBottom, back.blendcolorBottom);
        // Only the presence of the attribute is checked here; the colour's text form is left open.
        EXPECT_NE("(missing)", text);
    }
    {
        TexturedPathRenderer::Def def;
        def.scale = V2f(8.0f, 4.0f);
        def.offset = V2f(0.25f, 0.0f);
        def.relativeScale = true;
        const auto back = roundTrip<TexturedPathRenderer>(def, "relativeScale", text);
        EXPECT_EQ(def.scale, back.scale);
        EXPECT_EQ(def.offset, back.offset);
        EXPECT_TRUE(back.relativeScale);
        // A flag is written as a word, not as 1 or 0.
        EXPECT_EQ("true", text);
    }
    {
        Bezel::Def def;
        def.textureMargin = V2f(12.0f, 8.0f);
        def.padding = V2f(3.0f, 4.0f);
        def.autosize = true;
        const auto back = roundTrip<Bezel>(def, "textureMargin", text);
        EXPECT_EQ(def.textureMargin, back.textureMargin);
        EXPECT_EQ(def.padding, back.padding);
        EXPECT_TRUE(back.autosize);
        EXPECT_EQ("12.0 8.0", text);
    }
}
