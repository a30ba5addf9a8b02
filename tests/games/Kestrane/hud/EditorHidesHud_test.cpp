// The game's HUD is hidden while the editor is on, and only what the
// editor hid comes back when it goes off.
#include <gtest/gtest.h>
#include "Kestrane/hud/HudInEditor.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "ui/tulved/EditorCoreFixture.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::SpriteRenderer;

class EditorHidesHudTest : public EditorCoreFixture {
protected:
    // The HUD joins the editor's switch as a running level joins it.
    void SetUp() override {
        EditorCoreFixture::SetUp();
        toggled()->connect(this, &TulvarGames::hudOnEditorToggled);
    }
    void TearDown() override {
        toggled()->disconnect(this);
        EditorCoreFixture::TearDown();
    }
    static TUL::Event* toggled() { return TUL::EventManager::instance().getEvent(TUL::Symbol("onEditorToggled")); }

    // A node of the name with a sprite, under the parent when there is one.
    static SpriteRenderer* sprite(const char* name, Node* parent, Node** made = nullptr) {
        Node* node = TUL::NodeUtils::createNode(name, TUL::Symbol("hud"));
        auto* renderer = static_cast<SpriteRenderer*>(
            node->addComponent(static_cast<TUL::u16>(SpriteRenderer::s_componentType.id), nullptr));
        node->initialize(nullptr);
        if (parent) parent->addChild(node->handle());
        else Node::rootNodes().push_back(node);
        if (made) *made = node;
        return renderer;
    }
};

TEST_F(EditorHidesHudTest, TheHudHidesWhileTheEditorIsOnAndWhatTheGameHidStaysHidden) {
    Node* mode = nullptr;
    SpriteRenderer* debug = sprite("modeHUD", nullptr, &mode);
    Node* hud = nullptr;
    SpriteRenderer* prompt = sprite("HUD", mode, &hud);
    SpriteRenderer* bar = sprite("healthBar", hud);
    SpriteRenderer* heart = sprite("heart_000", hud);
    heart->setVisible(false);
    SpriteRenderer* level = sprite("tree", nullptr);
    ASSERT_EQ(Node::find(TUL::Symbol("modeHUD")), mode);

    editor().setEditorEnabled(true);
    EXPECT_FALSE(debug->visible());
    EXPECT_FALSE(prompt->visible());
    EXPECT_FALSE(bar->visible());
    EXPECT_FALSE(heart->visible());
    EXPECT_TRUE(level->visible()) << "the level is what is edited";

    editor().setEditorEnabled(false);
    EXPECT_TRUE(debug->visible());
    EXPECT_TRUE(prompt->visible());
    EXPECT_TRUE(bar->visible());
    EXPECT_FALSE(heart->visible()) << "the game keeps it hidden";
    EXPECT_TRUE(level->visible());

    // A HUD that dies while the editor is on is no trouble for the way back.
    editor().setEditorEnabled(true);
    Node::destroy(mode, false);
    Node::processPendingChanges();
    editor().setEditorEnabled(false);
    EXPECT_TRUE(level->visible());
}

} // namespace
} // namespace KestraneTest
