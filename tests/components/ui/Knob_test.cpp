// The knob and its options: highlighting by stick and d-pad, turning,
// Cross and Circle with their animations and events, opening, and the
// options' reactions and queues. The engine runs on a fake clock with the
// action and task managers; pad buttons go through the input manager's
// dispatch, sticks and the d-pad through fake game pads.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "MenuPadSupport.h"
#include "components/motion/MotionSupport.h"
#include "components/rendering/SpriteRenderer.h"
#include "components/ui/Knob.h"
#include "components/ui/KnobOption.h"
#include "core/actions/ActionManager.h"
#include "platform/FakeGamePads.h"
#include "platform/GamePadHandler.h"
#include "platform/GamePadTestSupport.h"
#include "platform/InputManager.h"
#include "utils/AngleUtils.h"

namespace {

using namespace TUL;
using KestraneTest::FakeGamePads;
using KestraneTest::FakeInputWindow;
using KestraneTest::near2;

// dpadRight is both the button pressed on the fake pad and the index read back from the input
// manager, so the two numberings must agree on it.
constexpr u32 cross = 14;
constexpr u32 circle = 13;
constexpr u32 dpadRight = 5;
// White is the colour of a highlighted option, grey that of one that has lost the highlight.
const color4f white(1.0f, 1.0f, 1.0f, 1.0f);
const color4f grey(0.65f, 0.65f, 0.65f, 1.0f);

// Compares with a tolerance because fades end on interpolated floats that need not match the
// target bit for bit.
bool sameColour(const color4f& a, const color4f& b) {
    return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
           std::fabs(a.a - b.a) < 1e-5f;
}

class KnobTest : public KestraneTest::MenuPadFixture {
protected:
    // Moves the left stick and holds the d-pad's right button, and waits
    // until the input manager reads both.
    void point(int x, int y, bool right) {
        // Axis values run in fortieths: 40 is full right and -40 on the second axis is full up, so
        // (0, -24) stands for 0.6 up.
        pads.moveAxis("event1", 0, x);
        pads.moveAxis("event1", 1, y);
        pads.press("event1", static_cast<int>(dpadRight), right);
        const f32 wantX = static_cast<f32>(x) / 40.0f;
        const f32 wantY = -static_cast<f32>(y) / 40.0f;
        // The pads are read asynchronously, so the test must wait here. A frame run too early
        // would steer by the previous position.
        ASSERT_TRUE(FakeGamePads::waitFor(
            [&] {
                // The vertical axis is negated to make up positive, matching the sign of wantY.
                const V2f raw(input.getAxis(0, 0), -input.getAxis(0, 1));
                return std::fabs(raw.x - wantX) < 1e-6f && std::fabs(raw.y - wantY) < 1e-6f &&
                       input.isButtonDown(0, dpadRight) == right;
            },
            nullptr));
    }

