#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../logic/EventLogicTestSupport.h"
#include "components/ui/List.h"
#include "components/ui/ListOption.h"
#include "components/ui/LocalizedLabel.h"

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
    const std::vector<std::string> expected = {"0 onDeHighlighted", "1 onHighlighted", "1 onNewHighlighted",
                                               "2 onDeHighlighted", "root highlighted"};
    EXPECT_EQ(expected, labels());
    // Staying at the end re-announces without "onNewHighlighted".
    list->setHighlighted(0);
    list->moveHighlight(-1);
    EXPECT_EQ(0, list->getHighlighted());
}

// A list released while its busy period runs must not end the busy period
// of the list that takes its slot.
TEST_F(ListWidgetTest, AReleasedListsBusyPeriodLeavesTheNextListAlone) {
    List* first = build({}, false);
    first->select();
    EXPECT_TRUE(first->isBusy());
    tick(0.125);
    Node::destroyAll();
    optionNodes.clear();
    List* second = build({}, false);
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
        label->setText("Low , Medium,High");
        for (u32 stage = 2; stage <= 4; ++stage) {
            option->setInitStage(stage);
            list->setInitStage(stage);
        }
        EXPECT_EQ((std::vector<std::string>{"Low", "Medium", "High"}), option->values);
        EXPECT_EQ("Low", label->text());
        option->setSliderValue(row.start);
        record(at, "sliderL", "sliderL");
        record(at, "sliderR", "sliderR");
        EventManager::instance().send(at, row.event, nullptr);
        EXPECT_EQ(row.value, option->sliderValue);
        EXPECT_EQ(option->values[static_cast<std::size_t>(row.value)], label->text());
        const std::vector<std::string> sent = labels();
        EXPECT_EQ(std::string(row.sent), sent.empty() ? std::string() : sent.back());
        freshScene();
    }
}

} // namespace
