/*
 * Drives property rows through focus, typed text, keys and mouse moves, and checks what reaches
 * the live object, its definition, the template and the undo history. The fixture brings up the
 * node world, then a kit canvas, then the GwenManager, and takes them down with the rows first.
 * Most tests get a row from a helper, commit through its editor and compare the live value with
 * the stored one, as the two are separate copies. Template, configuration and shader rows are
 * built on the stack instead, have their fields filled by hand and are committed with DoCommit.
 * Templates, undo entries and configuration values live in singletons, so a test has to start from
 * a known state there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <algorithm>
#include <string>
#include <vector>
#include "components/ai/WayPoint.h"
#include "core/NodeUtilsTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/ValueType.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/examiner/UniversalStackBoxController.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/values/PropertyCallback.h"
#include "ui/tulved/values/PropertyHSVAColorSelector.h"
#include "ui/tulved/examiner/PropertyNodeDefController.h"
#include "ui/tulved/values/PropertyNumeric.h"
#include "ui/tulved/values/PropertyTexture.h"
#include "ui/tulved/examiner/ConfigurationNodeController.h"
#include "ui/tulved/examiner/ShaderParameterNodeController.h"
#include "ui/tulved/examiner/TemplateNodeController.h"
#include "ui/tulved/color/ColorConversion.h"
#include "ui/tulved/color/HSVAColorPicker.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "utils/StringConversions.h"

namespace TulvedPropertyRowTests {

using namespace TUL;
using Gwen::Controllers::PropertyNodeController;
using Gwen::Controllers::PropertyNodeDefController;
using Gwen::Controllers::PropertyRowObject;

// An object outside the pools with one property of each kind the rows
// treat apart.
struct RowsPlain {
    FixedSymbol texture;
    i64 big = 0;
    FixedSymbol hinted;
    V2fArray points;
    // Counts the runs, so a test can tell one run from none or from two.
    int calls = 0;
    void run() { ++calls; }
};

// Descriptors built by hand and passed straight to a row, where the node tests look theirs up in
// the PropertyManager. Each ties a value type to a member of RowsPlain.
struct RowsPlainProps {
    Property<RowsPlain, FixedSymbol> texture{ValueType::FixedSymbolName, "RowsPlain", "texture", "", true,
                                             &RowsPlain::texture, FixedSymbol()};
    // The attribute text is empty, so a row for this property shows the limits a number box gets
    // when the property names none.
    Property<RowsPlain, i64> big{ValueType::I64, "RowsPlain", "big", "", true, &RowsPlain::big, 0};
    // The tool tip is expected to be just the text between the quotes of hint, without the key.
    Property<RowsPlain, FixedSymbol> hinted{ValueType::FixedSymbolName, "RowsPlain", "hinted",
                                            "hint='The texture to render'", true, &RowsPlain::hinted, FixedSymbol()};
    // Has no hint, so its tool tip must stay empty. The same list also serves as the very long
    // value.
    Property<RowsPlain, V2fArray> points{ValueType::V2fList, "RowsPlain", "points", "", true, &RowsPlain::points, {}};
    CallbackProperty<RowsPlain, &RowsPlain::run> run{"RowsPlain", "run", ""};
};

// Rows made through addRow belong to the fixture, and the raw pointers it returns stay valid until
// TearDown.
class PropertyRowsTest : public KestraneTest::NodeUtilsFixture {
protected:
    void SetUp() override {
        NodeUtilsFixture::SetUp();
        kit = std::make_unique<TulvedKitTest::KitCanvasFixture>();
        GwenManager::instance().init();
    }
    // The rows go before the kit because their controllers were built on its canvas; a row left in
    // the vector would otherwise be destroyed after the canvas it was made for.
    void TearDown() override {
        rows.clear();
        kit.reset();
        GwenManager::instance().shutdown();
        NodeUtilsFixture::TearDown();
    }

    // Gives the row both the live node and its definition, which is why the tests compare the two.
    // The last argument is the stack reference; with null the row has no stackButton. An unknown
    // name is reported with EXPECT, since ASSERT can't be used in a function that returns a value.
    PropertyNodeDefController* nodeRow(Node* node, const char* name) {
        PropertyBase* live = PropertyManager::instance().findProperty("Node", name);
        EXPECT_NE(live, nullptr) << name;
        return addRow(std::make_unique<PropertyNodeDefController>(kit->canvas.get(), live, PropertyRowObject(node),
                                                                  node->def(), nullptr));
    }
    // Passes null for the definition, so the object itself is the one place a commit can write to.
    PropertyNodeDefController* plainRow(RowsPlain& object, PropertyBase* property) {
        return addRow(std::make_unique<PropertyNodeDefController>(kit->canvas.get(), property,
                                                                  PropertyRowObject(&object), nullptr, nullptr));
    }
    PropertyNodeDefController* addRow(std::unique_ptr<PropertyNodeDefController> row) {
        // The place comes from the number of rows before this one is added: the first sits at y
        // 10, the third at 10 + 20 * 2 = 50. With a height of 17 that leaves 3 pixels between
        // rows, so a pointer position hits one row at most.
        row->getEditor()->SetBounds(10, 10 + 20 * static_cast<int>(rows.size()), 200, 17);
        rows.push_back(std::move(row));
        // Lays out at once, so that positions taken by hover right afterwards are up to date.
        kit->canvas->LayoutNow();
        return rows.back().get();
    }
    // Types the text over the editor's text and presses Return.
    void commitTyped(PropertyNodeDefController* row, const std::string& text) {
        // Number rows pass this cast too, as their Numeric editor is also a Text. Editors of other
        // kinds stop here.
        auto* editor = dynamic_cast<Gwen::Controls::Property::Text*>(row->getEditor());
        // A failed ASSERT leaves this helper only; the calling test goes on with nothing
        // committed.
        ASSERT_NE(editor, nullptr);
        editor->Focus();
        editor->GetTextBox()->SetText(text, false);
        TulvedKitTest::kitTap(*kit, Gwen::Key::Return);
    }
    // Moves the pointer to the control's centre, converted from local to canvas coordinates. For
    // the first row's editor, 200 by 17 at (10, 10), local (100, 8) becomes (110, 18).
    void hover(Gwen::Controls::Base* control) {
        const Gwen::Point p = control->LocalPosToCanvas(Gwen::Point(control->Width() / 2, control->Height() / 2));
        kit->moveTo(p.x, p.y);
    }
    // Returns a fresh instance of a template that sets nothing but its name, so its values start
    // at the defaults. Templates from an earlier call are cleared first; further instances must
    // therefore come from instantiateTemplate, not from a second call.
    static Node* bushInstance() {
        TemplateManager& templates = TemplateManager::instance();
        templates.clear();
        // Being static, the document keeps its elements alive after the return. Clear drops the
        // tree of an earlier call before the new text is parsed.
        static TiXmlDocument document;
        document.Clear();
        document.Parse("<templates><node templateName=\"Bush\" /></templates>");
        // load is handed the node element inside the root, not the templates element itself.
        EXPECT_EQ(templates.load(document.RootElement()->FirstChildElement(), Symbol("level")), 0u);
        Node* node = NodeUtils::instantiateTemplate("Bush", nullptr);
        EXPECT_NE(node, nullptr);
        return node;
    }

    std::unique_ptr<TulvedKitTest::KitCanvasFixture> kit;
    // Owns the rows. Growth of the vector moves the unique_ptrs but not the controllers, so
    // pointers returned earlier remain good.
    std::vector<std::unique_ptr<PropertyNodeDefController>> rows;
};

TEST_F(PropertyRowsTest, APositionCommitIsOneUndoStepThatMovesTheNode) {
    Node* crate = defNode("crate");
    PropertyNodeDefController* row = nodeRow(crate, "position");
    EXPECT_EQ(row->getEditor()->GetPropertyValue(), "0.0 0.0");
    commitTyped(row, "4 -2");
    EXPECT_EQ(crate->position(), V2f(4.0f, -2.0f));
    // The definition has to follow the live node, or the move would be seen in the scene but not
    // kept.
    EXPECT_EQ(crate->def()->position, V2f(4.0f, -2.0f));
    UndoManager::instance().undo();
    EXPECT_EQ(crate->position(), V2f(0.0f, 0.0f));
    UndoManager::instance().redo();
    EXPECT_EQ(crate->position(), V2f(4.0f, -2.0f));
}

TEST_F(PropertyRowsTest, HoveringShowsTheDefinitionAndTheLiveValueReturnsAtTheNextRefresh) {
    Node* crate = defNode("crate");
    PropertyNodeDefController* row = nodeRow(crate, "position");
    // Moves the live node only; its definition stays at 0 0. That difference lets the test tell
    // which of the two the row shows.
    crate->setPosition(V2f(7.0f, 8.0f));
    row->refresh();
    const std::string live = row->getEditor()->GetPropertyValue();
    EXPECT_EQ(live, "7.0 8.0");
    hover(row->getEditor());
    EXPECT_EQ(row->getEditor()->GetPropertyValue(), "0.0 0.0");
    // A refresh while the pointer is still over the row must not put the live value back.
    row->refresh();
    EXPECT_EQ(row->getEditor()->GetPropertyValue(), "0.0 0.0");
    // The row covers x 10 to 210 and y 10 to 27, so this point is well outside it. The live text
    // is expected only after the refresh that follows.
    kit->moveTo(390, 290);
    row->refresh();
    EXPECT_EQ(row->getEditor()->GetPropertyValue(), live);
}

TEST_F(PropertyRowsTest, AnInstancesToggleFollowsItsOverrideRevertsAndAppliesToTheTemplate) {
    Node* bush = bushInstance();
    PropertyNodeDefController* row = nodeRow(bush, "position");
    EXPECT_FALSE(row->overrideToggle->Hidden());
    EXPECT_FALSE(row->applyButton->Hidden());
    EXPECT_FALSE(row->overrideToggle->GetToggleState());

    // An edit of an instance marks the property as overridden; the toggle picks that up at the
    // refresh, not necessarily at the commit.
    commitTyped(row, "3 1");
    row->refresh();
    EXPECT_TRUE(row->overrideToggle->GetToggleState());
    // Switched off: the template's value comes back, the mark goes.
    row->overrideToggle->SetToggleState(false);
    EXPECT_EQ(bush->position(), V2f(0.0f, 0.0f));
    // Overrides are looked up by defProperty, the definition's side of the property, not by the
    // live one the row was built with.
    EXPECT_FALSE(TemplateManager::instance().isOverridden(bush, row->defProperty));

    // Overrides again with another value, so that the apply step has something to carry to the
    // template.
    commitTyped(row, "5 6");
    row->refresh();
    ASSERT_TRUE(row->overrideToggle->GetToggleState());
    auto* templ = static_cast<NodeTemplate*>(TemplateManager::instance().getNodeTemplate(Symbol("Bush")));
    ASSERT_NE(templ, nullptr);
    // Calls the handler directly, so neither the button's place nor the pointer matters here.
    row->applyButton->onPress.Call(row->applyButton);
    EXPECT_EQ(templ->def.position, V2f(5.0f, 6.0f));
    // Once the template holds 5 6 as well, the instance no longer differs from it, so the mark
    // goes while the position stays.
    EXPECT_FALSE(TemplateManager::instance().isOverridden(bush, row->defProperty));
    row->refresh();
    EXPECT_FALSE(row->overrideToggle->GetToggleState());
    EXPECT_EQ(bush->position(), V2f(5.0f, 6.0f));
}

// An instance's row shows its buttons at the right; the value's box, and
// so every bit of its text that is drawn, ends short of them, also for a
// value far wider than the box.
TEST_F(PropertyRowsTest, AValueEndsShortOfTheRowsButtons) {
    Node* bush = bushInstance();
    PropertyNodeDefController* row = nodeRow(bush, "position");
    commitTyped(row, "-299.99832 -254.73018");
    row->refresh();
    // As narrow as the Inspector's value column.
    row->getEditor()->SetWidth(104);
    kit->canvas->LayoutNow();
    auto* editor = dynamic_cast<Gwen::Controls::Property::Text*>(row->getEditor());
    ASSERT_NE(editor, nullptr);
    Gwen::Controls::TextBox* box = editor->GetTextBox();
    // Starts at the editor's right edge and is lowered to the left edge of the leftmost button,
    // whichever of the two that is.
    int buttonsLeft = editor->Width();
    for (Gwen::Controls::Base* button : {static_cast<Gwen::Controls::Base*>(row->overrideToggle),
                                         static_cast<Gwen::Controls::Base*>(row->applyButton)}) {
        ASSERT_FALSE(button->Hidden());
        buttonsLeft = std::min(buttonsLeft, button->X());
    }
    // Makes sure the case is the intended one: if the text fitted its box, the check of the box's
    // end would say nothing about long values.
    EXPECT_GT(box->TextSize().x, box->Width()) << "the value is wider than its box";
    EXPECT_GT(box->Width(), 0);
    // Asks for at least 3 pixels between box and button. With buttons starting at 70, the box may
    // reach 67 but not 68.
    EXPECT_LE(box->X() + box->Width() + 3, buttonsLeft)
        << "the box reaches " << box->X() + box->Width() << ", the buttons start at " << buttonsLeft;
}

TEST_F(PropertyRowsTest, ANodeThatIsNoInstanceShowsNeitherToggleNorApply) {
    // A node from defNode comes from no template, so there is nothing to override or to apply to.
    PropertyNodeDefController* row = nodeRow(defNode("crate"), "position");
    EXPECT_TRUE(row->overrideToggle->Hidden());
    EXPECT_TRUE(row->applyButton->Hidden());
    // Null rather than hidden, because nodeRow passes no stack reference.
    EXPECT_EQ(row->stackButton, nullptr);
}

TEST_F(PropertyRowsTest, EditorsNumberLimitsAndToolTipsComeFromTheProperty) {
    RowsPlainProps props;
    RowsPlain object;
    EXPECT_NE(dynamic_cast<Gwen::Controls::Property::TextureProperty*>(plainRow(object, &props.texture)->getEditor()),
              nullptr);
    // A 64-bit integer gets the same number box as other numbers.
    auto* number = dynamic_cast<Gwen::Controls::Property::Numeric*>(plainRow(object, &props.big)->getEditor());
    ASSERT_NE(number, nullptr);
    auto* box = dynamic_cast<Gwen::Controls::NumericTextBox*>(number->GetTextBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetMin(), -99999.0f);
    EXPECT_EQ(box->GetMax(), 99999.0f);
    EXPECT_EQ(box->GetPrecision(), 3);
    EXPECT_EQ(plainRow(object, &props.hinted)->getEditor()->GetToolTip(), "The texture to render");
    EXPECT_EQ(plainRow(object, &props.points)->getEditor()->GetToolTip(), "");
}

TEST_F(PropertyRowsTest, ACallbackRowsButtonRunsTheCallback) {
    RowsPlainProps props;
    RowsPlain object;
    auto* editor = dynamic_cast<Gwen::Controls::Property::Callback*>(plainRow(object, &props.run)->getEditor());
    ASSERT_NE(editor, nullptr);
    // InputMouseButton carries no position, so the pointer has to be over the button before the
    // press.
    hover(editor->GetButton());
    kit->canvas->InputMouseButton(0, true);
    kit->canvas->InputMouseButton(0, false);
    // Press and release together make one run, not two.
    EXPECT_EQ(object.calls, 1);
}

TEST_F(PropertyRowsTest, AStackButtonPutsItsReferenceOnTheStack) {
    Node* crate = defNode("crate");
    // The row takes over the reference through the move below, so ref is empty afterwards and must
    // not be used again.
    auto ref = std::make_unique<Gwen::Controls::HeldObjectRef>();
    ref->kind = 4;
    ref->name = Symbol("crate.position");
    PropertyNodeDefController* row = addRow(std::make_unique<PropertyNodeDefController>(
        kit->canvas.get(), PropertyManager::instance().findProperty("Node", "position"), PropertyRowObject(crate),
        crate->def(), std::move(ref)));
    ASSERT_NE(row->stackButton, nullptr);
    row->stackButton->onPress.Call(row->stackButton);
    const std::vector<Symbol> held = GwenManager::instance().stackBox->storedList();
    ASSERT_EQ(held.size(), 1u);
    // The stack keeps a text, not a pointer: the prefix #PROPERTY# followed by the reference's
    // name.
    EXPECT_STREQ(held[0].c_str(), "#PROPERTY#crate.position");
}

// The row shows and commits the whole text: a cut would take the points
// the display doesn't show.
TEST_F(PropertyRowsTest, ALongValueIsShownAndCommittedWhole) {
    RowsPlainProps props;
    RowsPlain object;
    // Halves and quarters of this size are exact in a float, so the values can survive the way
    // through text and be compared with ==. The x values run from 1000.5 to 1000.5 + 599 = 1599.5.
    for (int i = 0; i < 600; ++i) object.points.push_back(V2f(1000.5f + static_cast<float>(i), -2000.25f));
    PropertyNodeDefController* row = plainRow(object, &props.points);
    const std::string shown = row->getEditor()->GetPropertyValue();
    // Guards the size of the case: the text has to exceed 8192 characters for a cut at that length
    // to show.
    EXPECT_GT(shown.size(), 8192u);
    // Commits the shown text unedited, so any point missing from it would be lost from the object
    // too. The last point is the one a cut would take first.
    row->getEditor()->DoCommit(row->getEditor());
    ASSERT_EQ(object.points.size(), 600u);
    EXPECT_EQ(object.points.back(), V2f(1599.5f, -2000.25f));
}

// A node that goes between two refreshes (a spawned node expiring) leaves
// its rows empty and deaf, never reading or writing the freed node.
TEST_F(PropertyRowsTest, ARowWhoseNodeWentShowsNothingAndIgnoresCommits) {
    Node* crate = defNode("crate");
    PropertyNodeDefController* row = nodeRow(crate, "position");
    Node::destroy(crate, false);
    // Created right after the destroy, so it may take the freed node's place. A row that still
    // wrote through its old pointer could then move this node, which the position check below
    // would catch.
    Node* other = defNode("other");
    row->refresh();
    EXPECT_EQ(row->getEditor()->GetPropertyValue(), "");
    hover(row->getEditor());
    commitTyped(row, "9 9");
    EXPECT_EQ(other->position(), V2f(0.0f, 0.0f));
    EXPECT_TRUE(UndoManager::instance().entries().empty());
    // The toggle and the apply button have to cope with the missing node as well; getting through
    // both calls is the whole check.
    row->overrideToggle->SetToggleState(true);
    row->applyButton->onPress.Call(row->applyButton);
}

// A number row writes at Return (and at every step key); the whole edit,
// typed over the old text and ended with Return, is one undo step, and the
// next edit of the same row is a step of its own.
TEST_F(PropertyRowsTest, ANumberTypedKeyByKeyIsOneUndoStep) {
    Node* node = defNode("wheel");
    PropertyNodeDefController* row = nodeRow(node, "rotation");
    auto* editor = dynamic_cast<Gwen::Controls::Property::Text*>(row->getEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(dynamic_cast<Gwen::Controls::Property::Numeric*>(editor), nullptr);
    UndoManager& undo = UndoManager::instance();
    // Clears the box with single keys: End puts the caret behind the text, and eight Backspaces
    // are more than enough for a text such as 45.000, which has six characters. Backspaces on an
    // empty box do no harm.
    const auto typeOver = [&](const char* text) {
        editor->Focus();
        TulvedKitTest::kitTap(*kit, Gwen::Key::End);
        for (int i = 0; i < 8; ++i) TulvedKitTest::kitTap(*kit, Gwen::Key::Backspace);
        TulvedKitTest::kitType(*kit, text);
        TulvedKitTest::kitTap(*kit, Gwen::Key::Return);
    };
    // 45 degrees in radians. The row is typed in degrees while the node and its definition hold
    // radians.
    const float quarter = 0.7853982f;
    typeOver("45");
    EXPECT_NEAR(node->rotation(), quarter, 1e-6f);
    typeOver("90");
    EXPECT_NEAR(node->rotation(), 2.0f * quarter, 1e-6f);
    EXPECT_NEAR(node->def()->rotation, 2.0f * quarter, 1e-6f);
    // Takes back the 90 alone. If the two edits had been merged, the rotation would already be 0
    // here instead of 45 degrees.
    undo.undo();
    EXPECT_NEAR(node->rotation(), quarter, 1e-6f);
    EXPECT_NEAR(node->def()->rotation, quarter, 1e-6f);
    undo.undo();
    // Compared exactly, because undo must bring back the starting value itself and not one that
    // went through the degrees.
    EXPECT_EQ(node->rotation(), 0.0f);
    EXPECT_EQ(node->def()->rotation, 0.0f);
    undo.redo();
    EXPECT_NEAR(node->rotation(), quarter, 1e-6f);
    undo.redo();
    EXPECT_NEAR(node->def()->rotation, 2.0f * quarter, 1e-6f);
}

// A text that is no finite value of the row's type ("nan nan", a number no
// float holds, an empty text) is refused: the node, its definition and the
// undo history stay as they were, and the row shows the value again.
TEST_F(PropertyRowsTest, ATextThatIsNoFiniteValueIsRefusedAndTheRowShowsItsValueAgain) {
    Node* crate = defNode("crate");
    PropertyNodeDefController* position = nodeRow(crate, "position");
    // The second row has another default, 1 1, so a refusal that fell back to zero would be
    // noticed.
    PropertyNodeDefController* scale = nodeRow(crate, "scale");
    commitTyped(position, "4 -2");
    ASSERT_EQ(crate->def()->position, V2f(4.0f, -2.0f));
    UndoManager& undo = UndoManager::instance();
    // Taken after the valid edit, so the count to keep is not that of an empty history.
    const u32 entries = undo.size();
    // One refused text: the row it is typed into and what that row must show afterwards.
    struct Case {
        PropertyNodeDefController* row;
        const char* text;
        const char* shown;
    } cases[] = {{position, "nan nan", "4.0 -2.0"}, {position, "1e39 5", "4.0 -2.0"}, {position, "", "4.0 -2.0"},
                 {position, "7", "4.0 -2.0"},        {scale, "", "1.0 1.0"},           {scale, "inf 1", "1.0 1.0"}};
    for (const Case& c : cases) {
        commitTyped(c.row, c.text);
        EXPECT_EQ(c.row->getEditor()->GetPropertyValue(), c.shown) << c.text;
        EXPECT_EQ(crate->position(), V2f(4.0f, -2.0f)) << c.text;
        EXPECT_EQ(crate->def()->position, V2f(4.0f, -2.0f)) << c.text;
        EXPECT_EQ(crate->def()->scale, V2f(1.0f, 1.0f)) << c.text;
        EXPECT_EQ(undo.size(), entries) << c.text;
    }
    // Nor does the edit operation itself take one.
    NodeUtils::setProperty(position->property, crate, position->defProperty, crate->def(), "nan nan");
    EXPECT_EQ(crate->def()->position, V2f(4.0f, -2.0f));
}

// The rotation row, a number box, refuses what the text rows refuse, typed
// key by key over its text as a designer types: no prefix on the way that
// happened to be a number is written, and Return shows the old value.
TEST_F(PropertyRowsTest, TheRotationRowRefusesWhatTheOtherRowsRefuse) {
    Node* crate = defNode("crate");
    PropertyNodeDefController* row = nodeRow(crate, "rotation");
    auto* editor = dynamic_cast<Gwen::Controls::Property::Text*>(row->getEditor());
    ASSERT_NE(editor, nullptr);
    // Selects everything and deletes it with one Backspace, so the new text starts from an empty
    // box whatever length the old one had.
    const auto typeOver = [&](const char* text) {
        editor->Focus();
        static_cast<Gwen::Controls::TextBox*>(editor->GetTextBox())->SelectAll();
        TulvedKitTest::kitTap(*kit, Gwen::Key::Backspace);
        TulvedKitTest::kitType(*kit, text);
        TulvedKitTest::kitTap(*kit, Gwen::Key::Return);
    };
    typeOver("10");
    // 10 degrees are about 0.17453292 radians. The float is kept as stored, so the checks after
    // each refusal can ask for the very same value.
    const f32 ten = crate->rotation();
    ASSERT_NEAR(ten, 0.17453292f, 1e-7f);
    ASSERT_EQ(crate->def()->rotation, ten);
    row->refresh();
    const std::string shown = row->getEditor()->GetPropertyValue();
    UndoManager& undo = UndoManager::instance();
    const u32 entries = undo.size();
    // Several of these pass through valid numbers on the way: "1e39 5" is 1 after one key and 1e3,
    // that is 1000, after three. Writing at each key would turn the node before Return refuses the
    // whole.
    for (const char* text : {"1e39 5", "1e999", "-inf 3", "", "nan", "1e"}) {
        typeOver(text);
        EXPECT_EQ(crate->rotation(), ten) << text;
        EXPECT_EQ(crate->def()->rotation, ten) << text;
        EXPECT_EQ(undo.size(), entries) << text;
        // Checked before the refresh as well as after it, since the Return itself has to restore
        // the text.
        EXPECT_EQ(row->getEditor()->GetPropertyValue(), "10.000") << text << ": the old value again";
        row->refresh();
        EXPECT_EQ(row->getEditor()->GetPropertyValue(), shown) << text;
    }
    // A valid text still goes through after the refusals: -90 degrees give -1.5707963.
    typeOver("-90");
    EXPECT_NEAR(crate->def()->rotation, -1.5707963f, 1e-6f);
}

// Opening the row's colour pop-up writes nothing (the boulder's 0.55 0.55
// 0.6 stays as it is, and the level is not marked unsaved). Colours typed
// in the picker's hexadecimal text while the row owns it are one undo step,
// however many keys; a colour on its way changes nothing, and the colour
// kept is exactly the one typed and shown. After the undo the row and the
// open picker show what the component has again.
TEST_F(PropertyRowsTest, AColourTypedInHexIsOneUndoStepAndKeepsWhatItShows) {
    // Done before the pop-up opens, since the test later clicks at a point inside it.
    kit->canvas->SetSize(1280, 720);
    Node* post = defNode("post");
    auto* renderer = static_cast<WayPointRenderer*>(NodeUtils::addComponent(post, WayPointRenderer::s_componentType.id));
    ASSERT_NE(renderer, nullptr);
    PropertyBase* live = renderer->findProperty("color");
    ASSERT_NE(live, nullptr);
    auto* def = static_cast<WayPointRenderer::Def*>(renderer->ownDef());
    const V4f boulder(0.55f, 0.55f, 0.6f, 1.0f);
    // Definition and live component are set one by one without an undo entry, so both start from
    // the same colour and the history stays as it was.
    def->color = boulder;
    live->fromText(renderer, "0.55 0.55 0.6 1");
    ASSERT_EQ(renderer->color(), boulder);
    // The component's own definition is passed here, not that of the node it sits on. The cast
    // hands the renderer over as a Component.
    PropertyNodeDefController* row = addRow(std::make_unique<PropertyNodeDefController>(
        kit->canvas.get(), live, PropertyRowObject(static_cast<Component*>(renderer)), renderer->ownDef(), nullptr));
    auto* selector = dynamic_cast<Gwen::Controls::Property::HSVAColorSelector*>(row->getEditor());
    ASSERT_NE(selector, nullptr);
    UndoManager& undo = UndoManager::instance();
    const u32 entries = undo.size();
    const u64 changes = undo.changeCount();
    selector->Focus();
    kit->frame();
    ASSERT_NE(selector->GetPicker(), nullptr);
    EXPECT_EQ(def->color, boulder) << "opening wrote";
    EXPECT_EQ(renderer->color(), boulder);
    EXPECT_EQ(undo.changeCount(), changes);
    Gwen::Controls::Base* hex = selector->GetPicker()->FindChildByName("HexColor");
    ASSERT_NE(hex, nullptr);
    // 0.55 * 255 = 140.25 becomes 140, hex 8c, and 0.6 * 255 = 153 is hex 99. Reading 8c back
    // would give 140 / 255, about 0.549, so a pop-up that wrote its own text on opening would
    // change the colour slightly.
    EXPECT_EQ(static_cast<Gwen::Controls::TextBox*>(hex)->GetText(), "8c8c99");
    const Gwen::Point at = hex->LocalPosToCanvas(Gwen::Point(hex->Width() / 2, hex->Height() / 2));
    kit->click(at.x, at.y);
    ASSERT_TRUE(hex->HasFocus());
    EXPECT_EQ(def->color, boulder) << "a click into the pop-up wrote";
    // Typing replaces the 8c8c99 in the field. Nothing is written until six digits stand there;
    // with the next two the text is ff0000, plain red.
    TulvedKitTest::kitType(*kit, "ff00");
    EXPECT_EQ(def->color, boulder) << "four digits are no colour yet";
    TulvedKitTest::kitType(*kit, "00");
    EXPECT_EQ(def->color, V4f(1.0f, 0.0f, 0.0f, 1.0f));
    static_cast<Gwen::Controls::TextBox*>(hex)->SelectAll();
    TulvedKitTest::kitType(*kit, "10f1a0");
    EXPECT_EQ(static_cast<Gwen::Controls::TextBox*>(hex)->GetText(), "10f1a0");
    // The pairs of 10f1a0 read as 16, 241 and 160 out of 255.
    const V4f typed(16.0f / 255.0f, 241.0f / 255.0f, 160.0f / 255.0f, 1.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(def->color[i], typed[i], 1e-6f) << i;
    EXPECT_NEAR(renderer->color()[1], typed[1], 1e-6f);
    // Red and 10f1a0 were both written while the picker stayed open, yet this one undo must go
    // back past both to the boulder's colour.
    undo.undo();
    EXPECT_EQ(def->color, boulder) << "one undo takes the typed colour back";
    EXPECT_EQ(renderer->color(), boulder);
    EXPECT_EQ(undo.size(), entries);
    row->refresh();
    // The picker shows the rounded bytes, while the definition must keep the exact 0.55; showing a
    // value is not an edit.
    EXPECT_EQ(Gwen::U32ToColor(selector->GetPicker()->GetColor()), Gwen::Color(140, 140, 153, 255));
    EXPECT_EQ(static_cast<Gwen::Controls::TextBox*>(hex)->GetText(), "8c8c99");
    EXPECT_EQ(def->color, boulder) << "showing the undone colour wrote";
    EXPECT_EQ(undo.size(), entries);
}

// An undone edit of an instance's row takes its override mark back; the
// refresh that shows the mark gone is no revert by the user, and the edit
// can still be redone.
TEST_F(PropertyRowsTest, TheRefreshAfterAnUndoKeepsTheRedo) {
    Node* node = bushInstance();
    ASSERT_NE(node, nullptr);
    PropertyNodeDefController* row = nodeRow(node, "pivot");
    commitTyped(row, "1 2");
    ASSERT_EQ(node->def()->pivot, V2f(1.0f, 2.0f));
    ASSERT_TRUE(TemplateManager::instance().isOverridden(node, row->defProperty));
    row->refresh();
    ASSERT_TRUE(row->overrideToggle->GetToggleState());
    UndoManager& undo = UndoManager::instance();
    undo.undo();
    ASSERT_EQ(node->def()->pivot, V2f(0.0f, 0.0f));
    // Counted after the undo, so an edit recorded by the refresh would show up here, and it would
    // also discard the redo tried below.
    const u32 entries = undo.size();
    // The toggle goes from on to off in this call. The same change made by a user is a revert, as
    // the toggle test has it, so the row must tell the two apart.
    row->refresh();
    EXPECT_EQ(undo.size(), entries) << "the refresh recorded an edit";
    undo.redo();
    EXPECT_EQ(node->def()->pivot, V2f(1.0f, 2.0f));
    EXPECT_TRUE(TemplateManager::instance().isOverridden(node, row->defProperty));
}

// A row given the value it already holds (as when it shows a value anew
// while it keeps the keyboard) records nothing, and an undone edit can
// still be redone.
TEST_F(PropertyRowsTest, TheValueARowAlreadyHoldsRecordsNothingAndKeepsTheRedo) {
    Node* node = bushInstance();
    ASSERT_NE(node, nullptr);
    PropertyNodeDefController* row = nodeRow(node, "pivot");
    commitTyped(row, "1 2");
    ASSERT_EQ(node->def()->pivot, V2f(1.0f, 2.0f));
    UndoManager& undo = UndoManager::instance();
    undo.undo();
    ASSERT_EQ(node->def()->pivot, V2f(0.0f, 0.0f));
    const u32 entries = undo.size();
    // Commits the row's own text while an undone edit is waiting. Recording it as a new edit would
    // drop that redo.
    commitTyped(row, row->getValueText());
    EXPECT_EQ(undo.size(), entries) << "the same value recorded an edit";
    undo.redo();
    EXPECT_EQ(node->def()->pivot, V2f(1.0f, 2.0f));
}

// A component's row writes the live value and the component's own
// definition (what the level saves) as one step, and one undo takes both.
TEST_F(PropertyRowsTest, AComponentRowWritesItsDefinitionAndOneUndoTakesBothBack) {
    Node* post = defNode("post");
    auto* renderer = static_cast<WayPointRenderer*>(NodeUtils::addComponent(post, WayPointRenderer::s_componentType.id));
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->ownDef(), nullptr);
    PropertyBase* live = renderer->findProperty("color");
    ASSERT_NE(live, nullptr);
    PropertyNodeDefController* row = addRow(std::make_unique<PropertyNodeDefController>(
        kit->canvas.get(), live, PropertyRowObject(static_cast<Component*>(renderer)), renderer->ownDef(), nullptr));
    EXPECT_NE(dynamic_cast<Gwen::Controls::Property::HSVAColorSelector*>(row->getEditor()), nullptr);
    // Sets the text and commits it in two steps; the commit is what writes to the component.
    row->getEditor()->SetPropertyValue("1 0 0.5 1", false);
    row->getEditor()->DoCommit(row->getEditor());
    auto* def = static_cast<WayPointRenderer::Def*>(renderer->ownDef());
    EXPECT_EQ(renderer->color(), V4f(1.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(def->color, V4f(1.0f, 0.0f, 0.5f, 1.0f));
    // A single call has to bring back both copies. White, 1 1 1 1, is the colour the component
    // started with.
    UndoManager::instance().undo();
    EXPECT_EQ(renderer->color(), V4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(def->color, V4f(1.0f, 1.0f, 1.0f, 1.0f));
    UndoManager::instance().redo();
    EXPECT_EQ(def->color, V4f(1.0f, 0.0f, 0.5f, 1.0f));
}

// A template row passes its value to the instances that keep the
// template's value and leaves an overriding one alone.
TEST_F(PropertyRowsTest, ATemplateRowChangesTheInstancesThatDoNotOverrideIt) {
    Node* first = bushInstance();
    Node* second = NodeUtils::instantiateTemplate("Bush", nullptr);
    Node* moved = NodeUtils::instantiateTemplate("Bush", nullptr);
    ASSERT_TRUE(second && moved);
    // Gives this instance a position of its own before the template changes, which makes it the
    // overriding one.
    NodeUtils::moveTo(moved, V2f(9.0f, 9.0f), true, false);
    auto* templ = static_cast<NodeTemplate*>(TemplateManager::instance().getNodeTemplate(Symbol("Bush")));
    // The constructor takes just the canvas and a value type; the property, template, class and
    // definition must be filled in before the first commit.
    Gwen::Controllers::TemplateNodeController row(kit->canvas.get(), ValueType::Vec2f);
    // Looked up under Node::Def, since a template holds a definition and no live node.
    row.defProperty = PropertyManager::instance().findProperty("Node::Def", "position");
    row.nodeTemplate = templ;
    row.ownerClass = Symbol("Node");
    row.def = &templ->def;
    row.getEditor()->SetPropertyValue("2 3", false);
    row.getEditor()->DoCommit(row.getEditor());
    EXPECT_EQ(templ->def.position, V2f(2.0f, 3.0f));
    for (Node* follower : {first, second}) {
        EXPECT_EQ(follower->position(), V2f(2.0f, 3.0f));
        EXPECT_EQ(follower->def()->position, V2f(2.0f, 3.0f));
    }
    EXPECT_EQ(moved->position(), V2f(9.0f, 9.0f));
    // Unlike a node's row, this one leaves no undo entry.
    EXPECT_TRUE(UndoManager::instance().entries().empty());
    row.refresh();
    EXPECT_EQ(row.getEditor()->GetPropertyValue(), "2 3");
}

struct RowsConfigObject {
    int calls = 0;
    bool flag = false;
    void run() { ++calls; }
};

TEST_F(PropertyRowsTest, AConfigurationValueBoundToACallbackRunsItAndOthersStoreTheirText) {
    // The PropertyManager is a singleton that outlives the test, so a repeated run in the same
    // process must not register the property twice.
    static bool registered = false;
    if (!registered) {
        registered = true;
        PropertyManager::instance().registerProperty(
            new CallbackProperty<RowsConfigObject, &RowsConfigObject::run>("RowsConfigObject", "run", ""));
    }
    RowsConfigObject object;
    ConfigurationManager& config = ConfigurationManager::instance();
    // The address is passed as void*, which drops its type; the class name in RowsConfigObject.run
    // has to match the object really passed.
    config.registerProperty("rowsRun", "RowsConfigObject.run", static_cast<void*>(&object), "rowsTest", true, false);
    ConfigurationValue* bound = config.findValue("rowsRun", "rowsTest");
    ConfigurationValue* plain = config.addValue("rowsText", "rowsTest", Symbol(), true, false);
    ASSERT_TRUE(bound && plain);
    Gwen::Controllers::ConfigurationNodeController runRow(kit->canvas.get(), ValueType::Callback);
    runRow.value = bound;
    // No text is set: for a callback row the commit itself is the call.
    runRow.getEditor()->DoCommit(runRow.getEditor());
    EXPECT_EQ(object.calls, 1);
    Gwen::Controllers::ConfigurationNodeController textRow(kit->canvas.get(), ValueType::String);
    textRow.value = plain;
    textRow.getEditor()->SetPropertyValue("hello", false);
    textRow.getEditor()->DoCommit(textRow.getEditor());
    EXPECT_EQ(config.getValueText(plain), "hello");
    EXPECT_EQ(textRow.getValueText(), "hello");
    // The manager outlives this test while the bound value refers to the local object, so it must
    // be removed before that goes out of scope.
    config.removeValue("rowsRun", "rowsTest");
    config.removeValue("rowsText", "rowsTest");
}

TEST_F(PropertyRowsTest, AnEditedShaderParameterGetsItsDefinitionEntry) {
    Shader::Parameter<f32> parameter(ValueType::F32, -1, 0.5f);
    Material::Def definition;
    Gwen::Controllers::ShaderParameterNodeController row(kit->canvas.get(), ValueType::F32);
    row.parameter = &parameter;
    row.parameterName = FixedSymbol("glow");
    row.materialDefinition = &definition;
    row.getEditor()->SetPropertyValue("0.75", false);
    row.getEditor()->DoCommit(row.getEditor());
    EXPECT_EQ(parameter.value, 0.75f);
    // Asked with count first, because looking up a missing key with [] could add an empty entry.
    ASSERT_EQ(definition.parameters.count(FixedSymbol("glow")), 1u);
    EXPECT_EQ(definition.parameters[FixedSymbol("glow")], "0.75");
    EXPECT_FALSE(row.getValueText().empty());
}

} // namespace TulvedPropertyRowTests
