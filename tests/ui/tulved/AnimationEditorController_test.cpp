// The animation panel on a kit canvas of 1280 x 720 over a test figure on
// the real Box2D world: a state machine and an animation controller on the
// root, a sprite animator there, a physics animator on a body below it and
// transformation animators further down. States, tracks, markers with their
// drags, the settings pop-ups, the modes and a figure that dies while it is
// loaded.
#include "ui/tulved/AnimationPanelFixture.h"

namespace {

// ---- Loading and states ----------------------------------------------------------------

TEST_F(AnimationPanelTest, LoadNodeAnswersForWhatTheNodeCarries) {
    // The lone node starts with a state machine only and gets its animation controller below; the
    // bare figure is built without one, so the two show both answers of loadNode.
    Node* lone = plainNode("lone");
    auto* machine = add<AnimationStateMachine>(lone);
    lone->raiseComponentStage(machine);
    Figure bare = makeFigure("bare", false);
    Figure fox = makeFigure("fox");
    // Only the placeholder state "AnimationEditor": nothing to list.
    auto* controller = add<AnimationController>(lone);
    lone->raiseComponentStage(controller);
    Node::setStageForAllNodes(4);
    // Loading succeeds with nothing to list: the answer depends on the controller, not on whether
    // there are states to show.
    EXPECT_TRUE(panel->loadNode(lone->handle()));
    EXPECT_TRUE(stateNames().empty());

    EXPECT_FALSE(panel->loadNode(bare.root->handle())) << "no animation controller";
    EXPECT_TRUE(stateNames().empty());
    EXPECT_FALSE(panel->loadNode(PoolHandle())) << "empty handle";

    ASSERT_TRUE(panel->loadNode(fox.root->handle()));
    EXPECT_EQ(panel->editedNode(), fox.root);
    // Sorted by name ignoring case; "empty" has no keyframes anywhere.
    EXPECT_EQ(stateNames(), (std::vector<std::string>{"idle", "run", "Walk"}));
    AnimationEditor::instance().showEmptyTracks = true;
    // The setting is read while the list is built, so the figure is loaded again to bring "empty"
    // in.
    ASSERT_TRUE(panel->loadNode(fox.root->handle()));
    EXPECT_EQ(stateNames(), (std::vector<std::string>{"empty", "idle", "run", "Walk"}));

    // The handle is taken before the destruction, since fox.root can't be read afterwards. Loading
    // the stale handle must also let go of the figure that was loaded until then.
    const PoolHandle gone = fox.root->handle();
    Node::destroy(fox.root, false);
    EXPECT_FALSE(panel->loadNode(gone)) << "stale handle";
    EXPECT_EQ(panel->editedNode(), nullptr);
}

TEST_F(AnimationPanelTest, AStateShowsOneTrackPerAnimationWithKeyframes) {
    Figure f = loadedFigure();
    ASSERT_EQ(panel->tracks.size(), 4u);
    EXPECT_EQ(panel->displayedState, Symbol("idle"));
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    // Asserted before use, because the lines below read through these pointers.
    ASSERT_TRUE(paw && leg && trackOf(f.body, AnimationType::Physics) && trackOf(f.root, AnimationType::Sprite));
    // The indent grows by 8 blanks a level: 8 for the root, 24 for the leg and 32 for the paw. The
    // text in brackets is left out, brackets included, when it is empty, as rowText shows for the
    // root.
    EXPECT_EQ(paw->row->GetCellContents(0)->GetText(), std::string(32, ' ') + "paw(claw)");
    EXPECT_EQ(leg->row->GetCellContents(0)->GetText(), std::string(24, ' ') + "leg(t)");
    EXPECT_EQ(TrackController::rowText(f.root, ""), std::string(8, ' ') + "fox");
    EXPECT_EQ(frames(leg), (std::vector<int>{0, 10, 20, 30}));
    // A frame is 13 pixels wide, so 3250 pixels hold 250 frames, 0 to 249. A marker covers exactly
    // one frame.
    EXPECT_EQ(leg->trackWidget->Width(), 3250);
    EXPECT_EQ(leg->trackWidget->Height(), 15);
    EXPECT_EQ(marker(leg, 1)->Width(), 13);
    EXPECT_EQ(marker(leg, 1)->previous, marker(leg, 0));
    EXPECT_EQ(marker(leg, 1)->next, marker(leg, 2));

    // "run" animates the leg only; the other animators' tracks are empty
    // and appear with the setting.
    showState("run");
    EXPECT_EQ(panel->tracks.size(), 1u);
    AnimationEditor::instance().showEmptyTracks = true;
    // Showing the same state again builds its tracks anew, now with the empty ones.
    showState("run");
    EXPECT_EQ(panel->tracks.size(), 4u);
    AnimationEditor::instance().showEmptyTracks = false;
    showState("idle");

    // A second figure with the displayed state shows it at once.
    Figure other = makeFigure("owl");
    // No state is chosen here: "idle" is still the displayed state from the first figure, and the
    // panel looks it up in the new one.
    ASSERT_TRUE(panel->loadNode(other.root->handle()));
    EXPECT_EQ(panel->tracks.size(), 4u);
    ASSERT_NE(stateRow("idle"), nullptr);
    EXPECT_TRUE(stateRow("idle")->IsSelected());
    EXPECT_NE(trackOf(other.leg, AnimationType::Transformation), nullptr);
}

TEST_F(AnimationPanelTest, AtTheWindowSizeTheStatesTheCursorAndEightRowsShow) {
    AnimationEditor::instance().showEmptyTracks = true;
    loadedFigure();
    ASSERT_GE(panel->tracks.size(), 4u);
    // A frame lays the controls out; the positions read below depend on it.
    kit.frame();
    // Positions are compared in canvas coordinates, since the host, the cursor and the rows have
    // different parents.
    const Gwen::Point hostAt = host->LocalPosToCanvas();
    EXPECT_TRUE(panel->stateList->Visible());
    EXPECT_GT(panel->stateList->Height(), 100);
    const Gwen::Point cursorAt = panel->cursorSlider->LocalPosToCanvas();
    EXPECT_GE(cursorAt.y, hostAt.y);
    EXPECT_LE(cursorAt.y + panel->cursorSlider->Height(), hostAt.y + host->Height());
    // Rows of 15 pixels under the 24-pixel cursor: eight fit the 260-pixel
    // window with room to spare.
    const Gwen::Point firstRow = panel->tracks.front()->row->LocalPosToCanvas();
    EXPECT_LE(firstRow.y + 8 * 15, hostAt.y + host->Height());
    EXPECT_GE(firstRow.y, cursorAt.y + panel->cursorSlider->Height());
}

// ---- Cursor and modes ------------------------------------------------------------------

TEST_F(AnimationPanelTest, TheCursorSeeksEveryAnimatorAndSwitchesToEditMode) {
    Figure f = loadedFigure();
    panel->setCursorFrame(15);
    EXPECT_EQ(panel->cursorFrame(), 15);
    // Keyframes 10 and 20 put the leg at x 1 and 2: half way at 0.5 s.
    EXPECT_NEAR(f.leg->position().x, 1.5f, 1e-3f);
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    // The bars take over the cursor's frame during a GUI frame, not within setCursorFrame.
    guiFrame();
    EXPECT_EQ(leg->trackWidget->cursorFrame, 15);

    AnimationEditor& tool = AnimationEditor::instance();
    tool.setMode(AnimationEditor::PlayMode);
    EXPECT_EQ(tool.mode, AnimationEditor::PlayMode);
    // Moving the cursor while playing is what ends play mode; the leg then stands at frame 20, and
    // the state machine is parked in the placeholder state, so that it doesn't drive the figure
    // meanwhile.
    panel->setCursorFrame(20);
    EXPECT_EQ(tool.mode, AnimationEditor::EditMode);
    EXPECT_NEAR(f.leg->position().x, 2.0f, 1e-3f);
    EXPECT_EQ(f.machine->currentState(), Symbol("AnimationEditor"));
}

TEST_F(AnimationPanelTest, InEditModeEveryFramePutsThePhysicsTracksBackOnTheCursor) {
    Figure f = loadedFigure();
    panel->setCursorFrame(12);
    NodeAnimator* physics = trackOf(f.body, AnimationType::Physics)->animator();
    NodeAnimator* leg = trackOf(f.leg, AnimationType::Transformation)->animator();
    // Makes sure the index starts at 1, so that the check after the update proves a return to it.
    ASSERT_EQ(physics->currentIndex, 1);
    // Something else moved both animators off the cursor's keyframe.
    physics->currentIndex = -1;
    // The leg is the control: its index has to keep the -1, which shows that update() seeks the
    // physics tracks alone.
    leg->currentIndex = -1;
    panel->update();
    EXPECT_EQ(physics->currentIndex, 1);
    EXPECT_EQ(leg->currentIndex, -1) << "only physics tracks follow every frame";
}

TEST_F(AnimationPanelTest, StateMachineModeRunsWhileThePanelFollowsItsStates) {
    Figure f = loadedFigure();
    AnimationEditor& tool = AnimationEditor::instance();
    tool.setMode(AnimationEditor::StateMachineMode);
    // The state is switched on the machine, behind the panel's back; the next GUI frame has to
    // pick it up without leaving the mode.
    f.machine->switchToState(Symbol("run"));
    guiFrame();
    EXPECT_EQ(panel->displayedState, Symbol("run"));
    EXPECT_EQ(tool.mode, AnimationEditor::StateMachineMode);
    EXPECT_EQ(f.machine->currentState(), Symbol("run"));
    // Outside edit mode a bar shows its animator's frame.
    frame(0.2);
    guiFrame();
    // Looked up only now, because the tracks of "run" replaced those shown before.
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    ASSERT_NE(leg, nullptr);
    // Compared with the animator's own frame rather than a number, so the check doesn't depend on
    // how far 0.2 seconds carry the animation.
    EXPECT_EQ(leg->trackWidget->cursorFrame, leg->animator()->currentFrame());
}

// ---- Settings ----------------------------------------------------------------------------

TEST_F(AnimationPanelTest, CommonSettingsAnswerTheirSentinels) {
    // The framerate answers -1 and the loop -2 when there is no single value to give, be it for
    // want of a track or because the tracks differ. The two setters below run with no track at all
    // and must simply do nothing.
    EXPECT_EQ(panel->allFramerates(), -1.0f);
    EXPECT_EQ(panel->allLoopAts(), -2) << "no tracks";
    EXPECT_EQ(panel->framerate(), -1.0f);
    EXPECT_EQ(panel->loopAt(), -2);
    panel->setFramerate(12.0f);
    panel->setLoopAt(1);

    Figure f = loadedFigure();
    EXPECT_EQ(panel->allFramerates(), -1.0f) << "30 and 24";
    panel->setAllFramerates(24.0f);
    EXPECT_EQ(panel->allFramerates(), 24.0f);
    EXPECT_EQ(f.legIdle->frameRate, 24.0f);
    panel->setAllLoopAts(2);
    EXPECT_EQ(panel->allLoopAts(), 2);
    EXPECT_EQ(f.spriteIdle->loopAt, 2);

    // With no current track the one-track settings change nothing.
    panel->selectTrackOfNode(nullptr);
    // There is no current track to take the 12. That all tracks still answer 24 proves it went
    // nowhere.
    panel->setFramerate(12.0f);
    EXPECT_EQ(panel->framerate(), -1.0f);
    EXPECT_EQ(panel->allFramerates(), 24.0f);

    // The factors with nothing selected.
    EXPECT_EQ(panel->maxTorqueFactor(), -1.0f);
    // Nothing is selected yet, so the first keyframe of the body keeps its factor of 1.
    panel->setMaxTorqueFactor(3.0f);
    EXPECT_EQ(f.bodyIdle->keyframes[0].maxTorqueFactor(), 1.0f);
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    panel->selectKeyframe(marker(body, 0), false, true);
    panel->selectKeyframe(marker(body, 1), false, false);
    panel->setMaxTorqueFactor(3.0f);
    EXPECT_EQ(panel->maxTorqueFactor(), 3.0f);
    // Written straight to the resource, past the panel: the selected keyframes now hold 3 and 2,
    // and the common factor has to be read from them afresh.
    f.bodyIdle->keyframes[1].setMaxTorqueFactor(2.0f);
    EXPECT_EQ(panel->maxTorqueFactor(), -1.0f) << "they differ";
}

TEST_F(AnimationPanelTest, ARightClickOnAKeyframeSelectsItAloneAndOpensItsTypesRows) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    // Two other markers are selected first, so the click has a selection to replace.
    panel->selectKeyframe(marker(leg, 0), false, true);
    panel->selectKeyframe(marker(leg, 1), false, false);
    Keyframe* third = marker(leg, 2);
    // The point (6, 7) is the middle of a marker 13 pixels wide on a bar 15 high.
    const Gwen::Point at = third->LocalPosToCanvas(Gwen::Point(6, 7));
    kit.click(at.x, at.y, 1);
    EXPECT_EQ(panel->selection, (std::vector<Keyframe*>{third}));
    ASSERT_NE(panel->keyframeSettings, nullptr);
    EXPECT_EQ(panel->keyframeRows.size(), 4u) << "position, rotation, scale, shear";

