// The panel's keyframe editing through the animation tool's keys: adding
// at the cursor with the captured pose, physics targets, recording, copy
// and paste by node, deleting (two tracks of one animation included),
// the selection keys, moves that would leave the bar, and the IK target's
// recording into its own selected track.
#include "ui/tulved/AnimationPanelFixture.h"

#include <functional>

namespace {

// The keyframe's settings and its pose come from different places: the torque factor from the
// neighbour before the cursor, position and rotation from the node as it stands. The neighbours
// hold 0.3 and 0.9, so a copy of the wrong one, or a blend of the two, would show.
TEST_F(AnimationKeyframeTest, PlusAddsACopyOfTheKeyframeBeforeWithThePoseAndOnlyOnce) {
    Figure f = loadedFigure();
    setKeyframes(f.legIdle, {0, 20});
    f.legIdle->keyframes[0].setMaxTorqueFactor(0.3f);
    f.legIdle->keyframes[1].setMaxTorqueFactor(0.9f);
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    // The list was changed directly in the animation, so the track's markers must be rebuilt
    // before anything is selected or compared through them.
    leg->rebuildKeyframes();
    panel->selectTrack(leg);
    panel->setCursorFrame(12);
    // The pose is set after the cursor move, because placing the cursor can pose the figure from
    // its keyframes and would replace it.
    f.leg->setPosition(V2f(5.0f, 1.0f));
    f.leg->setRotation(0.25f);
    EXPECT_TRUE(key(Key::PLUS));
    ASSERT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 12, 20}));
    const Animation::Keyframe& made = f.legIdle->keyframes[1];
    EXPECT_EQ(made.maxTorqueFactor(), 0.3f) << "a copy of the keyframe at 0";
    EXPECT_NEAR(made.position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(made.position().y, 1.0f, 1e-5f);
    EXPECT_NEAR(made.rotation(), 0.25f, 1e-5f);
    EXPECT_EQ(frames(leg), (std::vector<int>{0, 12, 20}));

    // With x now 7, a second plus that rewrote the keyframe would show; it stays at 5. The key is
    // still answered as taken although nothing is added.
    f.leg->setPosition(V2f(7.0f, 0.0f));
    EXPECT_TRUE(key(Key::PLUS));
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 12, 20}));
    EXPECT_NEAR(f.legIdle->keyframes[1].position().x, 5.0f, 1e-5f) << "an existing keyframe is left alone";

    // Alt: every track that has none there gets one.
    panel->setCursorFrame(7);
    // The flags after the key are alt first and ctrl second; the last one tells the selection keys
    // from the plain cursor keys, so key(Key::RIGHT) alone moves the cursor.
    EXPECT_TRUE(key(Key::PLUS, true));
    for (TrackController* track : panel->tracks) {
        const std::vector<int> at = keyframeFrames(track->animation());
        EXPECT_NE(std::find(at.begin(), at.end(), 7), at.end()) << track->row->GetCellContents(0)->GetText();
    }
    // The body's track starts with keyframes at 0 and 12, so the new one at 7 makes three.
    EXPECT_EQ(f.bodyIdle->keyframes.size(), 3u);
}

