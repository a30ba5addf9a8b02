// Menu lists as a player drives them: keys and pad buttons through the input
// signals, the menu's root events, the busy period on real time, and the
// layout of the options in their group.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "../logic/EventLogicTestSupport.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "components/ui/List.h"
#include "components/ui/ListOption.h"
#include "platform/GamePadEmulator.h"
#include "platform/InputSignal.h"
#include "platform/Keys.h"

namespace {

using namespace TUL;
using KestraneTest::EventLogicFixture;

constexpr u32 padCross = 14;

class ListSelectionTest : public EventLogicFixture {
protected:
    // A menu root holding the list node and one option node per entry
    // (sliders where asked); stages 2 to 4 run, the options' first.
    List* build(const List::Def& listDef, std::vector<bool> sliders = {false, false, false}) {
        menu = Node::create("menu", Symbol());
        Node* listNode = Node::create("list", Symbol());
        menu->addChild(listNode->handle());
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
        for (u32 stage = 2; stage <= 4; ++stage) {
            for (ListOption* option : options) option->setInitStage(stage);
            list->setInitStage(stage);
        }
        return list;
    }
    static List::Def plain() {
        List::Def def;
        def.autolayout = false;
        return def;
    }
    // What the options and the root hear of a selection.
    void listen() {
        record(menu, "selected", "root selected");
        record(menu, "unselected", "root unselected");
        for (std::size_t i = 0; i < optionNodes.size(); ++i)
            for (const char* event : {"selected", "deSelected", "fadeOut", "onDeHighlight"})
                record(optionNodes[i], event, (std::to_string(i) + " " + event).c_str());
    }
    static void key(u32 code) { InputSignals::onKeyDown.fire(code, false, false, false); }
    void activate() { send(menu, "activate"); }
    void forgetLabels() { sends.clear(); }

    Node* menu = nullptr;
    std::vector<Node*> optionNodes;
    std::vector<ListOption*> options;
};

TEST_F(ListSelectionTest, ReturnSelectsOnlyWhileActiveAndTheBusyPeriodHoldsTheNextOne) {
    List* list = build(plain());
    listen();
    key(Key::RETURN);
    EXPECT_TRUE(labels().empty()) << "no keys before activate";

    activate();
    list->setHighlighted(1);
    key(Key::RETURN);
    EXPECT_EQ((std::vector<std::string>{"root selected", "0 deSelected", "1 selected", "2 deSelected"}), labels());
    EXPECT_TRUE(list->holdsSelection());

    // Taken back: Return stays ignored while the busy period of the
    // selection runs (0.5 s of real time, also paused).
    list->unselect();
    forgetLabels();
    timeScale = 0.0;
    tick(0.25);
    key(Key::RETURN);
    EXPECT_TRUE(labels().empty());
    tick(0.375);
    key(Key::RETURN);
    EXPECT_EQ("root selected", labels().front());

    // "finished" on the list's node ends the busy period at once.
    list->unselect();
    forgetLabels();
    send(list->getNode(), "finished");
    key(Key::RETURN);
    EXPECT_EQ("root selected", labels().front());

    // Deactivated: no keys.
    list->unselect();
    send(menu, "deactivate");
    tick(0.625);
    forgetLabels();
    key(Key::RETURN);
    EXPECT_TRUE(labels().empty());
}

// Space confirms like Return.
TEST_F(ListSelectionTest, SpaceSelectsLikeReturn) {
    List* list = build(plain());
    listen();
    activate();
    list->setHighlighted(1);
    key(Key::SPACE);
    EXPECT_TRUE(list->holdsSelection());
    ASSERT_FALSE(labels().empty());
    EXPECT_EQ("root selected", labels().front());
}

// A list can turn Space off: the game whose Space flaps the bird does, so a
// player still flapping as a menu comes up (the end of a level) chooses
// nothing with it, while Return still does.
TEST_F(ListSelectionTest, SpaceTurnedOffSelectsNothing) {
    List::Def def = plain();
    def.spaceSelects = false;
    List* list = build(def);
    listen();
    activate();
    list->setHighlighted(1);
    key(Key::SPACE);
    EXPECT_TRUE(labels().empty());
    EXPECT_FALSE(list->holdsSelection());
    key(Key::RETURN);
    ASSERT_FALSE(labels().empty());
    EXPECT_EQ("root selected", labels().front());
}

// A key as the window's event pump passes it on: its first press, then the
// press that the keyboard's stand-in game pad turns into a pad button.
void listSelectionPressAsThePumpDoes(u32 code) {
    InputSignals::onKeyDown.fire(code, false, false, false);
    InputSignals::onKeyPressed.fire(code, false, false, false);
    InputSignals::onKeyReleased.fire(code, false, false, false);
}

// With the keyboard also standing in for the first pad, Space arrives twice:
// as a key and as the pad's Cross. A list that leaves Space to the game
// takes it from neither, while Return (also Cross) and a real pad's Cross
// still choose; a list that takes Space takes it once.
TEST_F(ListSelectionTest, SpaceTurnedOffSelectsNothingThroughTheKeyboardsStandInPadEither) {
    struct Case {
        bool spaceSelects;
        const char* what;
        std::function<void()> press;
        bool selects;
    };
    const Case cases[] = {
        {false, "Space", [] { listSelectionPressAsThePumpDoes(Key::SPACE); }, false},
        {false, "Return", [] { listSelectionPressAsThePumpDoes(Key::RETURN); }, true},
        {false, "a pad's Cross", [] { InputSignals::onPadButtonPressed.fire(0, padCross); }, true},
        {true, "Space", [] { listSelectionPressAsThePumpDoes(Key::SPACE); }, true},
    };
    GamePadEmulator::instance().setDefaultMapping();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.spaceSelects ? " in a list that takes Space" : " in a list without Space"));
        List::Def def = plain();
        def.spaceSelects = c.spaceSelects;
        List* list = build(def);
        listen();
        activate();
        list->setHighlighted(1);
        forgetLabels();
        c.press();
        EXPECT_EQ(c.selects, list->holdsSelection());
        const std::vector<std::string> heard = labels();
        EXPECT_EQ(c.selects ? 1 : 0, std::count(heard.begin(), heard.end(), std::string("root selected")));
        send(menu, "deactivate");
        tick(0.625);
        Node::destroyAll();
        options.clear();
        optionNodes.clear();
    }
    GamePadEmulator::instance().detach();
}