    // Two selected Physics keyframes: the rows that set both.
    panel->selectKeyframe(marker(body, 0), false, true);
    panel->selectKeyframe(marker(body, 1), false, false);
    // The marker clicked is already part of the selection, so both stay selected and the pop-up
    // offers the rows for several keyframes, held in trackRows, instead of the rows for one.
    panel->onKeyframeContextClick(marker(body, 1));
    EXPECT_EQ(panel->selection.size(), 2u);
    ASSERT_NE(panel->keyframeSettings, nullptr);
    EXPECT_TRUE(panel->keyframeRows.empty());
    ASSERT_EQ(panel->trackRows.size(), 2u);
    Gwen::Controls::Property::Base* torque = panel->trackRows[0]->getEditor();
    // Setting the text and committing it are separate steps, as typing and confirming are; one
    // commit writes the value to both keyframes.
    torque->SetPropertyValue("0.25", false);
    torque->DoCommit(torque);
    EXPECT_EQ(f.bodyIdle->keyframes[0].maxTorqueFactor(), 0.25f);
    EXPECT_EQ(f.bodyIdle->keyframes[1].maxTorqueFactor(), 0.25f);
}

TEST_F(AnimationPanelTest, TypedSettingsChangeTheResourceAndOneKeyframeOnly) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    panel->selectTrack(leg);
    panel->onTrackContextClick(leg->trackWidget);
    ASSERT_NE(panel->trackSettings, nullptr);
    ASSERT_EQ(panel->trackRows.size(), 2u) << "loopAt, framerate";
    Gwen::Controls::Property::Base* rate = panel->trackRows[1]->getEditor();
    // Compared as a number, so the check doesn't hang on how the field writes it.
    EXPECT_EQ(std::stof(rate->GetPropertyValue()), 30.0f);
    rate->SetPropertyValue("12", false);
    rate->DoCommit(rate);
    EXPECT_EQ(f.legIdle->frameRate, 12.0f);
    // Showing the state builds its tracks again, so the leg's controller is fetched anew before
    // use. The new pop-up must then read the 12 back from the resource.
    showState("idle");
    leg = trackOf(f.leg, AnimationType::Transformation);
    panel->selectTrack(leg);
    panel->onTrackContextClick(leg->trackWidget);
    ASSERT_EQ(panel->trackRows.size(), 2u);
    EXPECT_EQ(std::stof(panel->trackRows[1]->getEditor()->GetPropertyValue()), 12.0f);

    panel->onKeyframeContextClick(marker(leg, 1));
    ASSERT_EQ(panel->keyframeRows.size(), 4u);
    // The rows come in the order position, rotation, scale, shear, so index 1 is the rotation.
    Gwen::Controls::Property::Base* rotation = panel->keyframeRows[1]->getEditor();
    rotation->SetPropertyValue("0.5", false);
    rotation->DoCommit(rotation);
    EXPECT_EQ(f.legIdle->keyframes[1].rotation(), 0.5f);
    // The committed value is shown at once: the leg stands as the cursor
    // (at the marker since its press, or wherever it is) says.
    const f32 at = static_cast<f32>(panel->cursorFrame());
    // The formula below holds only between the first keyframe (frame 0, rotation 0) and the second
    // (frame 10, rotation 0.5). At frame 4 the leg would stand at 0.2, at frame 10 at 0.5.
    ASSERT_LE(at, 10.0f);
    EXPECT_NEAR(f.leg->rotation(), 0.5f * at / 10.0f, 1e-4f);
    EXPECT_EQ(f.legIdle->keyframes[0].rotation(), 0.0f);
    EXPECT_EQ(f.legIdle->keyframes[2].rotation(), 0.0f);
}