// Unlike plus, recording writes over a keyframe that is already at the cursor. All three angles go
// to frame 3: the first pass adds the keyframe, the other two replace its target, and the list
// stays {0, 3, 12}.
TEST_F(AnimationKeyframeTest, PhysicsCaptureWrapsTheBodyAngleAndRecordingOverwrites) {
    Figure f = loadedFigure();
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    Box2dBody* physicsBody = f.body->getComponent<Box2dBody>();
    ASSERT_NE(physicsBody, nullptr);
    panel->setCursorFrame(3);
    // The target is the body's angle brought within half a turn of zero: 7 becomes 7 - 6.2832 =
    // 0.7168, -4 becomes 2.2832, and 0.5 is in range already and is kept.
    const struct {
        f32 angle;
        f32 target;
    } rows[] = {{7.0f, 7.0f - 2.0f * 3.14159265f}, {-4.0f, 2.0f * 3.14159265f - 4.0f}, {0.5f, 0.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.angle);
        physicsBody->setAngle(row.angle);
        panel->recordKeyframeAtCursor(body);
        // The track is looked up again after each recording, so that the next pass does not lean
        // on a pointer from before the change.
        body = trackOf(f.body, AnimationType::Physics);
        ASSERT_EQ(keyframeFrames(f.bodyIdle), (std::vector<int>{0, 3, 12}));
        EXPECT_NEAR(f.bodyIdle->keyframes[1].target(), row.target, 1e-4f);
    }
    // A sprite track records no pose but keeps its keyframe.
    TrackController* sprite = trackOf(f.root, AnimationType::Sprite);
    // This is a copy, not a reference, because recording inserts into the same list. The value of
    // frame() is not the place on the bar: the keyframes at 0 and at 3 are expected to share it.
    const Animation::Keyframe before = f.spriteIdle->keyframes[0];
    panel->recordKeyframeAtCursor(sprite);
    ASSERT_EQ(keyframeFrames(f.spriteIdle), (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(f.spriteIdle->keyframes[1].frame(), before.frame());
    // Past the bar's end nothing is answered.
    EXPECT_EQ(panel->addKeyframe(sprite, 300, true), nullptr);
}

// Pasting puts the earliest copied keyframe at the cursor and keeps the distances of the rest: 5
// goes to 40 and 9 to 44. The paw has a keyframe at 44 already, so that entry is dropped and only
// one is added.
TEST_F(AnimationKeyframeTest, CopiedKeyframesPasteAtTheCursorWithoutOverwriting) {
    Figure f = loadedFigure();
    setKeyframes(f.legIdle, {0, 5, 9, 30});
    f.legIdle->keyframes[1].setRotation(0.5f);
    f.legIdle->keyframes[2].setRotation(0.9f);
    setKeyframes(f.pawIdle, {0, 44});
    f.pawIdle->keyframes[1].setRotation(-1.0f);
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    leg->rebuildKeyframes();
    paw->rebuildKeyframes();
    // The later frame is selected first on purpose: the paste must measure from the smallest
    // frame, not from the first one picked.
    selectFrames(leg, {9, 5});
    EXPECT_TRUE(key(Key::C, false, true));
    ASSERT_EQ(panel->clipboard.size(), 2u);
    // Keyframes of a single track are not tied to their node, so they go into whichever track is
    // selected at the paste, here the paw's instead of the leg's.
    EXPECT_FALSE(panel->clipboardSpansTracks);
    panel->selectTrack(paw);
    panel->setCursorFrame(40);
    EXPECT_TRUE(key(Key::V, false, true));
    EXPECT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 40, 44}));
    EXPECT_EQ(f.pawIdle->keyframes[1].rotation(), 0.5f) << "the keyframe copied from 5";
    EXPECT_EQ(f.pawIdle->keyframes[2].rotation(), -1.0f) << "the keyframe at 44 stays";
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 5, 9, 30}));
}

// Once the clipboard spans tracks, the selected track no longer decides where entries go. The
// offset is common to all of them: the earliest frame, the paw's 0, lands on 100, and so the leg's
// 10 lands on 110.
TEST_F(AnimationKeyframeTest, KeyframesCopiedFromTwoTracksGoBackToTheirOwnNodes) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    selectFrames(leg, {10});
    // A second selectFrames adds to the selection of the first, which is how it comes to span two
    // tracks.
    selectFrames(paw, {0});
    panel->copySelectedKeyframes();
    EXPECT_TRUE(panel->clipboardSpansTracks);
    panel->selectTrack(paw);
    panel->setCursorFrame(100);
    panel->pasteKeyframes();
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 20, 30, 110}));
    EXPECT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 40, 100}));
}