    static SpriteRenderer* sprite(Node* node, V2f size) {
        SpriteRenderer::Def def;
        def.size = size;
        return load<SpriteRenderer>(node, def);
    }
    // The menu root, the knob's group P (200 x 200), K with the knob and its
    // centre sprite, the ring, a label when asked, and one option node (10
    // high) per id; scene started.
    Knob* build(const Knob::Def& def, std::vector<i32> ids, bool withLabel = false, Node* under = nullptr) {
        // Without a parent a fresh menu root is made and its scene started. Given a parent, the
        // scene starts only if that is the current root, so a second knob can join the same menu.
        // Each call overwrites the fixture's pointers, so a test with two knobs must copy what it
        // needs from the first.
        if (!under) root = under = make("menu");
        group = make("knobgroup", under);
        sprite(group, V2f(200.0f, 200.0f));
        k = make("knob", group);
        centre = sprite(k, V2f(10.0f, 10.0f));
        // The knob is loaded before its ring, label and options exist. What it shows about them
        // after build, such as its notch count, must therefore be gathered later than its load.
        knob = load<Knob>(k, def);
        ring = make("ring", group);
        sprite(ring, V2f(1.0f, 1.0f));
        if (withLabel) {
            label = make("label", group);
            labelSprite = sprite(label, V2f(4.0f, 1.0f));
        }
        optionNodes.clear();
        options.clear();
        optionSprites.clear();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Nodes are named by position and not by id, so options that share an id still get
            // nodes of their own.
            Node* at = make(("option" + std::to_string(i)).c_str(), group);
            optionSprites.push_back(sprite(at, V2f(10.0f, 10.0f)));
            KnobOption::Def optionDef;
            optionDef.id = ids[i];
            options.push_back(load<KnobOption>(at, optionDef));
            optionNodes.push_back(at);
        }
        if (under == root) startScene(root);
        return knob;
    }
    static Knob::Def player0() {
        Knob::Def def;
        def.playerID = 0;
        return def;
    }
    // Labels start with the option's position, not its id: "2 moveBack" is the third option built,
    // whatever id it carries.
    void recordOptions(std::initializer_list<const char*> events) {
        for (std::size_t i = 0; i < optionNodes.size(); ++i)
            for (const char* event : events)
                record(optionNodes[i], event, (std::to_string(i) + " " + event).c_str());
    }
    // Press and release arrive with no frame between them, so what follows directly from the press
    // can be checked before any animation advances.
    void press(u32 pad, u32 button) {
        input.onPadButton(pad, button, true);
        input.onPadButton(pad, button, false);
    }
    static void sendOn(Node* node, const char* event) { EventManager::instance().send(node, event, nullptr); }
    // Adds pending to running so that an action counts the same whether or not the manager has
    // taken it up yet.
    static u32 actionsInManager() {
        return ActionManager::instance().runningCount() + ActionManager::instance().pendingCount();
    }

    // These pointers do not own anything. They dangle after Node::destroyAll until the next build
    // replaces them.
    Node* root = nullptr;
    Node* group = nullptr;
    Node* k = nullptr;
    Node* ring = nullptr;
    Node* label = nullptr;
    SpriteRenderer* centre = nullptr;
    SpriteRenderer* labelSprite = nullptr;
    Knob* knob = nullptr;
    std::vector<Node*> optionNodes;
    std::vector<KnobOption*> options;
    std::vector<SpriteRenderer*> optionSprites;
};