// ---- Tracks and markers ------------------------------------------------------------------

TEST_F(AnimationPanelTest, DraggingMarkersKeepsThemOnTheGridBetweenTheirNeighbours) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    struct Case {
        int dx;
        std::vector<int> expected;
    } cases[] = {
        {-4, {0, 10, 20, 30}},
        {-7, {0, 9, 20, 30}},
    };
    // A drag is rounded to the nearest frame of 13 pixels: -4 is about a third of a frame and
    // leaves the marker on 10, while -7 is just over half and takes it to 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        showState("idle");
        guiFrame();
        leg = trackOf(f.leg, AnimationType::Transformation);
        // Back on 10 for each case.
        f.legIdle->keyframes[1].index = 10;
        leg->rebuildKeyframes();
        guiFrame();
        drag(marker(leg, 1), c.dx);
        // The markers and the resource hold their frames separately, so both are compared.
        EXPECT_EQ(frames(leg), c.expected);
        EXPECT_EQ(keyframeFrames(f.legIdle), c.expected);
    }
    // Onto its unselected neighbour at 20: it stops on 19.
    for (int step = 0; step < 14; ++step) {
        guiFrame();
        drag(marker(leg, 1), 13);
    }
    EXPECT_EQ(frames(leg), (std::vector<int>{0, 19, 20, 30}));
    EXPECT_EQ(panel->cursorFrame(), 19) << "the press moves the cursor to the marker";
    EXPECT_EQ(panel->currentTrack, leg);

    // The last marker past the bar's end ends on 249; the first stays on 0.
    guiFrame();
    // 300 frames to the right would be frame 330; the bar ends at 249.
    drag(marker(leg, 3), 13 * 300);
    EXPECT_EQ(frames(leg).back(), 249);
    guiFrame();
    drag(marker(leg, 0), -60);
    EXPECT_EQ(frames(leg).front(), 0);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 19, 20, 249}));
}