// Clipboard entries name their node by handle: a node destroyed before the
// paste, and a new one that may take its pool slot, receive nothing.
TEST_F(AnimationKeyframeTest, AnEntryWhoseNodeIsGonePastesNothing) {
    Figure f = loadedFigure();
    selectFrames(trackOf(f.leg, AnimationType::Transformation), {10});
    selectFrames(trackOf(f.paw, AnimationType::Transformation), {0});
    panel->copySelectedKeyframes();
    ASSERT_TRUE(panel->clipboardSpansTracks);
    // The copy is made before this, so the clipboard outlives the node. The removal is carried
    // through and the panel gets a frame to follow it before the second figure is built; otherwise
    // the new nodes could not take the freed slots.
    Node::destroy(f.root, false);
    Node::processPendingChanges();
    guiFrame();
    Figure again = loadedFigure("owl");
    panel->setCursorFrame(100);
    panel->pasteKeyframes();
    // The second figure has the same parts and frames as the first, so an entry matched by
    // anything but the handle would show up here at 110, or at 100 on the paw.
    EXPECT_EQ(keyframeFrames(again.legIdle), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(keyframeFrames(again.pawIdle), (std::vector<int>{0, 40}));
}

TEST_F(AnimationKeyframeTest, DeletingRemovesExactlyTheSelectedKeyframesUnlessThePopUpIsOpen) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    // The context click opens the pop-up and also selects the keyframe, so there is something to
    // delete in both attempts below.
    panel->onKeyframeContextClick(leg->findKeyframeAt(20));
    ASSERT_NE(panel->keyframeSettings, nullptr);
    EXPECT_TRUE(key(Key::BACKSPACE)) << "every key is taken while a pop-up is open";
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 20, 30}));
    // The operation keeps its own guard, whoever calls it.
    ASSERT_EQ(selectedFrames(leg), (std::vector<int>{20}));
    panel->deleteSelectedKeyframes();
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 20, 30})) << "deleted under the open pop-up";
    EXPECT_EQ(frames(leg), (std::vector<int>{0, 10, 20, 30}));
    // The pop-up has to be closed first, or the backspace below would again be taken without
    // deleting.
    panel->closeKeyframeSettings();

    // The frames are given out of order and include the first and the last. Removing one shifts
    // the indices of those after it, so a deletion that used old indices one by one would leave
    // something other than {10}.
    selectFrames(leg, {30, 0, 20});
    EXPECT_TRUE(key(Key::BACKSPACE));
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{10}));
    EXPECT_EQ(frames(leg), (std::vector<int>{10}));
    EXPECT_TRUE(panel->selection.empty());
}

