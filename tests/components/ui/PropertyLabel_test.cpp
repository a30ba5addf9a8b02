// The property label, which fills the '%' places of its template with
// property values when asked, and the integer label.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "TextLabelTestSupport.h"
#include "components/ui/PropertyLabel.h"
#include "support/EditorRows.h"

namespace {

using namespace TUL;
using KestraneTest::TextLabelFixture;

// Builds a small node tree, one template label above two integer labels, and checks when the
// template's values are read and what is then drawn. template_ only constructs the tree; the paths
// are resolved when startTree runs, so a test can still change values or paths in between. After
// that the drawn text changes on an update, a new template or a new path list, not when a source
// value changes. The label's text stays the raw template throughout, while drawnText holds the
// filled-in result. The integer label is also tested alone, where its value and text replace each
// other.
class PropertyLabelTest : public TextLabelFixture {
protected:
    // A label node "hud" with integer labels below it holding 3 ("a") and
    // 10 ("b"), which the paths "owner.a:IntLabel/value" and
    // "owner.b:IntLabel/value" name.
    PropertyLabel* template_(const char* text, const std::vector<const char*>& paths) {
        // The parent comes first because a and b are created below it, and the label goes on this
        // same node, from which "owner.a" and "owner.b" are reached.
        hud = make("hud");
        IntLabel::Def number;
        number.value = 3;
        a = labelOn<IntLabel>(make("a", hud), number);
        // The Def is reused: a keeps the 3 it was loaded with when the number becomes 10 for b.
        number.value = 10;
        b = labelOn<IntLabel>(make("b", hud), number);
        PropertyLabel::Def def;
        def.uppercase = false;
        def.text = text;
        for (const char* path : paths) def.properties.push_back(Symbol(path));
        return labelOn<PropertyLabel>(hud, def);
    }
    // Reads the property through reflection, as text, so the tests see the stored form and not the
    // drawn one.
    static std::string textOf(Component* component, const char* property) {
        std::string text;
        EXPECT_TRUE(component->findProperty(property)->toText(component, text));
        return text;
    }
    static constexpr const char* pathA = "owner.a:IntLabel/value";
    static constexpr const char* pathB = "owner.b:IntLabel/value";