// Four notches lie a quarter turn apart, clockwise from the top: 0 up, 1 right, 2 down, 3 left.
// The last two rows sit on either side of the 0.5 limit below which the d-pad takes over from the
// stick.
TEST_F(KnobTest, TheStickOrTheDpadHighlightsTheNotchItPointsAt) {
    plugPad();
    build(player0(), {0, 1, 2, 3});
    EXPECT_EQ(4u, knob->notches) << "one notch per option";
    struct Row {
        const char* what;
        int x, y;
        bool dpadRight;
        i32 notch;
    } rows[] = {{"stick +x", 40, 0, false, 1},
                {"stick +y", 0, -40, false, 0},
                {"stick -x", -40, 0, false, 3},
                // The stick reads 0.49999994 up: the d-pad overrides it.
                {"stick at 0.5 up, d-pad right", 0, -21, true, 1},
                {"stick at 0.6 up, d-pad right", 0, -24, true, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        point(row.x, row.y, row.dpadRight);
        frame();
        EXPECT_EQ(row.notch, knob->getHighlighted());
    }
    // Pins the value the fourth row depends on: 21/40 is 0.525 raw, which the stick curve brings
    // just under 0.5. Were the curve to change, that row would no longer test the limit.
    EXPECT_NEAR(0.49999994f, (InputManager::stickCurve(V2f(0.0f, 0.525f))).y, 1e-7f);
}

TEST_F(KnobTest, IdleInputKeepsTheHighlightAndTurnsBackAtMost10Point8PerSecond) {
    build(player0(), {0, 1, 2, 3});
    frame();
    EXPECT_EQ(0, knob->getHighlighted()) << "no input at all points at notch 0";
    // Half a turn divided by a quarter turn per notch gives notch 2.
    knob->highlightAt(3.14159265f);
    ASSERT_EQ(2, knob->getHighlighted());
    frame();
    EXPECT_EQ(2, knob->getHighlighted());
    // The knob is half a turn from its target, much farther than one frame allows, so the first
    // frame must move it by exactly the limit.
    const f32 step = 10.8f * static_cast<f32>(frameLength);
    EXPECT_NEAR(step, std::fabs(k->rotation()), 1e-5f);
    // Half a turn at 10.8 radians per second takes about 0.29 s, so half a second is ample.
    runGame(0.5);
    EXPECT_EQ(2, knob->getHighlighted());
    // Plus and minus pi are the same direction, so the angles are compared by their difference and
    // not by value.
    EXPECT_NEAR(0.0f, angleDifference(k->rotation(), 3.14159265f), 1e-5f);

    // Time stands still: no turn.
    k->setRotation(0.0f);
    engine.setTimeScale(0.0f);
    frame();
    frame();
    EXPECT_EQ(0.0f, k->rotation());
    EXPECT_EQ(2, knob->getHighlighted());
    engine.setTimeScale(1.0f);
}

// Two options share id 1: both move back.
TEST_F(KnobTest, AChangeOfHighlightTellsTheOptionsInOrder) {
    // Four options give four notches even though no option has id 2. Notch 1 matches the two
    // options in the middle.
    build(player0(), {0, 1, 1, 3});
    recordOptions({"moveBack", "onDeHighlighted"});
    // Angles grow counterclockwise from the top, so minus a quarter turn points right, at notch 1.
    knob->highlightAt(-3.14159265f / 2.0f);
    EXPECT_EQ(1, knob->getHighlighted());
    const std::vector<std::string> expected = {"0 onDeHighlighted", "1 moveBack", "2 moveBack", "3 onDeHighlighted"};
    EXPECT_EQ(expected, labels());
    knob->highlightAt(-3.14159265f / 2.0f);
    EXPECT_EQ(expected, labels()) << "no change, no events";
}

TEST_F(KnobTest, CrossSelectsCollapsesToTheChoiceAndStopsSteering) {
    build(player0(), {0, 1, 2, 3});
    frame();
    ASSERT_EQ(0, knob->getHighlighted());
    recordOptions({"fadeOut", "moveToCenter"});
    record(root, "selected", "root selected");
    record(root, "deSelected", "root deSelected");
    record(k, "pressed", "pressed");
    record(k, "finished", "finished");
    press(1, cross);
    // Nothing at all may be recorded, neither on the options nor on the root or the knob.
    EXPECT_TRUE(sends.empty()) << "another pad's Cross is ignored";
    const f64 pressedAt = gameTime();
    press(0, cross);
    // The order matters: the options hear first, in the order they were built, then the root, and
    // the knob's own "pressed" comes last.
    const std::vector<std::string> expected = {"0 moveToCenter", "1 fadeOut",       "2 fadeOut",
                                               "3 fadeOut",      "root selected",   "root selected",
                                               "root deSelected", "root deSelected", "root deSelected",
                                               "pressed"};
    EXPECT_EQ(expected, labels());
    EXPECT_TRUE(knob->holdsSelection());
    EXPECT_EQ(0, knob->getSelectedIndex());
    EXPECT_FALSE(centre->visible());
    // A probe: steering would turn the knob away from this angle, so finding exactly 1 later
    // proves that nothing touched it.
    k->setRotation(1.0f);
    runGame(0.5);
    ASSERT_EQ(1u, count("finished"));
    EXPECT_DOUBLE_EQ(pressedAt + 0.5, timesOf("finished")[0]);
    EXPECT_FALSE(knob->isBusy());
    // The ring's sprite is 1 x 1, so its scale equals its size: the group's 200 divided by 1.5,
    // about 133.3.
    const f32 m = 200.0f / 1.5f;
    EXPECT_TRUE(near2(ring->scale(), V2f(m, m)));
    EXPECT_TRUE(near2(optionNodes[0]->position(), V2f(0.0f, 0.0f)));
    runGame(0.25);
    EXPECT_EQ(1.0f, k->rotation()) << "no steering after a selection";
    EXPECT_EQ(1u, count("pressed")) << "a one-shot selector";
    press(0, cross);
    EXPECT_EQ(1u, count("pressed"));
}

TEST_F(KnobTest, CloseOnSelectedShrinksTheRingFadesTheLabelAndFinishesAfterASecond) {
    Knob::Def def = player0();
    def.closeOnSelected = true;
    build(def, {0, 1, 2}, true);
    frame();
    record(k, "finished", "finished");
    const f64 pressedAt = gameTime();
    press(0, cross);
    // Ring and label are done after 0.3 s, yet "finished" must wait for the full second; the 0.7 s
    // below completes it. Without closeOnSelected it comes after half a second.
    runGame(0.3);
    EXPECT_TRUE(near2(ring->scale(), V2f(0.0f, 0.0f)));
    EXPECT_EQ(0.0f, labelSprite->alpha());
    EXPECT_EQ(0u, count("finished"));
    runGame(0.7);
    ASSERT_EQ(1u, count("finished"));
    EXPECT_DOUBLE_EQ(pressedAt + 1.0, timesOf("finished")[0]);
}

TEST_F(KnobTest, CircleTakesAStayingSelectionBackAndFadeInOpensAgain) {
    Knob::Def def = player0();
    def.selectionStays = true;
    build(def, {0, 1, 2, 3});
    frame();
    press(0, cross);
    // Outlasts the half second a selection takes, so that Circle meets an idle knob.
    runGame(0.6);
    ASSERT_FALSE(knob->isBusy());
    ASSERT_FALSE(options[1]->isEnabled()) << "faded out by the selection";
    record(root, "unselected", "root unselected");
    record(k, "finished", "finished");
    press(0, circle);
    EXPECT_EQ(std::vector<std::string>{"root unselected"}, labels());
    EXPECT_FALSE(knob->holdsSelection());
    // Starts at 1 because option 0 was the chosen one, which moved to the centre and did not fade
    // out.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(options[i]->isEnabled()) << i;
        EXPECT_TRUE(sameColour(grey, optionSprites[i]->blendColor())) << i;
    }
    EXPECT_TRUE(centre->visible());
    // The shrinking is over by 0.4 s, but "finished" comes only within the next 0.1 s, and
    // steering is checked after that.
    runGame(0.4);
    EXPECT_TRUE(near2(ring->scale(), V2f(0.0f, 0.0f)));
    EXPECT_TRUE(near2(k->scale(), V2f(0.0f, 0.0f)));
    // Steering again once "finished" has come.
    k->setRotation(1.0f);
    runGame(0.1);
    ASSERT_EQ(1u, count("finished"));
    frame();
    EXPECT_NE(1.0f, k->rotation());

    sendOn(k, "fadeIn");
    EXPECT_TRUE(centre->visible());
    runGame(1.0);
    // Clockwise from the top at radius 70, one place per notch: option 1 is a quarter turn on, at
    // (70, 0).
    const V2f places[4] = {V2f(0.0f, 70.0f), V2f(70.0f, 0.0f), V2f(0.0f, -70.0f), V2f(-70.0f, 0.0f)};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(near2(options[i]->ringPosition, places[i])) << i;
        EXPECT_TRUE(near2(optionNodes[i]->position(), places[i])) << i;
    }
    // Opened, ring and knob share a size of a third of the group: 200 / 3, about 66.7.
    const f32 third = 200.0f / 3.0f;
    EXPECT_TRUE(near2(ring->scale(), V2f(third, third)));
    EXPECT_TRUE(near2(k->scale(), V2f(third, third)));
}

