// The editor tools' base: the pause a left press or space makes and the
// resume 0.2 s of real time after the release, space switching to the select
// tool and back, body drags on the mouse joint (also when the body dies
// meanwhile), and the pin that lifts a body for the animation tool.
#include "EditorCoreFixture.h"
#include "core/ConfigurationManager.h"
#include "platform/Keys.h"
#include "ui/tulved/animation/AnimationEditor.h"

namespace KestraneTest {
namespace {

using TUL::V2f;

class TulvedEditorBaseTest : public EditorCoreFixture {
protected:
    void SetUp() override {
        EditorCoreFixture::SetUp();
        editor().pauseWhileEditing = false;
        editor().setEditorEnabled(true);
        ASSERT_FALSE(paused());
    }
    static bool paused() { return TUL::Tulvar::instance().isPaused(); }
    // A dynamic body below a dynamic parent body.
    void parentAndChild() {
        parent = makeBody("parent", V2f(0, 0));
        child = makeBody("child", V2f(3, 0));
        TUL::Node::removeFromRootLists(child->getNode());
        parent->getNode()->addChild(child->getNode()->handle());
    }
    TUL::Box2dBody* parent = nullptr;
    TUL::Box2dBody* child = nullptr;
};

TEST_F(TulvedEditorBaseTest, ALeftPressPausesAndTheReleaseResumesAFifthOfASecondLaterUnlessPressedAgain) {
    tool().pauseOnMouseDown = true;
    TUL::InputSignals::onMousePressed.fire(500, 500, 0);
    EXPECT_TRUE(paused());
    TUL::InputSignals::onMouseReleased.fire(500, 500, 0);
    realTime(0.1f);
    EXPECT_TRUE(paused());
    TUL::InputSignals::onMousePressed.fire(500, 500, 0);
    realTime(0.5f);
    EXPECT_TRUE(paused()) << "the second press cancelled the resume";
    TUL::InputSignals::onMouseReleased.fire(500, 500, 0);
    realTime(0.15f);
    EXPECT_TRUE(paused()) << "its own release waits 0.2 s again";
    for (int i = 0; i < 4; ++i) realTime(0.05f);
    EXPECT_FALSE(paused());

    // A game paused already stays paused.
    TUL::Tulvar::instance().setPaused(true);
    TUL::InputSignals::onMousePressed.fire(500, 500, 0);
    TUL::InputSignals::onMouseReleased.fire(500, 500, 0);
    for (int i = 0; i < 10; ++i) realTime(0.1f);
    EXPECT_TRUE(paused());
}

TEST_F(TulvedEditorBaseTest, SpaceSwitchesToTheSelectToolAndBackAndDoesNothingUnderIt) {
    // The joint tool leaves space to the base (the animation tool takes it
    // for its modes).
    editor().setTool(6);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::SPACE, false, false, false);
    EXPECT_EQ(editor().currentToolCode, 1u);
    EXPECT_TRUE(paused());
    TUL::InputSignals::onKeyUp.fire(TUL::Key::SPACE, false, false, false);
    EXPECT_EQ(editor().currentToolCode, 6u);
    for (int i = 0; i < 5; ++i) realTime(0.1f);
    EXPECT_FALSE(paused());