TEST_F(AnimationPanelTest, SelectedMarkersMoveTogetherAndShiftAddsToTheSelection) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    // The markers at 10 and 20: a press without Shift selects alone, with
    // Shift adds, on a selected one keeps the selection.
    const Gwen::Point first = marker(leg, 1)->LocalPosToCanvas(Gwen::Point(6, 7));
    kit.click(first.x, first.y);
    // A second passes between the clicks, so they can't count as a double click.
    kit.clock += 1.0;
    kit.canvas->InputKey(Gwen::Key::Shift, true);
    const Gwen::Point second = marker(leg, 2)->LocalPosToCanvas(Gwen::Point(6, 7));
    kit.click(second.x, second.y);
    kit.canvas->InputKey(Gwen::Key::Shift, false);
    ASSERT_EQ(panel->selection.size(), 2u);
    // The last marker at 30 moves out of the way first.
    f.legIdle->keyframes[3].index = 200;
    marker(leg, 3)->moveToFrame(200);
    guiFrame();
    // 15 frames of 13 pixels: the dragged marker goes from 10 to 25 and the other selected one
    // with it from 20 to 35.
    drag(marker(leg, 1), 15 * 13);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 25, 35, 200}));
    EXPECT_EQ(panel->selection.size(), 2u);
    EXPECT_EQ(frames(paw), (std::vector<int>{0, 40})) << "other tracks stay";

    // One marker refused (the first at 0 can't go below 0): nothing moves.
    panel->addToSelection(marker(leg, 0));
    panel->moveSelectedKeyframes(-1);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 25, 35, 200}));
}