// Two animators playing one animation resource: two tracks whose markers
// name the same list. Deleting on both removes exactly the chosen keyframes.
TEST_F(AnimationKeyframeTest, DeletingOnTwoTracksOfOneAnimationRemovesTheChosenKeyframes) {
    // Each row is a way for indices to go wrong. In the second row both markers name one keyframe,
    // which must go only once, leaving three. In the third, removing 0 first would move 30 from
    // index 3 to index 2.
    const struct {
        const char* what;
        int onFirst;
        int onSecond;
        std::vector<int> left;
    } rows[] = {
        {"two keyframes", 10, 20, {0, 30}},
        {"the same keyframe on both", 10, 10, {0, 20, 30}},
        {"the last one and one before it", 30, 0, {10, 20}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The fifth letter of the row's text picks the figure: 'k' gives fox, 's' gives owl and
        // anything else elk. A new row needs a letter of its own, or it shares the elk.
        Figure f = loadedFigure(row.what[4] == 'k' ? "fox" : row.what[4] == 's' ? "owl" : "elk");
        TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
        AnimationController::Binding shared = leg->track;
        // Only the animator is replaced in the copied binding; the animation remains the leg's,
        // which is checked below.
        shared.animator = trackOf(f.paw, AnimationType::Transformation)->track.animator;
        auto* twin = new TrackController(panel->trackList, shared);
        // The twin is entered by hand, so that the panel counts it among its tracks when the
        // deletion has to refresh the markers of both.
        panel->tracks.push_back(twin);
        ASSERT_EQ(twin->animation(), f.legIdle);
        selectFrames(leg, {row.onFirst});
        panel->addToSelection(twin->findKeyframeAt(row.onSecond));
        ASSERT_EQ(panel->selection.size(), 2u);
        panel->deleteSelectedKeyframes();
        EXPECT_EQ(keyframeFrames(f.legIdle), row.left);
        EXPECT_EQ(frames(leg), row.left);
        EXPECT_EQ(frames(twin), row.left);
    }
}

TEST_F(AnimationKeyframeTest, SelectionKeysWalkTheTracksFromTheCursor) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    TrackController* body = trackOf(f.body, AnimationType::Physics);
    TrackController* sprite = trackOf(f.root, AnimationType::Sprite);
    panel->setCursorFrame(10);
    panel->selectTrack(leg);
    // The keyframe under the cursor counts: from frame 10 this takes 10, 20 and 30 and leaves 0.
    EXPECT_TRUE(key(Key::RIGHT, false, false, true));
    EXPECT_EQ(selectedFrames(leg), (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(selectedFrames(paw).empty()) << "without ctrl the current track only";
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_TRUE(panel->selection.empty());

    // Ctrl: every track; alt: each of those changes its state.
    panel->selectKeyframe(leg->findKeyframeAt(20), false, true);
    // Without alt the keyframe at 20, selected beforehand, simply stays selected. The sprite's
    // keyframes are at 0 and 5, both before the cursor, so it gives none.
    EXPECT_TRUE(key(Key::RIGHT, false, true, true));
    EXPECT_EQ(selectedFrames(leg), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(selectedFrames(paw), (std::vector<int>{40}));
    EXPECT_EQ(selectedFrames(body), (std::vector<int>{12}));
    EXPECT_TRUE(selectedFrames(sprite).empty());
    panel->clearKeyframeSelection();
    panel->selectKeyframe(leg->findKeyframeAt(20), false, true);
    // With alt the same range is inverted: 20 was selected and drops out, while 10, 30 and the
    // paw's 40 come in.
    EXPECT_TRUE(key(Key::RIGHT, true, true, true));
    EXPECT_EQ(selectedFrames(leg), (std::vector<int>{10, 30}));
    EXPECT_EQ(selectedFrames(paw), (std::vector<int>{40}));

    // Up to the cursor, the cursor's column, all.
    panel->clearKeyframeSelection();
    // Frame 12 is where the body has a keyframe, which shows that the range up to the cursor
    // includes the cursor's own frame.
    panel->setCursorFrame(12);
    EXPECT_TRUE(key(Key::LEFT, false, true, true));
    EXPECT_EQ(selectedFrames(leg), (std::vector<int>{0, 10}));
    EXPECT_EQ(selectedFrames(body), (std::vector<int>{0, 12}));
    EXPECT_EQ(selectedFrames(sprite), (std::vector<int>{0, 5}));
    panel->clearKeyframeSelection();
    panel->selectTrack(leg);
    // Every track has a keyframe at 0, so the column gives exactly one per track, and the count
    // below is the number of tracks from the leg's downwards.
    panel->setCursorFrame(0);
    EXPECT_TRUE(key(Key::DOWN, false, false, true));
    const size_t below = static_cast<size_t>(std::find(panel->tracks.begin(), panel->tracks.end(), leg) -
                                             panel->tracks.begin());
    EXPECT_EQ(panel->selection.size(), panel->tracks.size() - below);
    EXPECT_TRUE(key(Key::A, false, true));
    // Leg, paw, body and sprite in turn. The ones already selected by the step before are not
    // entered twice.
    EXPECT_EQ(panel->selection.size(), 4u + 2u + 2u + 2u);
    EXPECT_EQ(panel->selection.front(), panel->tracks.front()->firstMarker());
}

// The move is all or nothing. By 5 the last keyframe would reach 250, past the bar's last frame
// 249, so the one at 10 stays too although it had room. By 4 it lands exactly on 249 and both
// move.
TEST_F(AnimationKeyframeTest, ASelectionThatWouldLeaveTheBarMovesNothing) {
    Figure f = loadedFigure();
    setKeyframes(f.legIdle, {0, 10, 245});
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    leg->rebuildKeyframes();
    selectFrames(leg, {10, 245});
    panel->moveSelectedKeyframes(5);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 245}));
    panel->moveSelectedKeyframes(4);
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 14, 249}));
}