// The mouse: an entry's button sends "select" when the mouse presses it
// (the entry is lit) and "confirm" when it lets go. A click on an entry
// that was not lit only lights it; a click on the lit entry opens it, and
// so does a double click's second, which comes as a release alone. Before
// "activate", after "deactivate" and on a node that is no entry the mouse
// chooses nothing.
TEST_F(ListSelectionTest, AClickLightsAnEntryAndASecondClickOnItOpensIt) {
    List* list = build(plain());
    listen();
    auto click = [&](Node* at) {
        send(menu, "select", at);
        send(menu, "confirm", at);
    };
    send(menu, "confirm", optionNodes[0]);
    EXPECT_TRUE(labels().empty()) << "no click before activate";

    activate();
    click(optionNodes[2]);
    EXPECT_EQ(2, list->getHighlighted());
    EXPECT_TRUE(labels().empty()) << "the first click only lights the entry";
    send(menu, "confirm", menu);
    EXPECT_TRUE(labels().empty()) << "no entry on the root";
    click(optionNodes[2]);
    EXPECT_EQ((std::vector<std::string>{"root selected", "0 deSelected", "1 deSelected", "2 selected"}), labels());

    // A double click on another entry: its second press is no press.
    list->unselect();
    tick(0.625);
    forgetLabels();
    click(optionNodes[0]);
    EXPECT_TRUE(labels().empty());
    send(menu, "confirm", optionNodes[0]);
    EXPECT_EQ(0, list->getSelectedIndex());
    EXPECT_EQ("root selected", labels().front());

    // Pressed on one entry, let go over another: nothing opens.
    list->unselect();
    tick(0.625);
    forgetLabels();
    send(menu, "select", optionNodes[1]);
    send(menu, "confirm", optionNodes[0]);
    EXPECT_TRUE(labels().empty());

    // Deactivated: the mouse chooses nothing.
    send(menu, "deactivate");
    tick(0.625);
    forgetLabels();
    click(optionNodes[1]);
    send(menu, "confirm", optionNodes[1]);
    EXPECT_TRUE(labels().empty());
}

TEST_F(ListSelectionTest, CloseOnSelectedFadesTheOthersAndTakesNoKeysUntilActivatedAgain) {
    List::Def def = plain();
    def.closeOnSelected = true;
    List* list = build(def);
    listen();
    activate();
    list->setHighlighted(2);
    key(Key::RETURN);
    EXPECT_EQ((std::vector<std::string>{"root selected", "0 fadeOut", "1 fadeOut", "root unselected"}), labels());
    EXPECT_FALSE(list->holdsSelection());

    tick(0.625);
    forgetLabels();
    key(Key::RETURN);
    EXPECT_TRUE(labels().empty()) << "closed: its input went with the selection";
    activate();
    key(Key::RETURN);
    EXPECT_EQ("root selected", labels().front());
}

TEST_F(ListSelectionTest, EscapeTakesAStayingSelectionBackAndEnablesEveryOption) {
    struct Row {
        bool closeOnSelected, selectionStays, unselects;
    };
    for (const Row& row : {Row{false, true, true}, Row{false, false, false}, Row{true, true, false}}) {
        SCOPED_TRACE(std::string(row.closeOnSelected ? "closing" : "staying open") +
                     (row.selectionStays ? ", selection stays" : ""));
        List::Def def = plain();
        def.closeOnSelected = row.closeOnSelected;
        def.selectionStays = row.selectionStays;
        List* list = build(def);
        listen();
        activate();
        key(Key::RETURN);
        ASSERT_TRUE(list->holdsSelection());
        options[1]->setEnabled(false);
        forgetLabels();
        key(Key::ESCAPE);
        if (row.unselects) {
            EXPECT_FALSE(list->holdsSelection());
            EXPECT_EQ((std::vector<std::string>{"root unselected", "0 onDeHighlight", "1 onDeHighlight",
                                                "2 onDeHighlight"}),
                      labels());
            EXPECT_TRUE(options[1]->isEnabled());
        } else {
            EXPECT_TRUE(list->holdsSelection());
            EXPECT_TRUE(labels().empty());
        }
        freshScene();
        optionNodes.clear();
        options.clear();
    }
}