TEST_F(KnobTest, CircleDoesNothingUnlessTheSelectionStaysAndReleasesAlwaysReport) {
    // The middle row shows that closeOnSelected wins: selectionStays has no effect when both are
    // set.
    struct Row {
        bool closeOnSelected, selectionStays;
    } rows[] = {{false, false}, {true, true}, {true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.closeOnSelected) + " " + std::to_string(row.selectionStays));
        Knob::Def def = player0();
        def.closeOnSelected = row.closeOnSelected;
        def.selectionStays = row.selectionStays;
        build(def, {0, 1});
        frame();
        press(0, cross);
        // Longer than the one second a closing selection takes, so in each row Circle comes after
        // the animations have ended.
        runGame(1.1);
        record(root, "unselected", "unselected");
        press(0, circle);
        EXPECT_EQ(0u, count("unselected"));
        EXPECT_TRUE(knob->holdsSelection());
        // The next row builds a whole new menu. Clearing the sends as well keeps its count from
        // including this row's.
        Node::destroyAll();
        sends.clear();
    }
    // A knob of no player never highlights, so it ignores Cross, but its
    // release goes out from any pad.
    build(Knob::Def(), {0, 1});
    frame();
    EXPECT_EQ(-1, knob->getHighlighted());
    record(k, "pressed", "pressed");
    record(k, "released", "released");
    // Pressed on pad 0 and released on pad 3: the release is reported without a matching press and
    // whatever pad it comes from.
    input.onPadButton(0, cross, true);
    input.onPadButton(3, cross, false);
    EXPECT_EQ(std::vector<std::string>{"released"}, labels());
}