TEST_F(AnimationKeyframeTest, TheCursorKeysStopAtFrameZeroAndOtherKeysPassOutsideEditMode) {
    loadedFigure();
    EXPECT_EQ(panel->cursorFrame(), 0);
    // False means the panel did not take the key, so a cursor that cannot move lets the key pass
    // on.
    EXPECT_FALSE(key(Key::LEFT)) << "at frame 0";
    EXPECT_TRUE(key(Key::RIGHT));
    EXPECT_EQ(panel->cursorFrame(), 1);
    EXPECT_TRUE(key(Key::LEFT));
    EXPECT_EQ(panel->cursorFrame(), 0);
    EXPECT_TRUE(key(Key::T, false, true));
    EXPECT_TRUE(AnimationEditor::instance().showEmptyTracks);
    // The second press puts the setting back, since the editor instance is shared and would carry
    // it into other tests.
    EXPECT_TRUE(key(Key::T, false, true));
    AnimationEditor::instance().setMode(AnimationEditor::PlayMode);
    EXPECT_FALSE(key(Key::RIGHT));
    EXPECT_EQ(panel->cursorFrame(), 0);
    // The pointer over the scene: the arrows are not the panel's.
    AnimationEditor::instance().setMode(AnimationEditor::EditMode);
    // Edit mode is restored before this, so that the refusal below comes from the pointer alone
    // and not from the mode.
    pointerOverScene();
    EXPECT_FALSE(key(Key::RIGHT));
}

// ---- The IK target's recording ------------------------------------------------------------

TEST_F(AnimationKeyframeTest, AnIkTargetRecordsWhereItsNodeStandsIntoItsOwnSelectedTrack) {
    // The first row meets every condition, and each of the others breaks just one: recording off,
    // the leg's track selected, or a different tool. This way each refusal has a single cause.
    const struct {
        const char* what;
        bool record;
        bool ownTrack;
        u32 tool;
        bool writes;
        const char* figure;
    } rows[] = {
        {"recording", true, true, GUIManager::animationToolCode, true, "fox"},
        {"record off", false, true, GUIManager::animationToolCode, false, "owl"},
        {"another node's track", true, false, GUIManager::animationToolCode, false, "elk"},
        {"another tool", true, true, 1, false, "yak"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Figure f = loadedFigure(row.figure);
        // The paw's parent, the leg, stands at (10, 0) at every frame.
        for (Animation::Keyframe& keyframe : f.legIdle->keyframes) keyframe.setPosition(V2f(10.0f, 0.0f));
        // The cursor is placed after the leg's keyframes are rewritten, so that the figure is
        // posed from the new values.
        panel->setCursorFrame(7);
        ASSERT_NEAR(f.leg->worldPosition().x, 10.0f, 1e-4f);
        auto* target = add<IkTarget>(f.paw);
        f.paw->raiseComponentStage(target);
        target->record = row.record;
        panel->selectTrack(trackOf(row.ownTrack ? f.paw : f.leg, AnimationType::Transformation));
        GUIManager::instance().setTool(row.tool);
        // The node is placed by its world position, but the keyframe stores it relative to the
        // parent: (12, 3) seen from the leg at (10, 0) gives the (2, 3) expected below.
        f.paw->setPosition(f.leg->worldToLocal(V2f(12.0f, 3.0f)));
        target->update(4);
        GUIManager::instance().setTool(1);
        if (!row.writes) {
            EXPECT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 40}));
            // The leg's list is checked as well, because in the row with the leg's track selected
            // a stray write could land there.
            EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 20, 30}));
            // The figure is removed before the next row loads its own, so that tracks of two
            // figures do not mix in the panel.
            Node::destroy(f.root, false);
            Node::processPendingChanges();
            guiFrame();
            continue;
        }
        ASSERT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 7, 40}));
        EXPECT_NEAR(f.pawIdle->keyframes[1].position().x, 2.0f, 1e-4f);
        EXPECT_NEAR(f.pawIdle->keyframes[1].position().y, 3.0f, 1e-4f);
        // Every step writes the keyframe that is there now.
        f.paw->setPosition(V2f(1.0f, 1.0f));
        // The cursor is still at 7, so the second update must overwrite the keyframe made by the
        // first: x goes from 2 to 1 and no frame is added.
        GUIManager::instance().setTool(row.tool);
        target->update(4);
        GUIManager::instance().setTool(1);
        ASSERT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 7, 40}));
        EXPECT_NEAR(f.pawIdle->keyframes[1].position().x, 1.0f, 1e-4f);
        Node::destroy(f.root, false);
        Node::processPendingChanges();
        guiFrame();
    }
}