TEST_F(AnimationPanelTest, FindersWalkTheMarkersByTheirKeyframes) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    // Without the keyframes at 0 and 30 there are frames before the first marker and after the
    // last, where the finders have to answer null.
    f.legIdle->keyframes.erase(f.legIdle->keyframes.begin());
    f.legIdle->keyframes.pop_back();
    leg->rebuildKeyframes();
    // Markers at 10 and 20.
    EXPECT_EQ(leg->findKeyframeAt(15), nullptr);
    EXPECT_EQ(leg->findKeyframeAt(20), marker(leg, 1));
    // "At or before" accepts the frame itself, "after" does not: asked after 20, where the last
    // marker stands, the finder has nothing to give.
    EXPECT_EQ(leg->findKeyframeAtOrBefore(15), marker(leg, 0));
    EXPECT_EQ(leg->findKeyframeAtOrBefore(9), nullptr);
    EXPECT_EQ(leg->findKeyframeAfter(20), nullptr);
    EXPECT_EQ(leg->findKeyframeAfter(10), marker(leg, 1));
    // The new marker at 15 must be linked in between those at 10 and 20.
    Keyframe* made = leg->createKeyframe(15, 1, true);
    EXPECT_EQ(made->previous, marker(leg, 0));
    EXPECT_EQ(made->next, marker(leg, 1));

    // A marker whose keyframe is gone does nothing.
    Keyframe* last = marker(leg, 1);
    // Only the keyframe at 10 is left in the resource, while the markers made for later ones still
    // exist. They have to be recognised as having no keyframe, and dragging one must be harmless.
    f.legIdle->keyframes.pop_back();
    EXPECT_EQ(leg->keyframeOf(last), nullptr);
    leg->onKeyframeDragged(last);
    EXPECT_EQ(leg->findKeyframeAfter(5), marker(leg, 0));
    EXPECT_EQ(leg->findKeyframeAfter(10), nullptr) << "the markers whose keyframes are gone are passed over";
}