TEST_F(KnobTest, AKnobWithoutOptionsRingOrCentreSkipsWhatItLacks) {
    Node* menu = root = make("menu");
    Node* alone = make("alone", menu);
    // Both streams are captured before the knob is loaded, so a warning is found whichever stream
    // it uses and whether it comes at load or at scene start.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    knob = load<Knob>(alone, player0());
    startScene(menu);
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("has no options"));
    EXPECT_NE(std::string::npos, log.find("has no render component"));
    EXPECT_NE(std::string::npos, log.find("has no \"ring\""));
    EXPECT_EQ(0u, knob->notches);
    frame();
    EXPECT_EQ(-1, knob->getHighlighted());
    // A Def read later puts its count back; still no options to point at.
    const Knob::Def again = player0();
    knob->readDef(&again, false);
    // The count now says 3 while there are still no options, so the highlight has to depend on the
    // options themselves and not on notches alone.
    EXPECT_EQ(3u, knob->notches);
    frame();
    EXPECT_EQ(-1, knob->getHighlighted());
    press(0, cross);
    EXPECT_FALSE(knob->holdsSelection());
    sendOn(alone, "fadeIn");
    // Opening must run to its end with no ring, centre or options to animate, or the knob would
    // stay busy.
    runGame(1.1);
    EXPECT_FALSE(knob->isBusy());
}

// ---- Options ----------------------------------------------------------------

// The knobs of the option tests take no player, so they never highlight.
TEST_F(KnobTest, AnOptionFadesInMovesInTurnAndFadesOutForGood) {
    build(Knob::Def(), {0, 1});
    KnobOption* option = options[0];
    SpriteRenderer* look = optionSprites[0];
    Node* at = optionNodes[0];
    EXPECT_EQ(0.0f, look->alpha()) << "hidden until something gives it a colour";
    sendOn(at, "fadeIn");
    // The extra frame leaves room for an animation that begins a frame after its event.
    runGame(0.3 + frameLength);
    EXPECT_TRUE(sameColour(grey, look->blendColor()));

    // Two moves: the second starts where the first ended.
    option->ringPosition = V2f(10.0f, 0.0f);
    sendOn(at, "moveBack");
    option->ringPosition = V2f(20.0f, 0.0f);
    sendOn(at, "moveBack");
    // A move takes 0.25 s, so 0.125 s is the middle of the first and 0.375 s the middle of the
    // second. Were both to run at once, the second check would fail.
    runGame(0.125);
    EXPECT_GT(at->position().x, 0.0f);
    EXPECT_LT(at->position().x, 10.0f);
    runGame(0.25);
    EXPECT_GT(at->position().x, 10.0f);
    EXPECT_LT(at->position().x, 20.0f);
    runGame(0.25);
    EXPECT_TRUE(near2(at->position(), V2f(20.0f, 0.0f)));
    EXPECT_TRUE(sameColour(white, look->blendColor()));

    sendOn(at, "fadeOut");
    // The option is disabled as soon as the event arrives, before the fade has run.
    EXPECT_FALSE(option->isEnabled());
    runGame(0.1 + frameLength);
    EXPECT_TRUE(sameColour(color4f(0.0f, 0.0f, 0.0f, 0.0f), look->blendColor()));
    option->ringPosition = V2f(0.0f, 0.0f);
    sendOn(at, "moveBack");
    runGame(0.5);
    EXPECT_TRUE(near2(at->position(), V2f(20.0f, 0.0f))) << "a disabled option takes no move";

    // Immediate recolours work even now.
    sendOn(at, "onHighlighted");
    EXPECT_TRUE(sameColour(white, look->blendColor()));
    sendOn(at, "onDeHighlighted");
    EXPECT_TRUE(sameColour(grey, look->blendColor()));

    // Enabling greys a disabled option at once, and leaves an enabled one.
    look->setBlendColor(white);
    option->setEnabled(true);
    EXPECT_TRUE(option->isEnabled());
    EXPECT_TRUE(sameColour(grey, look->blendColor()));
    look->setBlendColor(white);
    option->setEnabled(true);
    EXPECT_TRUE(sameColour(white, look->blendColor()));
}

