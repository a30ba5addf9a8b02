// The property animator: events and property values when keyframes are
// reached, again after a loop, and nothing set for paths that name nothing.
#include <gtest/gtest.h>
#include <string>
#include "AnimationTestSupport.h"
#include "components/animation/PropertyAnimator.h"
#include "components/motion/MotionTestSupport.h"
#include "components/rendering/SpriteRenderer.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Runs a property animator beside a sprite renderer on a node with one child, and watches two
// effects of each reached keyframe: the property it names and the event it sends. Time moves only
// through advance, and ten keyframe indices make one second, so index 5 is reached at 0.5 s.
class PropertyAnimatorTest : public AnimationFixture {
protected:
    PropertyAnimator* animated() {
        node = make("lamp");
        node->refreshFullName(false);  // found by its path, as a loaded node is
        arm = make("arm", node);
        sprite = load<SpriteRenderer>(node, SpriteRenderer::Def());
        start(sprite);
        auto* a = load<PropertyAnimator>(node, PropertyAnimator::Def());
        // The renderer is started before the animator is loaded, and the log starts listening
        // before a test calls play, because a keyframe at index 0 already sends its event inside
        // play.
        start(a);
        pings.listen(node, "ping");
        return a;
    }
    // A null argument becomes an empty symbol, giving a keyframe without path, value or event. The
    // event is "ping" unless a caller passes something else.
    static Animation::Keyframe setting(i32 index, const char* path, const char* value, const char* event = "ping") {
        Animation::Keyframe k = at(index);
        k.setPropertyPath(path ? FixedSymbol(path) : FixedSymbol());
        k.setPropertyValue(value ? FixedSymbol(value) : FixedSymbol());
        k.setEvent(event ? Symbol(event) : Symbol());
        return k;
    }

    Node* node = nullptr;
    Node* arm = nullptr;
    SpriteRenderer* sprite = nullptr;
    // Collects payloads until cleared, so a test that loops over cases has to empty it between
    // them.
    AnimationEventLog pings;
};

} // namespace

TEST_F(PropertyAnimatorTest, ReachedKeyframesSetTheirPropertyEachTimeRound) {
    // The first three paths name the same node: as owner, by its name, and by nothing before the
    // colon. Each later path gets one part wrong, and the last row has a good path but no value,
    // which leaves the property alone.
    struct Case {
        const char* path;
        const char* value;
        bool hides;
    } cases[] = {
        {"owner:SpriteRenderer/visible", "false", true},
        {"lamp:SpriteRenderer/visible", "false", true},
        {":SpriteRenderer/visible", "false", true},
        {"nowhere:SpriteRenderer/visible", "false", false},
        {"owner:NoSuchRenderer/visible", "false", false},
        {"owner:SpriteRendererBase/visible", "false", false},  // exactly that type
        {"owner:SpriteRenderer(other)/visible", "false", false},
        {"owner:SpriteRenderer/noSuchProperty", "false", false},
        {"owner:SpriteRenderer/visible", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " = " + (c.value ? c.value : "(none)"));
        PropertyAnimator* a = animated();
        EXPECT_EQ(static_cast<i32>(AnimationType::Property), a->kind);
        // Reached at 0.5 s, and after the loop back to frame 0 at 1.5 s.
        a->play(trackOf("blink", AnimationType::Property,
                        {setting(0, nullptr, nullptr, nullptr), setting(5, c.path, c.value), setting(10, nullptr, nullptr, nullptr)},
                        0));
        advance(0.3);
        EXPECT_TRUE(sprite->visible());
        EXPECT_EQ(0u, pings.count());
        advance(0.3);
        EXPECT_EQ(!c.hides, sprite->visible());
        EXPECT_EQ(1u, pings.count()) << "the event is sent whatever the path";
        EXPECT_EQ(static_cast<void*>(a), pings.payloads.back());
        // Shown again by hand, so that a hidden sprite after the next advance can only come from
        // the second time round. The clock then stands at 0.3 + 0.3 + 1.0 = 1.6 s, past the second
        // reach at 1.5 s.
        sprite->setVisible(true);
        advance(1.0);
        EXPECT_EQ(!c.hides, sprite->visible()) << "again after the loop";
        EXPECT_EQ(2u, pings.count());
        EXPECT_EQ(NodeAnimator::Playing, a->playbackState);
        Node::destroyAll();
        // The next case plays another track of the same name and expects its event count to start
        // at 0.
        AnimationManager::instance().clear();
        pings.payloads.clear();
    }
}

TEST_F(PropertyAnimatorTest, NodePropertiesAndNodesBelow) {
    PropertyAnimator* a = animated();
    a->play(trackOf("reach", AnimationType::Property,
                    {setting(0, "owner/position", "3 4"), setting(1, "owner.arm/rotation", "90")}));
    // No time has passed yet: the keyframe at index 0 is applied inside play. A path without a
    // colon addresses the node itself, and a dot leads to a child.
    EXPECT_TRUE(near2(node->position(), V2f(3.0f, 4.0f)));
    advance(0.2);
    EXPECT_NEAR(1.5707963f, arm->rotation(), 1e-5f) << "in the property's text form: degrees";
    EXPECT_TRUE(a->animationFinished());
    EXPECT_EQ(2u, pings.count());
}

TEST_F(PropertyAnimatorTest, ACallbackIsInvoked) {
    PropertyAnimator* a = animated();
    // The animator hands itself to remote control from its own keyframe:
    // the pass that reached the keyframe stops there.
    a->play(trackOf("rest", AnimationType::Property,
                    {setting(0, "owner:PropertyAnimator/startRemoteControl", nullptr), setting(10, nullptr, nullptr)}));
    // The keyframe has no value, yet the callback runs; a plain property with no value is left
    // unset. The keyframe's own event is still sent once.
    EXPECT_EQ(NodeAnimator::Remote, a->playbackState);
    EXPECT_EQ(1u, pings.count());
    // Two seconds would carry a playing animator past the last keyframe at 1 s and finish the
    // track; under remote control the state does not change.
    advance(2.0);
    EXPECT_EQ(NodeAnimator::Remote, a->playbackState);
}