    editor().setTool(1);
    TUL::InputSignals::onKeyDown.fire(TUL::Key::SPACE, false, false, false);
    EXPECT_FALSE(paused());
    EXPECT_EQ(editor().rememberedToolCode, 0u);
}

TEST_F(TulvedEditorBaseTest, ControlAltGTogglesTheGridOnItsRelease) {
    TUL::InputSignals::onKeyDown.fire(TUL::Key::G, true, true, false);
    EXPECT_FALSE(editor().showGrid);
    TUL::InputSignals::onKeyUp.fire(TUL::Key::G, true, true, false);
    EXPECT_TRUE(editor().showGrid);
}

TEST_F(TulvedEditorBaseTest, AnAltDragMakesTheParentBodyStaticAndGivesItsTypeBack) {
    parentAndChild();
    for (bool alt : {false, true}) {
        tool().altHeld = alt;
        tool().beginBodyDrag(child);
        ASSERT_NE(tool().liveMouseJoint(), nullptr);
        EXPECT_EQ(parent->b2body()->GetType(), alt ? b2_staticBody : b2_dynamicBody) << alt;
        tool().endBodyDrag();
        EXPECT_EQ(tool().liveMouseJoint(), nullptr);
        EXPECT_EQ(parent->b2body()->GetType(), b2_dynamicBody) << alt;
    }
}

// The game runs during a drag: a body destroyed meanwhile takes its mouse
// joint with it, and the drag must neither destroy that joint again nor set
// the type of a freed parent body.
TEST_F(TulvedEditorBaseTest, ADragOutlivesItsBodyAndItsParent) {
    const struct {
        const char* what;
        bool destroyParent;
    } rows[] = {{"the dragged body", false}, {"the parent with it", true}};
    for (const auto& row : rows) {
        parentAndChild();
        tool().altHeld = true;
        tool().beginBodyDrag(child);
        ASSERT_NE(tool().liveMouseJoint(), nullptr) << row.what;
        TUL::Node::destroy(row.destroyParent ? parent->getNode() : child->getNode(), false);
        TUL::Node::processPendingChanges();
        tool().update();
        tool().mouseMoved(700, 600);
        tool().mouseReleased(700, 600, 0);
        tool().endBodyDrag();
        EXPECT_EQ(tool().liveMouseJoint(), nullptr) << row.what;
        EXPECT_EQ(tool().draggedBodyComponent(), nullptr) << row.what;
        if (!row.destroyParent) {
            EXPECT_EQ(parent->b2body()->GetType(), b2_dynamicBody);
        }
        world().Step(1.0f / 180.0f, 8, 3);
        TUL::Node::destroyAll();
    }
}

TEST_F(TulvedEditorBaseTest, PinningLiftsADynamicBodyAndTheAnimationToolSeesItPinned) {
    TUL::ConfigurationManager& configuration = TUL::ConfigurationManager::instance();
    configuration.setValueText(configuration.addValue("liftAnimationTarget", "animation", TUL::Symbol(), true, false),
                               "2");
    TUL::Box2dBody* body = makeBody("puppet", V2f(1, 1));
    editor().setTool(TUL::GUIManager::animationToolCode);
    TUL::AnimationEditor& animation = TUL::AnimationEditor::instance();
    animation.TulvedEditorBase::pinBody(body, true);
    EXPECT_NEAR(body->position().y, 3.0f, 1e-5f);
    EXPECT_EQ(TUL::dragTarget(), body);
    ASSERT_NE(TUL::TulvedEditorBase::pinJointComponent(), nullptr);
    EXPECT_EQ(TUL::Node::find(TUL::Symbol("editorNodePin")), TUL::TulvedEditorBase::pinJointComponent()->getNode());
    animation.TulvedEditorBase::pinBody(nullptr, false);
    EXPECT_EQ(TUL::dragTarget(), nullptr);
    // A new scene makes a new pin node at the next pin.
    const TUL::PoolHandle pinNode = TUL::TulvedEditorBase::pinJointComponent()->getNode()->handle();
    editor().onSceneLoaded();
    TUL::Node::processPendingChanges();
    EXPECT_EQ(TUL::TulvedEditorBase::pinJointComponent(), nullptr);
    EXPECT_FALSE(TUL::Node::isValid(pinNode));

    // A static body is only let go.
    TUL::Box2dBody* ground = makeBody("ground", V2f(0, -5));
    ground->setBodyType(b2_staticBody);
    animation.TulvedEditorBase::pinBody(ground, true);
    EXPECT_EQ(TUL::dragTarget(), nullptr);
    EXPECT_NEAR(ground->position().y, -5.0f, 1e-5f);
}

} // namespace
} // namespace KestraneTest
