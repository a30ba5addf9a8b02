// The engine's one way to the editor: the editor installs its view before
// the program starts, the engine loop and the engine's notifications go
// through whichever view is installed, and without one the engine runs on
// quietly.
#include <string>
#include <vector>
#include "core/DefaultEngineServices.h"
#include "core/EditorView.h"
#include "core/NodeTestSupport.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"

namespace KestraneTest {
namespace {

// Writes down what the engine asks of it.
class EditorViewRecorder final : public EditorView {
public:
    void init() override { calls.push_back("init"); }
    void update() override { calls.push_back("update"); }
    void shutdown() override { calls.push_back("shutdown"); }
    void notifyNode(u32 level, const char* text, Node* node) override {
        calls.push_back(std::to_string(level) + " " + text + (node ? " @" + std::string(node->name().c_str()) : ""));
    }
    std::vector<std::string> calls;
};

class EditorViewTest : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        editor = EditorView::install(nullptr);
        EditorView::install(editor);
    }
    void TearDown() override {
        EditorView::install(editor);
        GUIManager::instance().editorEnabled = false;
        GwenManager::instance().notifications.clear();
        NodeFixture::TearDown();
    }

    // The engine reports a root path that names no node.
    static void reportAMissingNode() {
        Node* level = make("level");
        Node* door = make("door", level);
        level->initialize(nullptr);
        EventManager::eventKey(door, "root.nothere.opened");
    }

    EditorView* editor = nullptr;
};

TEST_F(EditorViewTest, TheEditorIsInstalledBeforeTheProgramStarts) {
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(&EditorView::current(), editor);

    GUIManager::instance().editorEnabled = true;
    EXPECT_TRUE(EditorView::current().editorEnabled());
    GUIManager::instance().editorEnabled = false;
    EXPECT_FALSE(EditorView::current().editorEnabled());

    Node* crate = make("crate");
    auto* probe = static_cast<NodeProbe*>(crate->addComponent(static_cast<u16>(NodeProbe::s_componentType.id), nullptr));
    ASSERT_NE(probe, nullptr);
    EditorView::current().notifyComponent(1, "no camera", probe);
    reportAMissingNode();
    const auto& rows = GwenManager::instance().notifications;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "NodeProbe: no camera");
    EXPECT_EQ(rows[0].level, 1u);
    EXPECT_EQ(rows[0].node, crate->handle());
    EXPECT_EQ(rows[1].text, "didn't find a node for your root.path event: root.nothere.opened");
    EXPECT_EQ(rows[1].level, 2u);

    // A save the engine reports clears the editor's unsaved edits.
    GUIManager::instance().noteEdit();
    ASSERT_TRUE(GUIManager::instance().hasUnsavedEdits());
    EditorView::current().noteSaved();
    EXPECT_FALSE(GUIManager::instance().hasUnsavedEdits());
}

TEST_F(EditorViewTest, TheEngineAsksTheInstalledView) {
    EditorViewRecorder recorder;
    EXPECT_EQ(EditorView::install(&recorder), editor);
    DefaultEngineServices& services = DefaultEngineServices::instance();
    services.initEditorGui();
    services.updateEditorGui();
    services.updateEditorGui();
    services.shutdownEditorGui();
    reportAMissingNode();
    EXPECT_EQ(EditorView::install(editor), &recorder);

    const std::vector<std::string> expected = {
        "init", "update", "update", "shutdown",
        "2 didn't find a node for your root.path event: root.nothere.opened"};
    EXPECT_EQ(recorder.calls, expected);
    // The editor itself heard nothing.
    EXPECT_FALSE(GUIManager::instance().initialised);
    EXPECT_TRUE(GwenManager::instance().notifications.empty());
}

TEST_F(EditorViewTest, WithoutAnEditorTheEngineRunsQuietly) {
    EditorView::install(nullptr);
    EditorView& quiet = EditorView::current();
    EXPECT_NE(&quiet, editor);

    // Whatever the editor's own flags say, the engine sees no editor.
    GUIManager::instance().editorEnabled = true;
    EXPECT_FALSE(quiet.editorEnabled());
    EXPECT_FALSE(quiet.isPausedForEditing());
    EXPECT_FALSE(quiet.isAnimationToolCurrent());
    EXPECT_EQ(quiet.pointerWorldPosition(), V2f(0.0f, 0.0f));
    Node* crate = make("crate");
    EXPECT_FALSE(quiet.isSelected(crate));
    EXPECT_EQ(quiet.pinJoint(), nullptr);
    EXPECT_EQ(quiet.dragTarget(), nullptr);
    EXPECT_FALSE(quiet.recordKeyframePosition(crate, V2f(1.0f, 2.0f)));

    // The loop drives nothing, and notifications are dropped.
    DefaultEngineServices& services = DefaultEngineServices::instance();
    services.initEditorGui();
    services.updateEditorGui();
    services.shutdownEditorGui();
    EXPECT_FALSE(GUIManager::instance().initialised);
    reportAMissingNode();
    quiet.notify(2, "dropped");
    EXPECT_TRUE(GwenManager::instance().notifications.empty());

    // Nothing was edited in an editor that is not there: what would drop
    // edits runs at once, and a save reported reaches nobody.
    GUIManager::instance().noteEdit();
    int ran = 0;
    quiet.whenEditsMayGo([&ran] { ++ran; });
    EXPECT_EQ(ran, 1);
    quiet.noteSaved();
    EXPECT_TRUE(GUIManager::instance().hasUnsavedEdits());
    GUIManager::instance().noteSaved();
}

} // namespace
} // namespace KestraneTest