TEST_F(KnobTest, AfterASelectionTheRootsEventsReachOnlyOptionsOfOtherKnobs) {
    build(player0(), {0, 1});
    Knob* first = knob;
    // Copied because the next build clears optionSprites and fills it with the second knob's.
    std::vector<SpriteRenderer*> firstSprites = optionSprites;
    // Shares the root with the first knob but takes no player, so the Cross below selects on the
    // first knob only.
    build(Knob::Def(), {0}, false, root);
    SpriteRenderer* other = optionSprites[0];
    knob = first;
    frame();
    press(0, cross);
    // Lets the selection's animations finish, so the colours noted next are final and a later
    // change could only come from the new event.
    runGame(1.0);
    ASSERT_TRUE(first->holdsSelection());
    const color4f before0 = firstSprites[0]->blendColor();
    const color4f before1 = firstSprites[1]->blendColor();
    // The first selection has already sent "selected" through the root. Starting again from grey
    // makes the second reaction visible.
    other->setBlendColor(grey);
    sendOn(root, "selected");
    runGame(0.25 + frameLength);
    EXPECT_TRUE(sameColour(before0, firstSprites[0]->blendColor()));
    EXPECT_TRUE(sameColour(before1, firstSprites[1]->blendColor()));
    EXPECT_TRUE(sameColour(white, other->blendColor()));
}

// A reset after the start makes a new queue that plays at once, leaving
// one queue per option in the action manager; a queue that ran out of
// animations plays the next one; release takes it out.
TEST_F(KnobTest, AnOptionsQueueOutlivesResetsAndRunsOutAndGoesWithTheOption) {
    build(Knob::Def(), {0});
    KnobOption* option = options[0];
    Node* at = optionNodes[0];
    frame();
    // Gives start-up animations time to leave the manager, so that the count taken next is a
    // steady baseline.
    runGame(0.5);
    const u32 settled = actionsInManager();
    EXPECT_EQ(1u, settled) << "the option's queue alone";

    option->readDef(option->defaultDef(), true);
    frame();
    // A count of 2 would mean that the reset left the old queue in the manager beside the new one.
    EXPECT_EQ(settled, actionsInManager());
    sendOn(at, "fadeIn");
    runGame(0.3 + frameLength);
    EXPECT_TRUE(sameColour(grey, optionSprites[0]->blendColor()));
    EXPECT_EQ(settled, actionsInManager()) << "kept after running out";

    // The queue has run dry by now. The move that follows has to play on it without a reset or a
    // new "fadeIn".
    sendOn(at, "onHighlighted");
    option->ringPosition = V2f(5.0f, 0.0f);
    sendOn(at, "moveBack");
    runGame(0.25 + frameLength);
    EXPECT_TRUE(near2(at->position(), V2f(5.0f, 0.0f)));

    at->removeComponent(option, true);
    // The count is read only after a frame, which gives the manager a chance to drop the released
    // queue.
    frame();
    EXPECT_EQ(0u, actionsInManager());

    // The manager's clear at a scene unload takes a queue with it; the
    // option then makes a new one.
    build(Knob::Def(), {0});
    frame();
    // The option is not told that its queue is gone. It must notice when the next animation is
    // added, or this "fadeIn" would never play.
    ActionManager::instance().clear();
    sendOn(optionNodes[0], "fadeIn");
    runGame(0.3 + frameLength);
    EXPECT_TRUE(sameColour(grey, optionSprites[0]->blendColor()));
}

} // namespace