    // Set anew by each template_ call; after Node::destroyAll they dangle until the next one.
    Node* hud = nullptr;
    IntLabel* a = nullptr;
    IntLabel* b = nullptr;
};

TEST_F(PropertyLabelTest, TheValuesAreFilledInWhenAskedNotWhenTheyChange) {
    PropertyLabel* label = template_("Score: % pts", {pathA});
    // Set after loading but before the start: showing 42 and not 3 proves that the value is read
    // at the start.
    a->setValue(42);
    startTree(hud);
    EXPECT_EQ("Score: 42 pts", label->drawnText());
    EXPECT_EQ("Score: % pts", label->text());
    EXPECT_EQ("Score: % pts", textOf(label, "text"));
    frame();
    EXPECT_EQ(layoutOf(*label, "Score: 42 pts"), built(*label));

    a->setValue(43);
    frame();
    // A frame alone rebuilds nothing from the source: a already holds 43 here.
    EXPECT_EQ("Score: 42 pts", label->drawnText());
    label->findProperty("update")->invoke(label);
    EXPECT_EQ("Score: 43 pts", label->drawnText());
    frame();
    EXPECT_EQ(layoutOf(*label, "Score: 43 pts"), built(*label));

    // A new template is formatted at once with the references held.
    label->findProperty("text")->fromText(label, "%!");
    EXPECT_EQ("43!", label->drawnText());
    EXPECT_EQ("%!", label->text());
}

// The n-th '%' takes the n-th path; a place without a path, or whose path
// did not resolve, shows nothing and is used up.
TEST_F(PropertyLabelTest, EveryPlaceTakesTheNextPath) {
    // The warnings column counts paths that fail to resolve, not places left without a path: "%/%"
    // with one path gives "3/" and 0 warnings. In "%-%-%" the missing second path still uses up
    // the second place, so b's 10 lands in the third and the result is "3--10" with 1 warning.
    struct Row {
        const char* text;
        std::vector<const char*> paths;
        const char* shown;
        u32 warnings;
    } rows[] = {
        {"%/%", {pathA, pathB}, "3/10", 0},
        {"%/%", {pathA}, "3/", 0},
        {"%%", {pathA, pathB}, "310", 0},
        {"no places", {pathA}, "no places", 0},
        {"", {pathA}, "", 0},
        {"% and %", {}, " and ", 0},
        {"%-%-%", {pathA, "owner.missing:IntLabel/value", pathB}, "3--10", 1},
        {"%|%", {"owner.a:IntLabel/noSuchProperty", pathB}, "|10", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The row count accumulates, so it is cleared to make each row's expected warnings stand
        // alone.
        resetNotifications();
        PropertyLabel* label = template_(row.text, row.paths);
        testing::internal::CaptureStderr();
        startTree(hud);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(row.shown, label->drawnText());
        EXPECT_EQ(row.warnings, KestraneTest::editorRowCount());
        label->update(UpdatePhase::FrameRender);
        EXPECT_EQ(layoutOf(*label, row.shown), built(*label));
        // Each row builds its own "hud" tree, so the old one must go before the next template_
        // call.
        Node::destroyAll();
    }
}

TEST_F(PropertyLabelTest, PathsAreResolvedFromStageThreeOnAndReportedEachTime) {
    PropertyLabel* label = template_("%/%", {});
    // The list is given with a space after the comma; the check at the end expects it written back
    // without one.
    label->findProperty("properties")->fromText(label, ("owner.missing/value, " + std::string(pathB)).c_str());
    EXPECT_EQ("/", label->drawnText()) << "only stored before stage 3";
    EXPECT_EQ(0u, KestraneTest::editorRowCount());
    testing::internal::CaptureStderr();
    startTree(hud);
    EXPECT_EQ("/10", label->drawnText());
    EXPECT_EQ(1u, KestraneTest::editorRowCount());
    EXPECT_EQ("PropertyLabel: Couldn't find property 'owner.missing/value'", KestraneTest::lastEditorRowText());
    EXPECT_EQ(1u, KestraneTest::lastEditorRowLevel());
    // Setting the same list again resolves it again, so the missing path is reported a second
    // time.
    label->setProperties(label->properties());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(2u, KestraneTest::editorRowCount()) << "once per resolution";
    EXPECT_EQ("owner.missing/value," + std::string(pathB), textOf(label, "properties"));

    // A shown object that is gone leaves its place empty at the next format.
    hud->findChild(Symbol("b"), false)->removeComponent(b, true);
    // The reference to b was resolved earlier; with b removed its place turns empty, so "/10"
    // becomes "/".
    label->update();
    EXPECT_EQ("/", label->drawnText());
}

TEST_F(PropertyLabelTest, TheDefKeepsTheTemplateAndThePaths) {
    PropertyLabel* label = template_("Score: %", {pathA});
    startTree(hud);
    std::unique_ptr<Component::Def> written(label->createDef());
    auto* def = dynamic_cast<PropertyLabel::Def*>(written.get());
    ASSERT_NE(nullptr, def);
    // The Def must hold the template, since saving "Score: 3" would lose the place to fill.
    EXPECT_EQ("Score: %", def->text);
    EXPECT_EQ(std::vector<Symbol>{Symbol(pathA)}, def->properties);
    // The callback is not saved.
    EXPECT_FALSE(label->findProperty("update")->serialisable);
}

TEST_F(PropertyLabelTest, AnIntegerLabelShowsItsValueInDecimal) {
    // The smallest i32 is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied.
    struct Row {
        i32 value;
        const char* text;
    } rows[] = {{0, "0"}, {-12, "-12"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    IntLabel::Def def;
    def.text = "abc";
    def.value = 7;
    IntLabel* label = labelOn<IntLabel>(make("number"), def);
    EXPECT_EQ("7", label->text()) << "the value replaces the Def's text";
    start(label);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        label->findProperty("value")->fromText(label, std::to_string(row.value).c_str());
        EXPECT_EQ(row.value, label->value());
        EXPECT_EQ(row.text, label->text());
        // No frame runs in between, so setting the value must itself rebuild the layout.
        EXPECT_EQ(layoutOf(*label, row.text), built(*label)) << "laid out at once";
    }
    // Written text shows until the next value.
    label->setText("free");
    EXPECT_EQ("free", label->text());
    label->setValue(-12);
    EXPECT_EQ("-12", label->text());
    // createDef hands over ownership, so the pointer is wrapped at once.
    std::unique_ptr<Component::Def> written(label->createDef());
    EXPECT_EQ(-12, static_cast<IntLabel::Def*>(written.get())->value);
    EXPECT_EQ("-12", static_cast<IntLabel::Def*>(written.get())->text);
}

} // namespace