TEST_F(AnimationPanelTest, TheBarDrawsItsColourBrighterWhenHighlightedAndItsCursorColumn) {
    Gwen::Controls::Track bar(kit.canvas.get());
    bar.SetBounds(0, 0, 3250, 15);
    bar.color = Gwen::Color(200, 100, 50, 100);
    bar.cursorFrame = 3;
    bar.highlighted = true;
    // Highlighting multiplies every channel by 1.2, alpha included, and stops at 255: 200 becomes
    // 240, and 250 would be 300.
    EXPECT_EQ(bar.drawColor(), Gwen::Color(240, 120, 60, 120));
    bar.color = Gwen::Color(250, 0, 0, 0);
    EXPECT_EQ(bar.drawColor(), Gwen::Color(255, 0, 0, 0));
    bar.color = Gwen::Color(200, 100, 50, 100);
    kit.frame();
    // The bar and its cursor column are filled in the same colour, so picking the calls by that
    // colour finds both, the bar first. The column starts at frame 3 * 13 = 39 pixels and is one
    // frame wide.
    std::vector<Gwen::Rect> filled;
    for (const TulvedKitTest::KitDrawCall& call : kit.renderer.calls)
        if (call.op == "rect" && call.color == Gwen::Color(240, 120, 60, 120)) filled.push_back(call.rect);
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled[0].w, 3250);
    EXPECT_EQ(filled[1].x - filled[0].x, 39);
    EXPECT_EQ(filled[1].w, 13);
}

