// The editor manager: switching the editor on and off, the tools, the input
// routing past the window's controls, the settings after a start, and the
// notifications that reach the window's rows.
#include <string>
#include <vector>
#include "EditorCoreFixture.h"
#include "core/ConfigurationManager.h"
#include "core/NodeUtils.h"
#include "core/gameManagement/GameStateManager.h"
#include "platform/Keys.h"
#include "ui/tulved/animation/AnimationEditor.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/gwen/Controls/Canvas.h"

namespace KestraneTest {
namespace {

using TUL::GUIManager;
using TUL::GwenManager;

// Runs the editor manager against the real window, cameras, undo history and input signals that
// the core fixture sets up. The fixture starts the manager but leaves the editor off, so a test
// that needs it on switches it on itself. Input goes in through the global signals or the game's
// key handler, and the results are read from the manager, the current tool, the window or the
// event log. Several tests repeat a call or feed in contrary values first, to show that the second
// call or the stored value has no effect.
class GUIManagerTest : public EditorCoreFixture {};

TEST_F(GUIManagerTest, SwitchingOnPausesAndAnnouncesOnceAndOffResumesAndEmptiesTheHistory) {
    // The log must exist before the first switch, since it hears only what fires after it
    // connects.
    EditorEventLog log({"onEditorToggled", "editorOn", "editorOff", "hideMenu", "onBox2dEditModeToggled"});
    ASSERT_FALSE(TUL::Tulvar::instance().isPaused());
    editor().setEditorEnabled(true);
    // The repeated call must add nothing: the log below still holds one set of four events, in
    // exactly this order.
    editor().setEditorEnabled(true);
    EXPECT_TRUE(TUL::Tulvar::instance().isPaused());
    EXPECT_TRUE(editor().isPausedForEditing());
    EXPECT_EQ(EditorEventLog::heard(), (std::vector<std::string>{"onEditorToggled(true)", "editorOn", "hideMenu",
                                                                 "onBox2dEditModeToggled(true)"}));
    EXPECT_TRUE(TUL::InputSignals::onMousePressed.isConnected(&editor()));
    // The editor renders through its own camera alone.
    ASSERT_EQ(TUL::RenderManager::instance().cameras().size(), 1u);
    EXPECT_EQ(TUL::RenderManager::instance().firstCamera(), directors);

    TUL::Node* crate = TUL::NodeUtils::createNode("crate", TUL::Symbol("level"));
    TUL::NodeUtils::moveTo(crate, TUL::V2f(1.0f, 2.0f), true, true);
    // Each snap closes one undo step. With two steps, a single undo lands on (1, 2) and not on the
    // place where the node was created.
    TUL::UndoManager::instance().snap();
    TUL::NodeUtils::moveTo(crate, TUL::V2f(3.0f, 2.0f), true, true);
    TUL::UndoManager::instance().snap();
    // ctrl + 'z' undoes, ctrl + shift + 'z' redoes, through the window's keys.
    TUL::InputSignals::onKeyDown.fire(TUL::Key::Z, false, true, false);
    EXPECT_EQ(crate->position(), TUL::V2f(1.0f, 2.0f));
    TUL::InputSignals::onKeyDown.fire(TUL::Key::Z, false, true, true);
    EXPECT_EQ(crate->position(), TUL::V2f(3.0f, 2.0f));
    // This last undo leaves one part of the history to undo and another to redo, so the checks
    // after switching off prove that both sides are emptied.
    TUL::InputSignals::onKeyDown.fire(TUL::Key::Z, false, true, false);
    ASSERT_GT(TUL::UndoManager::instance().size(), 0u);
    ASSERT_GT(TUL::UndoManager::instance().redoSize(), 0u);

    // Forgets the events of switching on, so that the next comparison covers switching off alone.
    EditorEventLog::heard().clear();
    editor().setEditorEnabled(false);
    editor().setEditorEnabled(false);
    EXPECT_FALSE(TUL::Tulvar::instance().isPaused());
    EXPECT_EQ(TUL::UndoManager::instance().size(), 0u);
    EXPECT_EQ(TUL::UndoManager::instance().redoSize(), 0u);
    // The resume is a pause change while the editor is on: Box2D's edit mode
    // ends with it.
    EXPECT_EQ(EditorEventLog::heard(), (std::vector<std::string>{"onBox2dEditModeToggled(false)",
                                                                 "onEditorToggled(false)", "editorOff"}));
    EXPECT_FALSE(TUL::InputSignals::onMousePressed.isConnected(&editor()));
    EXPECT_EQ(TUL::RenderManager::instance().firstCamera(), gameCamera);
}

TEST_F(GUIManagerTest, APressOverAWindowControlKeepsItsReleaseFromTheTool) {
    editor().setEditorEnabled(true);
    // The window's Inspector lies at (3, 35) in canvas pixels, 260 wide:
    // window point (100, 100) of the 1920 x 1080 window is inside it.
    GwenManager& window = GwenManager::instance();
    // The controls need their final places before the pointer can be tested against them.
    window.canvas->LayoutNow();
    TUL::InputSignals::onMouseMoved.fire(100, 100);
    ASSERT_TRUE(window.isPointerOverGui());
    TUL::InputSignals::onMousePressed.fire(100, 100, 0);
    // The pointer leaves the Inspector with the button still down: x = 300 is past its right edge
    // at 3 + 260 = 263. The press decides who gets the release, not the place where the button
    // comes up.
    TUL::InputSignals::onMouseMoved.fire(300, 300);
    TUL::InputSignals::onMouseReleased.fire(300, 300, 0);
    // Still (0, 0), so neither the move nor the release at (300, 300) set the tool's point.
    EXPECT_EQ(tool().currentScreen, TUL::V2f(0.0f, 0.0f)) << "the release reached the tool";

    TUL::InputSignals::onMouseMoved.fire(400, 200);
    ASSERT_FALSE(window.isPointerOverGui());
    TUL::InputSignals::onMousePressed.fire(400, 200, 0);
    // Released at another point than the press, so that (300, 300) can only have come from the
    // release.
    TUL::InputSignals::onMouseReleased.fire(300, 300, 0);
    EXPECT_EQ(tool().currentScreen, TUL::V2f(300.0f, 300.0f));
    // Leaving the window forgets the press in the scene.
    TUL::InputSignals::onMouseLeft.fire();
    TUL::InputSignals::onMouseReleased.fire(400, 400, 0);
    EXPECT_EQ(tool().currentScreen, TUL::V2f(300.0f, 300.0f));
}

TEST_F(GUIManagerTest, ControlAndETogglesTheEditorThroughTheGamesKeyHandler) {
    TUL::GameStateManager& states = TUL::GameStateManager::instance();
    // The game's handler is called directly because the shortcut has to work while the editor is
    // still off. The same keys then switch it off again.
    states.onKeyPressed(TUL::Key::E, false, true, false);
    EXPECT_TRUE(editor().editorEnabled);
    states.onKeyPressed(TUL::Key::E, false, true, false);
    EXPECT_FALSE(editor().editorEnabled);
}

TEST_F(GUIManagerTest, ToolsSwitchByCodeAndSpaceComesBack) {
    TUL::TulvedEditorBase* select = editor().graphicalEditor;
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(editor().currentToolCode, 1u);
    EXPECT_EQ(editor().currentTool, select);
    // Codes 1 and 7 share the select tool, so the code changes while the tool object stays.
    // Comparing tools alone would miss this switch.
    editor().setTool(7);
    EXPECT_EQ(editor().currentToolCode, 7u);
    EXPECT_EQ(editor().currentTool, select);
    editor().setTool(GUIManager::animationToolCode);
    EXPECT_EQ(editor().currentTool, &TUL::AnimationEditor::instance());
    EXPECT_TRUE(TUL::AnimationEditor::instance().active);
    // The tool that was left must be inactive, so that the two are not active together.
    EXPECT_FALSE(select->active);

    // Under tool 1 a temporary switch to 1 remembers nothing.
    editor().setTool(1);
    // A remembered code of 0 means there is nothing to go back to, so restoreTool leaves tool 1 in
    // place.
    editor().switchToolTemporarily(1);
    EXPECT_EQ(editor().rememberedToolCode, 0u);
    editor().restoreTool();
    EXPECT_EQ(editor().currentToolCode, 1u);
}

TEST_F(GUIManagerTest, EveryStartHidesTheGridWithStepHalfAndStartsAgainAfterShutdown) {
    TUL::ConfigurationManager& configuration = TUL::ConfigurationManager::instance();
    // The fixture has already started the manager, so it is shut down first to make the init below
    // a real second start.
    editor().shutdown();
    // Both stored values contradict the expected ones. If the start read them, the grid would be
    // shown with a step of 2 by 3.
    configuration.setValueText(configuration.addValue("showGrid", "editor", TUL::Symbol(), true, false), "true");
    configuration.setValueText(configuration.addValue("gridSize", "editor", TUL::Symbol(), true, false), "2 3");
    EXPECT_EQ(GwenManager::instance().canvas, nullptr);
    editor().init();
    EXPECT_FALSE(editor().showGrid);
    EXPECT_EQ(editor().grid, TUL::V2f(0.5f, 0.5f));
    // The window is built again, with the five bars and the Select button
    // checked for the select tool.
    GwenManager& window = GwenManager::instance();
    ASSERT_NE(window.canvas, nullptr);
    EXPECT_TRUE(window.graphicalEditorBar && window.forceGridEditorBar && window.jointEditorBar &&
                window.pathEditorBar && window.colorToolBar);
    // Guards the read of the first button, which belongs to the select tool.
    ASSERT_EQ(window.toolButtons.size(), 6u);
    EXPECT_TRUE(window.toolButtons[0]->GetChecked());
    // The restarted editor must also switch on and off, not just have its window back.
    editor().setEditorEnabled(true);
    EXPECT_TRUE(editor().editorEnabled);
    editor().setEditorEnabled(false);
}

TEST_F(GUIManagerTest, NotificationsReachTheWindowsRowsWithTheirNodeAndComponentNotesAreCut) {
    TUL::Box2dBody* body = makeBody("crate", TUL::V2f(0.0f, 0.0f));
    // Long enough to be cut: the prefix "Box2dBody: " takes 11 characters, so 116 of the 200
    // remain in the 127 that are kept.
    const std::string longText(200, 'x');
    editor().notifyComponent(1, longText.c_str(), body);
    editor().notifyNode(2, "broken", body->getNode());
    editor().notify(0, "plain");
    const auto& rows = GwenManager::instance().notifications;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text.size(), 127u);
    EXPECT_EQ(rows[0].text, ("Box2dBody: " + longText).substr(0, 127));
    EXPECT_EQ(rows[0].level, 1u);
    // The component's note carries the handle of the node that owns it. The plain note has no
    // node, so its handle stays a default one.
    EXPECT_EQ(rows[0].node, body->getNode()->handle());
    EXPECT_EQ(rows[1].node, body->getNode()->handle());
    EXPECT_EQ(rows[2].node, TUL::PoolHandle());
}

TEST_F(GUIManagerTest, SwitchingOnPurgesDeadSelectedHandles) {
    TUL::Node* gone = TUL::NodeUtils::createNode("gone", TUL::Symbol("level"));
    TUL::Node* kept = TUL::NodeUtils::createNode("kept", TUL::Symbol("level"));
    selection().add(gone->handle());
    selection().add(kept->handle());
    TUL::Node::destroy(gone, false);
    // The destroyed node's handle is dead only once the pending changes have been processed, so
    // this must come before the check.
    TUL::Node::processPendingChanges();
    ASSERT_FALSE(selection().allAlive());
    editor().setEditorEnabled(true);
    // Expecting an empty list means that "kept" is dropped too, although its node still lives.
    EXPECT_TRUE(selection().nodes.empty());
}

} // namespace
} // namespace KestraneTest