// The level's save writes the keyframes and the track settings, so each
// change of them is an unsaved edit of the level (the undo history records
// none of them): the question before the level goes and the recovery copy
// depend on it. Looking, selecting and copying change nothing.
TEST_F(AnimationKeyframeTest, EveryKeyframeOrTrackSettingChangeIsAnUnsavedEditAndLookingIsNot) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    TrackController* paw = trackOf(f.paw, AnimationType::Transformation);
    auto* target = add<IkTarget>(f.paw);
    f.paw->raiseComponentStage(target);
    // Recording stays off until the target's own row, so that no earlier row's result can come
    // from it.
    target->record = false;
    // Setting the text is not yet an edit by itself here; the commit that follows is what passes
    // the value on, as when a user finishes typing.
    auto commitRow = [](Gwen::Controllers::PropertyReferenceNodeController* row, const char* text) {
        Gwen::Controls::Property::Base* editor = row->getEditor();
        editor->SetPropertyValue(text, false);
        editor->DoCommit(editor);
    };
    // The rows are steps of one story and must stay in this order. The leg's new keyframe is made
    // at 12, copied, moved to 14, refused a move to -86, deleted, and pasted back at 25.
    const struct {
        const char* what;
        std::function<void()> act;
        bool edits;
    } rows[] = {
        {"a cursor move and a selection", [&] { panel->setCursorFrame(12); panel->selectTrack(leg); }, false},
        {"plus adds a keyframe", [&] { EXPECT_TRUE(key(Key::PLUS)); }, true},
        {"plus over a keyframe adds none", [&] { EXPECT_TRUE(key(Key::PLUS)); }, false},
        {"recording over it", [&] { f.leg->setRotation(0.4f); panel->recordKeyframeAtCursor(leg); }, true},
        {"selecting it and copying", [&] { selectFrames(leg, {12}); EXPECT_TRUE(key(Key::C, false, true)); }, false},
        {"moving the selected", [&] { panel->moveSelectedKeyframes(2); }, true},
        {"a move that would leave the bar", [&] { panel->moveSelectedKeyframes(-100); }, false},
        {"deleting the selected", [&] { EXPECT_TRUE(key(Key::BACKSPACE)); }, true},
        {"pasting the copy", [&] { panel->setCursorFrame(25); EXPECT_TRUE(key(Key::V, false, true)); }, true},
        {"a keyframe's row", [&] {
             // Index 1 is the keyframe at 10. The pop-up is left open, because the next row
             // commits the same text into it and expects no edit.
             panel->onKeyframeContextClick(marker(leg, 1));
             // A failed assertion in here ends only this lambda; the loop still goes on to the
             // remaining rows.
             ASSERT_EQ(panel->keyframeRows.size(), 4u);
             commitRow(panel->keyframeRows[1].get(), "0.5");
         }, true},
        {"the row committed unchanged", [&] { commitRow(panel->keyframeRows[1].get(), "0.5"); }, false},
        {"a track's frame rate", [&] {
             // The keyframe's pop-up is closed before the track's settings open; those in turn
             // stay open until the next row closes them.
             panel->closeKeyframeSettings();
             panel->onTrackContextClick(leg->trackWidget);
             ASSERT_EQ(panel->trackRows.size(), 2u);
             commitRow(panel->trackRows[1].get(), "12");
         }, true},
        {"the IK target recording into its track", [&] {
             panel->closeTrackSettings();
             panel->selectTrack(paw);
             panel->setCursorFrame(7);
             target->record = true;
             GUIManager::instance().setTool(GUIManager::animationToolCode);
             f.paw->setPosition(V2f(2.0f, 3.0f));
             target->update(4);
             GUIManager::instance().setTool(1);
             target->record = false;
         }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The mark is cleared before each step, so that an edit reported afterwards belongs to
        // that step and not to an earlier one.
        GUIManager::instance().noteSaved();
        ASSERT_FALSE(GUIManager::instance().hasUnsavedEdits());
        row.act();
        EXPECT_EQ(GUIManager::instance().hasUnsavedEdits(), row.edits);
    }
    EXPECT_EQ(keyframeFrames(f.legIdle), (std::vector<int>{0, 10, 20, 25, 30})) << "what the edits left";
    EXPECT_EQ(keyframeFrames(f.pawIdle), (std::vector<int>{0, 7, 40}));
    // The manager is shared, so the last row's edit must not stay behind as unsaved for the tests
    // that follow.
    GUIManager::instance().noteSaved();
}

} // namespace

