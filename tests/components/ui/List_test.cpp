/*
 * Builds small menus by hand and checks how a list and its options highlight, keep busy and step
 * slider values. The fixtures create a menu node with the list and option nodes as its children,
 * load the components, then run init stages 2 to 4 before a test touches them. Tests then call the
 * components directly or send events to an option's node, and read back values, positions, colours
 * and the labels that record() collects from events. Time passes through tick(), so busy periods
 * and fades are checked at chosen moments. Tests that loop over rows build a new menu per row and
 * tear the old one down first.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "../logic/EventLogicTestSupport.h"
#include "components/ui/List.h"
#include "components/ui/ListOption.h"
#include "components/ui/LocalizedLabel.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/actions/ActionManager.h"

namespace {

using namespace TUL;
using KestraneTest::EventLogicFixture;

class ListWidgetTest : public EventLogicFixture {
protected:
    // A menu root with a list node and one option node per entry, the
    // options flagged as sliders where asked; stages 2 to 4 run.
    List* build(std::vector<bool> sliders, bool wrap) {
        menu = Node::create("menu", Symbol());
        Node* listNode = Node::create("list", Symbol());
        menu->addChild(listNode->handle());
        List::Def listDef;
        listDef.wrap = wrap;
        listDef.autolayout = false;
        List* list = load<List>(listNode, listDef);
        for (std::size_t i = 0; i < sliders.size(); ++i) {
            Node* at = Node::create(("option" + std::to_string(i)).c_str(), Symbol());
            menu->addChild(at->handle());
            ListOption::Def def;
            // The id equals the option's place in optionNodes, so setHighlighted(1) lights the
            // node at optionNodes[1].
            def.id = static_cast<i32>(i);
            def.isSlider = sliders[i];
            options.push_back(load<ListOption>(at, def));
            optionNodes.push_back(at);
        }
        // The stages a level load runs, the options' first.
        for (u32 stage = 2; stage <= 4; ++stage) {
            for (ListOption* option : options) option->setInitStage(stage);
            if (list) list->setInitStage(stage);
        }
        return list;
    }
    // Plain pointers into the current scene. build() replaces menu but appends to the two vectors,
    // so a test that builds again after destroying the nodes must empty them first; otherwise the
    // stage loop would call setInitStage on destroyed options.
    Node* menu = nullptr;
    std::vector<Node*> optionNodes;
    std::vector<ListOption*> options;
};

TEST_F(ListWidgetTest, HighlightWrapsOrClampsAndAnEmptyListHasNone) {
    struct Row {
        bool wrap;
        i32 from;
        i32 to;
        i32 expected;
    };
    // The second number is a target index, not a step. With wrap, an index past the end counts on
    // from the start (7 in three options gives 7 - 6 = 1), but an index below zero lands on the
    // last option however far below it is: -5 gives 2, where a plain modulo would give 1. Without
    // wrap, -1 stops at 0 and 9 at 2.
    const Row rows[] = {{true, 0, -1, 2}, {true, 2, 3, 0}, {true, 0, 7, 1}, {true, 0, -5, 2},
                        {false, 0, -1, 0}, {false, 1, 9, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " -> " + std::to_string(row.to));
        List* list = build({false, false, false}, row.wrap);
        ASSERT_NE(nullptr, list);
        list->setHighlighted(row.from);
        list->setHighlighted(row.to);
        EXPECT_EQ(row.expected, list->getHighlighted());
        Node::destroyAll();
        optionNodes.clear();
        options.clear();
    }
    // With no options there is no index to clamp to: the highlight stays at -1 after a move, the
    // option is null and the slider value is -1, yet canSelect() still holds.
    List* empty = build({}, false);
    empty->moveHighlight(1);
    EXPECT_EQ(-1, empty->getHighlighted());
    EXPECT_TRUE(empty->canSelect());
    EXPECT_EQ(nullptr, empty->getHighlightedOption());
    EXPECT_EQ(-1, empty->getHighlightedSliderValue());
}

TEST_F(ListWidgetTest, AMoveTellsTheOptionsInOrderThenTheRoot) {
    List* list = build({false, false, true}, false);
    for (std::size_t i = 0; i < optionNodes.size(); ++i)
        for (const char* event : {"onHighlighted", "onNewHighlighted", "onDeHighlighted"})
            record(optionNodes[i], event, (std::to_string(i) + " " + event).c_str());
    record(menu, "highlighted", "root highlighted");
    list->setHighlighted(1);
    // Options hear in index order, not old highlight first. Each option except the new one is told
    // "onDeHighlighted", so 0 and 2 both hear it although at most one of them was lit. The root
    // comes last, when the options have already been told.
    const std::vector<std::string> expected = {"0 onDeHighlighted", "1 onHighlighted", "1 onNewHighlighted",
                                               "2 onDeHighlighted", "root highlighted"};
    EXPECT_EQ(expected, labels());
    // Staying at the end re-announces without "onNewHighlighted".
    list->setHighlighted(0);
    // Wrap is off, so the step from 0 to -1 is clamped back to 0.
    list->moveHighlight(-1);
    EXPECT_EQ(0, list->getHighlighted());
}

// A list released while its busy period runs must not end the busy period
// of the list that takes its slot.
TEST_F(ListWidgetTest, AReleasedListsBusyPeriodLeavesTheNextListAlone) {
    List* first = build({}, false);
    // select() starts the busy period even in a list without options, so this test needs none.
    first->select();
    EXPECT_TRUE(first->isBusy());
    tick(0.125);
    Node::destroyAll();
    optionNodes.clear();
    List* second = build({}, false);
    // Selected at 0.125 s, so this busy period of 0.5 s ends at 0.625 s; the ticks below look at
    // 0.5 s and at 0.75 s, on either side of that end.
    second->select();
    ASSERT_TRUE(second->isBusy());
    // At the first list's end (0.5 s), before the second's (0.625 s).
    tick(0.375);
    EXPECT_TRUE(second->isBusy());
    tick(0.25);
    EXPECT_FALSE(second->isBusy());
}

// The values come from the label's text; stepping follows the values'
// direction, not the key's, and a clamped step sends nothing.
TEST_F(ListWidgetTest, ASliderTakesItsValuesFromItsLabelAndStepsByThem) {
    struct Row {
        bool wrap;
        i32 start;
        const char* event;
        i32 value;
        const char* sent;
    };
    // Without wrap, "right" from the last value 2 stays there silently. With wrap, "left" from 0
    // goes to 2; the value has risen, so "sliderR" is sent although the key was "left".
    const Row rows[] = {{false, 2, "right", 2, ""}, {false, 2, "left", 1, "sliderL"}, {true, 0, "left", 2, "sliderR"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.event) + " from " + std::to_string(row.start));
        menu = Node::create("menu", Symbol());
        Node* listNode = Node::create("list", Symbol());
        menu->addChild(listNode->handle());
        List* list = load<List>(listNode, List::Def());
        Node* at = Node::create("slider", Symbol());
        menu->addChild(at->handle());
        ListOption::Def def;
        def.id = 0;
        def.isSlider = true;
        def.wrap = row.wrap;
        ListOption* option = load<ListOption>(at, def);
        LocalizedLabel* label = KestraneTest::addTo<LocalizedLabel>(at);
        ASSERT_NE(nullptr, label);
        // The text must be set before the stages run, since the option has taken its values from
        // it by their end: split at the commas, with the spaces around each entry dropped. The
        // label then shows just the current value.
        label->setText("Low , Medium,High");
        for (u32 stage = 2; stage <= 4; ++stage) {
            option->setInitStage(stage);
            list->setInitStage(stage);
        }
        EXPECT_EQ((std::vector<std::string>{"Low", "Medium", "High"}), option->values);
        EXPECT_EQ("Low", label->text());
        option->setSliderValue(row.start);
        // Recording starts after the start value is set, so the labels hold only what the step
        // itself sends.
        record(at, "sliderL", "sliderL");
        record(at, "sliderR", "sliderR");
        EventManager::instance().send(at, row.event, nullptr);
        EXPECT_EQ(row.value, option->sliderValue);
        EXPECT_EQ(option->values[static_cast<std::size_t>(row.value)], label->text());
        const std::vector<std::string> sent = labels();
        EXPECT_EQ(std::string(row.sent), sent.empty() ? std::string() : sent.back());
        // This test loads its option itself and leaves options and optionNodes empty, so there is
        // nothing to clear here.
        freshScene();
    }
}

// A slider option of three values with its own sprite (the option's colour
// and the value's frame), a label 40 wide and two arrows 10 wide.
struct SliderParts {
    // Pointers into the scene that slider() built; they are of no use once its nodes are
    // destroyed.
    ListOption* option = nullptr;
    LocalizedLabel* label = nullptr;
    SpriteRenderer* sprite = nullptr;
    // Index 0 is the left arrow and 1 the right, here and in arrowNodes.
    SpriteRenderer* arrows[2] = {nullptr, nullptr};
    Node* arrowNodes[2] = {nullptr, nullptr};
};

// Both colours differ from the grey that the arrow test starts from, so a fade to either one shows
// as a change.
const color4f normal(0.2f, 0.3f, 0.4f, 1.0f);
const color4f chosen(0.9f, 0.8f, 0.1f, 1.0f);

bool sameRowColour(const color4f& a, const color4f& b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
           std::fabs(a.a - b.a) < 1e-4f;
}

class ListSliderTest : public ListWidgetTest {
protected:
    SliderParts slider(bool wrap, Geometry::Alignment alignment) {
        SliderParts parts;
        menu = Node::create("menu", Symbol());
        Node* listNode = Node::create("list", Symbol());
        menu->addChild(listNode->handle());
        List* list = load<List>(listNode, List::Def());
        Node* at = Node::create("slider", Symbol());
        menu->addChild(at->handle());
        SpriteRenderer::Def look;
        look.size = V2f(60.0f, 10.0f);
        look.blendColor = normal;
        // The option's normal colour comes from this sprite's blendColor; the option's Def below
        // sets only the selected colour.
        parts.sprite = load<SpriteRenderer>(at, look);
        parts.label = KestraneTest::addTo<LocalizedLabel>(at);
        parts.label->alignment = alignment;
        parts.label->setText("Low , Medium,High");
        parts.label->setSize(V2f(40.0f, 10.0f));
        const char* names[2] = {"left", "right"};
        for (int side = 0; side < 2; ++side) {
            parts.arrowNodes[side] = Node::create(names[side], Symbol());
            // Nothing hands the arrows to the option, so they have to be children of its own node.
            at->addChild(parts.arrowNodes[side]->handle());
            SpriteRenderer::Def arrow;
            arrow.size = V2f(10.0f, 10.0f);
            parts.arrows[side] = load<SpriteRenderer>(parts.arrowNodes[side], arrow);
        }
        ListOption::Def def;
        def.id = 0;
        def.isSlider = true;
        def.wrap = wrap;
        def.selectedColor = chosen;
        parts.option = load<ListOption>(at, def);
        for (u32 stage = 2; stage <= 4; ++stage) {
            parts.sprite->setInitStage(stage);
            for (SpriteRenderer* arrow : parts.arrows) arrow->setInitStage(stage);
            parts.option->setInitStage(stage);
            list->setInitStage(stage);
        }
        return parts;
    }
    // Pending actions count too, so an action just started shows before the next tick. Compare
    // only differences, as other actions may already be there.
    static u32 actions() { return ActionManager::instance().runningCount() + ActionManager::instance().pendingCount(); }
};

TEST_F(ListSliderTest, TheArrowsFadeToWhereTheSliderCanGoAndSitBesideTheLabel) {
    const struct {
        const char* what;
        bool wrap;
        Geometry::Alignment alignment;
        bool leftUsable, rightUsable;
        f32 leftX, rightX;
    } rows[] = {
        // Centred: half an arrow, half the label and 5 to each side.
        {"at the first value", false, Geometry::Center, false, true, -(5.0f + 20.0f + 5.0f), 5.0f + 20.0f + 5.0f},
        // Left aligned: the label starts at the option's origin.
        {"wrapping, left aligned", true, Geometry::Left, true, true, -(5.0f + 5.0f), 5.0f + 40.0f + 10.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SliderParts parts = slider(row.wrap, row.alignment);
        ASSERT_EQ(parts.option->sliderValue, 0);
        ASSERT_FLOAT_EQ(parts.label->size().x, 40.0f);
        ASSERT_TRUE(sameRowColour(parts.option->getNormalColor(), normal));
        for (SpriteRenderer* arrow : parts.arrows) arrow->setBlendColor(color4f(0.5f, 0.5f, 0.5f, 0.5f));
        parts.option->updateArrows();
        // The arrows are moved inside updateArrows() itself, before a tick, while their colours
        // need time. For the left aligned label the right arrow lands at 55 and the left one at
        // -10.
        EXPECT_NEAR(parts.arrowNodes[0]->position().x, row.leftX, 1e-4f);
        EXPECT_NEAR(parts.arrowNodes[1]->position().x, row.rightX, 1e-4f);
        // A wait of duration / 6, then a fade of duration / 3 (0.2 s): on
        // real time, so also paused.
        timeScale = 0.0;
        // The duration is 0.2 s: the wait lasts about 0.033 s and the fade about 0.067 s, so 0.025
        // s is still in the wait and the next tick, to 0.225 s, is well past the end at 0.1 s.
        tick(0.025, 0.025);
        EXPECT_TRUE(sameRowColour(parts.arrows[0]->blendColor(), color4f(0.5f, 0.5f, 0.5f, 0.5f))) << "still waiting";
        tick(0.2, 0.025);
        // An arrow that leads nowhere fades to the normal colour instead of the selected one, as
        // the left arrow does at value 0 without wrap.
        EXPECT_TRUE(sameRowColour(parts.arrows[0]->blendColor(), row.leftUsable ? chosen : normal));
        EXPECT_TRUE(sameRowColour(parts.arrows[1]->blendColor(), row.rightUsable ? chosen : normal));
        freshScene();
    }
}

TEST_F(ListSliderTest, ASecondHighlightWithinItsFadeOnlyUpdatesTheArrows) {
    SliderParts parts = slider(false, Geometry::Center);
    const u32 before = actions();
    EventManager::instance().send(parts.option->getNode(), "onHighlighted", nullptr);
    // The option's fade and one sequence per arrow.
    ASSERT_EQ(actions(), before + 3u);
    // Changed only so that the second highlight has something to show: the left arrow moves from
    // -30 to -10 if the arrows were updated.
    parts.label->alignment = Geometry::Left;
    tick(0.025, 0.025);
    const u32 during = actions();
    EventManager::instance().send(parts.option->getNode(), "onHighlighted", nullptr);
    EXPECT_EQ(actions(), during + 2u) << "no second fade of the option within duration / 3";
    EXPECT_NEAR(parts.arrowNodes[0]->position().x, -10.0f, 1e-4f) << "the arrows follow the label's new alignment";
    // Once the first fade is over, a highlight fades again.
    tick(0.1, 0.025);
    // Now 0.125 s after the first highlight, past the 0.067 s in which the option's own fade is
    // not repeated.
    const u32 after = actions();
    EventManager::instance().send(parts.option->getNode(), "onHighlighted", nullptr);
    EXPECT_EQ(actions(), after + 3u);
}

TEST_F(ListSliderTest, TheOptionsSpriteShowsTheValuesFrame) {
    SliderParts parts = slider(true, Geometry::Center);
    EXPECT_EQ(parts.sprite->frame(), 0u);
    // Goes down as well as up and jumps from 0 to 2, so the frame has to follow the value itself,
    // not a count of steps.
    for (i32 value : {2, 1, 0, 2}) {
        parts.option->setSliderValue(value);
        EXPECT_EQ(parts.sprite->frame(), static_cast<u32>(value));
    }
    // Set directly, a value past the end wraps too: 4 - 3 = 1, and the frame uses the wrapped
    // value.
    parts.option->setSliderValue(4);
    EXPECT_EQ(parts.option->sliderValue, 1) << "wrapped";
    EXPECT_EQ(parts.sprite->frame(), 1u);
}

} // namespace