TEST_F(ListSelectionTest, APlayersListIgnoresAnotherPadsCrossButHearsItsRelease) {
    List::Def def = plain();
    def.playerID = 1;
    List* list = build(def);
    listen();
    record(list->getNode(), "released", "released");
    activate();
    InputSignals::onPadButtonPressed.fire(0, padCross);
    EXPECT_FALSE(list->holdsSelection());
    InputSignals::onPadButtonReleased.fire(0, padCross);
    EXPECT_EQ((std::vector<std::string>{"released"}), labels());
    key(Key::RETURN);
    EXPECT_FALSE(list->holdsSelection()) << "the keyboard selects only in a list of every player";
}

TEST_F(ListSelectionTest, AnUnselectableListRefusesOnlyItsSliders) {
    List::Def def = plain();
    def.selectable = false;
    List* list = build(def, {false, true});
    activate();
    list->setHighlighted(1);
    key(Key::RETURN);
    EXPECT_FALSE(list->holdsSelection());
    list->setHighlighted(0);
    key(Key::RETURN);
    EXPECT_TRUE(list->holdsSelection());
}

TEST_F(ListSelectionTest, AnOptionsColourDimsRestoresHighlightsAndFadesOut) {
    List* list = build(plain(), {});
    Node* at = Node::create("option", Symbol());
    menu->addChild(at->handle());
    RectRenderer* rect = load<RectRenderer>(at, RectRenderer::Def());
    ListOption::Def def;
    def.id = 0;
    def.highlightColor = color4f(1.0f, 0.5f, 0.25f, 1.0f);
    ListOption* option = load<ListOption>(at, def);
    for (u32 stage = 2; stage <= 4; ++stage) {
        option->setInitStage(stage);
        list->setInitStage(stage);
    }
    auto colour = [&] { return rect->blendColor(); };
    ASSERT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), colour());

    send(at, "disable");
    EXPECT_EQ(color4f(0.5f, 0.5f, 0.5f, 0.5f), colour());
    send(at, "onDeHighlighted");
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), colour());

    // On real time: paused menus still fade.
    timeScale = 0.0;
    send(at, "onHighlighted");
    tick(0.25);
    EXPECT_EQ(def.highlightColor, colour());
    send(at, "onDeHighlighted");

    // Held by a selection, a fade out only disables.
    list->select();
    send(at, "fadeOut");
    tick(0.25);
    EXPECT_EQ(1.0f, colour().a);
    EXPECT_FALSE(option->isEnabled());
    list->unselect();
    option->setEnabled(true);
    send(at, "fadeOut");
    tick(0.25);
    EXPECT_EQ(0.0f, colour().a);
    EXPECT_FALSE(option->isEnabled());
}

TEST_F(ListSelectionTest, TheOptionsAreLaidOutEvenlyInTheirGroup) {
    struct Row {
        bool horizontal;
        V2f padding;
        std::vector<V2f> expected;
    };
    const Row rows[] = {
        {false, V2f(10.0f, 15.0f), {V2f(10.0f, 15.0f), V2f(10.0f, 0.0f), V2f(10.0f, -15.0f)}},
        {true, V2f(0.0f, 0.0f), {V2f(-25.0f, 0.0f), V2f(0.0f, 0.0f), V2f(25.0f, 0.0f)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.horizontal ? "a row" : "a column");
        menu = Node::create("menu", Symbol());
        // The group is 100 wide and 90 high.
        RectRenderer::Def rect;
        rect.size = V2f(100.0f, 90.0f);
        load<RectRenderer>(menu, rect);
        Node* listNode = Node::create("list", Symbol());
        menu->addChild(listNode->handle());
        List::Def def;
        def.horizontal = row.horizontal;
        def.padding = row.padding;
        List* list = load<List>(listNode, def);
        for (i32 i = 0; i < 3; ++i) {
            Node* at = Node::create(("option" + std::to_string(i)).c_str(), Symbol());
            menu->addChild(at->handle());
            ListOption::Def option;
            option.id = i;
            options.push_back(load<ListOption>(at, option));
            optionNodes.push_back(at);
        }
        for (u32 stage = 2; stage <= 4; ++stage) {
            for (ListOption* option : options) option->setInitStage(stage);
            list->setInitStage(stage);
        }
        for (std::size_t i = 0; i < optionNodes.size(); ++i) {
            EXPECT_EQ(row.expected[i].x, optionNodes[i]->position().x) << i;
            EXPECT_EQ(row.expected[i].y, optionNodes[i]->position().y) << i;
        }
        freshScene();
        optionNodes.clear();
        options.clear();
    }
}

} // namespace
