// The animation tool current in the editor over a figure whose root hangs
// on the pin: activation (which leaves the pause alone) and the space key's
// modes, the root and a limb
// dragged on the mouse joint, a moved part keyed at the cursor, and a
// figure picked when there is none, stacked parts clicked in turn.
#include "ui/tulved/AnimationPanelFixture.h"

namespace {

// Switching the tool on or off leaves the game's pause as it was: a game
// resumed by it would move the level's bodies behind the designer's back.
TEST_F(AnimationToolTest, SwitchingTheToolOnAndOffLeavesThePauseAsItWas) {
    Puppet p = makePuppet();
    for (bool paused : {true, false}) {
        GUIManager::instance().selection->selectOnly(p.root->handle());
        Tulvar::instance().setPaused(paused);
        GUIManager::instance().setTool(GUIManager::animationToolCode);
        EXPECT_EQ(Tulvar::instance().isPaused(), paused);
        GUIManager::instance().setTool(1);
        EXPECT_EQ(Tulvar::instance().isPaused(), paused);
    }
}

TEST_F(AnimationToolTest, ActivatingPinsTheFigureWhichSpaceReleasesAndPinsAgain) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Puppet p = activePuppet();
    EXPECT_FALSE(Tulvar::instance().isPaused());
    EXPECT_EQ(tool().animatedNodePointer(), p.root);
    EXPECT_EQ(tool().getMode(), AnimationEditor::EditMode);
    EXPECT_EQ(dragTarget(), p.rootBody);
    EXPECT_NEAR(p.rootBody->position().y, 2.0f, 1e-4f) << "lifted by liftAnimationTarget";
    Box2dRevoluteJoint* pin = TulvedEditorBase::pinJointComponent();
    ASSERT_NE(pin, nullptr);
    ASSERT_NE(pin->joint(), nullptr);
    const V2f centre = Box2dManager::centerOfMass(p.root);
    const V2f anchor = Box2dManager::fromPhysics(pin->joint()->GetAnchorA());
    EXPECT_NEAR(anchor.x, centre.x, 1e-4f);
    EXPECT_NEAR(anchor.y, centre.y, 1e-4f);
    for (int i = 0; i < 10; ++i) frame(0.05);
    EXPECT_NEAR(Box2dManager::centerOfMass(p.root).y, centre.y, 0.05f) << "the pin holds it against gravity";

    EXPECT_TRUE(tool().keyDown(Key::SPACE, true, false, false));
    EXPECT_EQ(tool().getMode(), AnimationEditor::StateMachineMode);
    EXPECT_EQ(dragTarget(), nullptr);
    EXPECT_TRUE(tool().keyDown(Key::SPACE, false, false, false));
    EXPECT_EQ(tool().getMode(), AnimationEditor::EditMode);
    EXPECT_EQ(dragTarget(), p.rootBody);
    EXPECT_TRUE(tool().keyDown(Key::SPACE, false, false, false));
    EXPECT_EQ(tool().getMode(), AnimationEditor::PlayMode);
    EXPECT_EQ(dragTarget(), p.rootBody) << "play mode keeps the pin";

    // Leaving the tool releases the figure and leaves it selected.
    GUIManager::instance().setTool(1);
    EXPECT_EQ(dragTarget(), nullptr);
    EXPECT_EQ(GUIManager::instance().selection->firstNode(), p.root);
}

TEST_F(AnimationToolTest, TheRootIsDraggedWithRootTorqueAndALimbLimpWithItsParentHeld) {
    Puppet p = activePuppet();
    panel->selectTrackOfNode(p.root);
    ASSERT_EQ(panel->currentTrackType(), AnimationType::Physics);
    tool().beginBodyDrag(p.rootBody);
    ASSERT_NE(tool().liveMouseJoint(), nullptr);
    EXPECT_EQ(tool().liveMouseJoint()->GetMaxForce(), 30.0f);
    tool().endBodyDrag();

    panel->selectTrackOfNode(p.arm);
    ASSERT_TRUE(p.hinge->motorEnabled());
    tool().beginBodyDrag(p.armBody);
    ASSERT_NE(tool().liveMouseJoint(), nullptr);
    EXPECT_NE(tool().liveMouseJoint()->GetMaxForce(), 30.0f);
    EXPECT_FALSE(p.hinge->motorEnabled()) << "the limb's motor is off for the drag";
    EXPECT_EQ(p.rootBody->b2body()->GetType(), b2_staticBody) << "the parent is held";
    tool().endBodyDrag();
    EXPECT_TRUE(p.hinge->motorEnabled());
    EXPECT_EQ(p.rootBody->b2body()->GetType(), b2_dynamicBody);
}