// A marker dragged under a track's name: the name is written last, over
// the bar and its markers, each letter first ringed in the opposite shade
// (a light ring round dark text), so no marker swallows it.
TEST_F(AnimationPanelTest, ATracksNameIsWrittenOverItsMarkersRingedInTheOppositeShade) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    ASSERT_NE(leg, nullptr);
    Keyframe* under = marker(leg, 1);
    under->moveToFrame(12);  // 24 blanks, then "leg(t)": frames 11 to 14
    guiFrame();
    Gwen::Controls::Label* cell = leg->row->GetCellContents(0);
    const std::string name = cell->GetText();
    // The name is looked for with its leading blanks, as it is drawn in one piece with them.
    std::vector<TulvedKitTest::KitDrawCall> drawn;
    for (const TulvedKitTest::KitDrawCall& call : kit.renderer.calls)
        if (call.op == "text" && call.text == name) drawn.push_back(call);
    // One ring takes four drawings of the name and the text itself a fifth.
    ASSERT_GE(drawn.size(), 5u);
    const TulvedKitTest::KitDrawCall& last = drawn.back();
    EXPECT_EQ(last.color, cell->GetTextColor());
    const Gwen::Point m = under->LocalPosToCanvas(Gwen::Point(0, 0));
    // Skips the width of the leading blanks to find where the first visible letter starts; the
    // marker has to overlap the letters, not just the blanks, or the test would prove nothing.
    const int nameLeft = last.rect.x + static_cast<int>(name.find_first_not_of(' ')) * kit.renderer.charWidth;
    EXPECT_TRUE(m.x + under->Width() > nameLeft && m.x < last.rect.x + last.rect.w) << "the marker lies under the name";
    // Text is dark when its three channels average below 128.
    const bool darkText = last.color.r + last.color.g + last.color.b < 3 * 128;
    std::vector<Gwen::Point> rings;
    // Walks the four drawings just before the last one. Each must be at least half opaque, of the
    // opposite shade, and is noted by its offset from the final text.
    for (std::size_t i = drawn.size() - 5; i + 1 < drawn.size(); ++i) {
        const Gwen::Color c = drawn[i].color;
        EXPECT_GE(c.a, 128) << i;
        EXPECT_EQ(c.r + c.g + c.b < 3 * 128, !darkText) << i;
        rings.push_back(Gwen::Point(drawn[i].rect.x - last.rect.x, drawn[i].rect.y - last.rect.y));
    }
    // Sorted by x, then y, because the order in which the four sides are drawn doesn't matter. The
    // offsets expected are one pixel left, up, down and right.
    std::sort(rings.begin(), rings.end(), [](Gwen::Point a, Gwen::Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    EXPECT_EQ(rings, (std::vector<Gwen::Point>{{-1, 0}, {0, -1}, {0, 1}, {1, 0}}));
}

TEST_F(AnimationPanelTest, SelectingTracksHighlightsOneAndPicksTheNodesSmallestType) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    // Choosing a track by its node also makes that node the only one selected in `nodes`.
    panel->selectTrackOfNode(f.body);
    EXPECT_EQ(panel->currentTrack, body);
    EXPECT_EQ(panel->currentTrackType(), 1);
    ASSERT_EQ(nodes.count(), 1u);
    EXPECT_EQ(nodes.firstNode(), f.body);
    panel->selectTrack(leg);
    EXPECT_TRUE(leg->trackWidget->highlighted);
    EXPECT_FALSE(body->trackWidget->highlighted);
    // With no current track the type reads 4, which is none of the tracks' types here, and the
    // highlight goes out.
    panel->selectTrackOfNode(nullptr);
    EXPECT_EQ(panel->currentTrackType(), 4);
    EXPECT_FALSE(leg->trackWidget->highlighted);
    // Hovering sets the editor's focus to the node of the track under the pointer.
    panel->hoverTrack(body);
    EXPECT_EQ(AnimationEditor::instance().focus, f.body->handle());
}

// ---- A figure that dies ------------------------------------------------------------------

TEST_F(AnimationPanelTest, AFigureDestroyedWhileLoadedAndTheGameRunningUnloadsThePanel) {
    for (u32 mode : {AnimationEditor::EditMode, AnimationEditor::StateMachineMode}) {
        SCOPED_TRACE(mode);
        Figure f = loadedFigure(mode == AnimationEditor::EditMode ? "fox" : "owl");
        // Opens a pop-up that refers to a marker of the figure, so the panel has more than its
        // tracks to let go of.
        panel->onKeyframeContextClick(marker(trackOf(f.leg, AnimationType::Transformation), 1));
        ASSERT_FALSE(panel->noPopUpOpen());
        AnimationEditor::instance().setMode(mode);
        // The handle outlives the node, so it can be asked later whether the node is gone; f.root
        // can't be used for that.
        const PoolHandle rootHandle = f.root->handle();
        // The node is only marked here. A game frame and the processing of pending changes follow
        // before it is really gone, which the assertion on the handle confirms.
        f.root->markForDeletion(false);
        frame(0.02);
        Node::processPendingChanges();
        ASSERT_EQ(Node::get(rootHandle), nullptr);
        // The panel isn't told of the death; it has to notice it in its next GUI frame.
        guiFrame();
        EXPECT_EQ(panel->editedNode(), nullptr);
        EXPECT_EQ(panel->currentNode(), nullptr);
        EXPECT_TRUE(panel->tracks.empty());
        EXPECT_TRUE(stateNames().empty());
        // With no figure loaded, applying the mode and moving the cursor must still work and must
        // not bring a pop-up back.
        panel->applyMode();
        panel->setCursorFrame(5);
        guiFrame();
        EXPECT_TRUE(panel->noPopUpOpen());
    }
}

} // namespace