namespace {

// A track's name is written last over its bar: the keyframe markers at its
// first frames never hide it.
TEST_F(AnimationKeyframeTest, ATracksNameIsDrawnOverItsBarAndItsMarkers) {
    Figure f = loadedFigure();
    TrackController* leg = trackOf(f.leg, AnimationType::Transformation);
    // Markers on frames 0 to 10 crowd the start of the bar, which is where they could cover the
    // name.
    setKeyframes(f.legIdle, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    leg->rebuildKeyframes();
    guiFrame();
    const std::string name = leg->row->GetCellContents(0)->GetText();
    ASSERT_FALSE(name.empty());
    const auto& calls = kit.renderer.calls;
    // The renderer's calls hold canvas coordinates, so the bar's own position is converted before
    // it is compared.
    const Gwen::Point barAt = leg->trackWidget->LocalPosToCanvas();
    int bar = -1, lastName = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
        // A later match replaces an earlier one, so both indices end at the last drawing. The bar
        // is known by its full width and its exact corner.
        if (calls[i].op == "rect" && calls[i].rect.w == Gwen::Controls::Track::trackWidth &&
            calls[i].rect.x == barAt.x && calls[i].rect.y == barAt.y)
            bar = i;
        // The text is only required to lie within the bar's height, with 2 pixels of slack above,
        // as its offset inside the row is not fixed here.
        if (calls[i].op == "text" && calls[i].text == name && calls[i].rect.y >= barAt.y - 2 &&
            calls[i].rect.y <= barAt.y + Gwen::Controls::Track::trackHeight)
            lastName = i;
    }
    // Without this a bar that was never found would keep -1, and any name drawn would pass the
    // comparison below.
    ASSERT_GE(bar, 0);
    EXPECT_GT(lastName, bar) << "the name is drawn under the bar and its markers";
}

} // namespace