TEST_F(AnimationToolTest, AMovedPartWritesTheSelectedTracksKeyframeAtTheCursorNotItsDefinition) {
    Puppet p = activePuppet();
    panel->setCursorFrame(5);
    const V2f defined = p.hand->def() ? p.hand->def()->position : V2f(0.0f, 0.0f);
    // A double click on the hand picks it and its track.
    const V2f handAt = p.hand->worldPosition();
    const Gwen::Point at = screenOf(handAt);
    tool().mouseMoved(at.x, at.y);
    EXPECT_TRUE(tool().doubleClicked(at.x, at.y, 0));
    ASSERT_EQ(GUIManager::instance().selection->firstNode(), p.hand);
    ASSERT_NE(panel->currentTrack, nullptr);
    EXPECT_EQ(panel->currentTrack->node(), p.hand);
    // Then a drag moves it.
    tool().mousePressed(at.x, at.y, 0);
    const Gwen::Point to(at.x + 60, at.y - 30);
    tool().mouseMoved((at.x + to.x) / 2, (at.y + to.y) / 2);
    tool().mouseMoved(to.x, to.y);
    tool().mouseReleased(to.x, to.y, 0);
    ASSERT_EQ(keyframeFrames(p.handIdle), (std::vector<int>{0, 5, 20}));
    const V2f local = p.hand->position();
    EXPECT_GT(local.x, 2.01f) << "moved from x 2";
    EXPECT_NEAR(p.handIdle->keyframes[1].position().x, local.x, 1e-4f);
    EXPECT_NEAR(p.handIdle->keyframes[1].position().y, local.y, 1e-4f);
    if (p.hand->def()) {
        EXPECT_EQ(p.hand->def()->position.x, defined.x);
        EXPECT_EQ(p.hand->def()->position.y, defined.y);
    }
}

TEST_F(AnimationToolTest, WithoutAFigurePressesAreSwallowedAndAClickPicksOne) {
    Puppet p = makePuppet();
    GUIManager::instance().setTool(GUIManager::animationToolCode);
    EXPECT_EQ(tool().animatedNodePointer(), nullptr);
    EXPECT_EQ(dragTarget(), nullptr);
    const Gwen::Point at = screenOf(p.root->worldPosition());
    EXPECT_TRUE(tool().mousePressed(at.x, at.y, 0));
    EXPECT_FALSE(tool().mouseMoved(at.x + 1, at.y)) << "no edit mode without a figure";
    tool().mouseReleased(at.x, at.y, 0);
    EXPECT_EQ(tool().animatedNodePointer(), nullptr);
    // A node the select tool's hover found is taken as the figure.
    Node::rootNodes().push_back(p.root);
    tool().GraphicalEditor::hoverPick(tool().currentWorld);
    ASSERT_EQ(Node::get(tool().focus), p.root);
    tool().clickSelect(tool().currentWorld);
    EXPECT_EQ(tool().animatedNodePointer(), p.root);
    EXPECT_EQ(panel->editedNode(), p.root);
    EXPECT_EQ(stateNames(), (std::vector<std::string>{"idle"}));
}

TEST_F(AnimationToolTest, ClicksTakeTheStackedPartsInTurnSmallestFirstEvenOnALockedLayer) {
    Puppet p = activePuppet();
    const bool wasLocked = Layer::locked[Layer::main];
    // The select tool would skip them: the figure's parts are picked anyway.
    Layer::locked[Layer::main] = true;
    // Where the hand overlaps its arm and the figure.
    const V2f at = p.hand->worldPosition();
    tool().hoverPick(at);
    std::vector<Node*> picked;
    std::vector<Node*> tracked;
    for (int i = 0; i < 4; ++i) {
        tool().clickSelect(at);
        picked.push_back(GUIManager::instance().selection->firstNode());
        tracked.push_back(panel->currentTrack ? panel->currentTrack->node() : nullptr);
    }
    Layer::locked[Layer::main] = wasLocked;
    EXPECT_EQ(picked, (std::vector<Node*>{p.hand, p.arm, p.root, p.hand})) << "starts over after the last";
    EXPECT_EQ(tracked, picked) << "each pick selects its track";
}

} // namespace
