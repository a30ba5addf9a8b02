// The container's event components: the purge, and the fill display on
// rows of sprite renderers (headless, through the recording GL layer),
// with the engine's action manager stepped by hand.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "components/logic/UniqueObject.h"
#include "components/logic/UniqueObjectContainer.h"
#include "components/logic/UniqueObjectContainerOnEvent.h"
#include "components/rendering/RenderTestSupport.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionManager.h"

using namespace TUL;

namespace {

// Level and template are fixed and only the path varies, so two ids differ exactly when their
// paths do.
UniqueObjectIdentity sliverId(const std::string& path) {
    UniqueObjectIdentity id;
    id.levelName = FixedSymbol("K.a");
    id.path = FixedSymbol(path);
    id.templateName = FixedSymbol("Sliver");
    return id;
}

// The container's identity: its node is made from no template.
UniqueObjectIdentity hudId() {
    // Has to agree with the identity hud() attaches (path "hud", level "K.a"); records filed under
    // another owner would not be counted by the container.
    UniqueObjectIdentity id = sliverId("hud");
    id.templateName = FixedSymbol();
    return id;
}

class ContainerDisplayTest : public KestraneTest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        SceneState::setLoadState(SceneState::Running);
        // Both managers are singletons that outlive a test, so actions and records left by an
        // earlier one would otherwise be stepped or counted here.
        ActionManager::instance().clear();
        ActionManager::instance().init();
        UniqueObjectManager::instance().clear();
    }
    void TearDown() override {
        ActionManager::instance().clear();
        UniqueObjectManager::instance().clear();
        RenderFixture::TearDown();
    }

    template <class C> static C* attach(Node* node, const typename C::Def& def) {
        // The Def is read before the stage is raised, because raising it runs the component's
        // start-up, which already works with those values: a display attached after filing shows
        // its lights straight away.
        auto* component = static_cast<C*>(node->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
        component->readDef(&def, true);
        node->raiseComponentStage(component);
        return component;
    }
    // The root "hud": its identity, a container of "Sliver" and a child
    // "lights" whose children carry one sprite each.
    UniqueObjectContainer* hud(u32 capacity, const std::vector<std::string>& lights) {
        Node* root = make("hud");
        // The display names its targets by full path ("hud.lights") and the helpers find the root
        // through Node::lookup, so the full name has to be current before either is used.
        root->refreshFullName(false);
        UniqueObject::Def identity;
        identity.originalPath = FixedSymbol("hud");
        identity.originalLevel = FixedSymbol("K.a");
        // The identity goes on before the container, which ties its records to the UniqueObject on
        // its own node.
        attach<UniqueObject>(root, identity);
        UniqueObjectContainer::Def def;
        def.templateName = Symbol("Sliver");
        def.capacity = capacity;
        UniqueObjectContainer* container = attach<UniqueObjectContainer>(root, def);
        Node* row = make("lights", root);
        for (const std::string& name : lights) sprite(make(name.c_str(), row));
        // The frame is a sibling of "lights", not a child, so its sprite stays out of the lit row
        // and serves as the one light-off renderer.
        Node* frame = make("frame", root);
        sprite(frame);
        return container;
    }
    static SpriteRenderer* sprite(Node* node) { return attach<SpriteRenderer>(node, SpriteRenderer::Def()); }
    static std::vector<std::string> numbered(int count) {
        std::vector<std::string> names;
        // Keep count at 10 or below where a test indexes renderers: children are ordered byte by
        // byte, so "l10" would land between "l1" and "l2" and index i would no longer be "l<i>".
        for (int i = 0; i < count; ++i) names.push_back("l" + std::to_string(i));
        return names;
    }
    // Needs hud() first, or an equivalent root named "hud", since the component is attached to
    // whatever node that lookup returns.
    ShowUniqueObjectContainerRenderersOnEvent* display(f32 fadeDuration, bool ignoreStored = false,
                                                       bool pulseAll = false) {
        ShowUniqueObjectContainerRenderersOnEvent::Def def;
        def.fadeDuration = fadeDuration;
        def.event = Symbol("refresh");
        def.lightupNodes = {Symbol("hud.lights")};
        def.lightoffNodes = {Symbol("hud.frame")};
        def.ignoreStoredObjects = ignoreStored;
        def.pulseAll = pulseAll;
        return attach<ShowUniqueObjectContainerRenderersOnEvent>(Node::lookup(Symbol("hud")), def);
    }
    static void file(u32 count) {
        // Records go straight to the manager with no object node involved, and no "refresh" is
        // sent, so a display already attached is brought up to date by calling refresh()
        // afterwards.
        for (u32 i = 0; i < count; ++i)
            UniqueObjectManager::instance().storeInContainer(hudId(), sliverId("s" + std::to_string(filed++)));
    }
    static void refresh() { EventManager::instance().send(Node::lookup(Symbol("hud")), "refresh", nullptr); }
    static std::vector<f32> alphas(ShowUniqueObjectContainerRenderersOnEvent* show) {
        std::vector<f32> out;
        for (RenderBase2D* renderer : show->lightupRenderers()) out.push_back(renderer->blendColor().a);
        return out;
    }
    // Expects lit <= total; a larger value would make the fill write past the end of the vector.
    static std::vector<f32> litThenDark(size_t lit, size_t total) {
        std::vector<f32> out(total, 0.0f);
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lit), 1.0f);
        return out;
    }
    void advance(f32 seconds) {
        // The clock moves on after the update, so a callback fired inside it still reads the time
        // before the step. With steps of 0.025 s, a pulse ending at 0.8 s is recorded as 0.775 s.
        ActionManager::instance().update(seconds, seconds);
        now += seconds;
    }

    // Shared by all tests in the process and never reset, so no two filed records get the same
    // path.
    static inline u32 filed = 0;
    f32 now = 0.0f;
};

TEST_F(ContainerDisplayTest, TheShareOfLitRenderersFollowsTheFillOnlyWhenFading) {
    // With 2 of 5 places filled, 10 renderers give 10 * 2 / 5 = 4 lit. The count is computed in
    // both rounds, but only the fading display turns it into alpha.
    for (const f32 fade : {0.5f, 0.0f}) {
        SCOPED_TRACE(fade);
        hud(5, numbered(10));
        auto* show = display(fade);
        ASSERT_EQ(show->lightupRenderers().size(), 10u);
        EXPECT_EQ(alphas(show), litThenDark(0, 10));
        EXPECT_EQ(show->litCount, 0u);
        file(2);
        refresh();
        EXPECT_EQ(show->litCount, 4u);
        EXPECT_EQ(alphas(show), litThenDark(fade > 0.0f ? 4 : 0, 10));
        // Without fading nothing blinks either (pulseAll off).
        show->pulse();
        // The 10 - 4 = 6 dark renderers blink when fading is on.
        EXPECT_EQ(show->runningPulses(), fade > 0.0f ? 6u : 0u);
        // Each round builds the same "hud" identity again, so leftover records would add up: 4 of
        // 5 filled would light 8 renderers in the second round instead of 4.
        Node::destroyAll();
        ActionManager::instance().clear();
        UniqueObjectManager::instance().clear();
    }
}

TEST_F(ContainerDisplayTest, APulseBlinksTheDarkRenderersOneAfterAnother) {
    hud(5, numbered(10));
    auto* show = display(0.5f);
    file(2);
    refresh();
    // A copy, so the indices used below stay fixed whatever the display does to its own list.
    const std::vector<RenderBase2D*> renderers = show->lightupRenderers();
    std::vector<std::pair<RenderBase2D*, f32>> done;
    struct Tap {
        std::vector<std::pair<RenderBase2D*, f32>>* done;
        f32* now;
    } tap{&done, &now};
    // The callback is a plain function without captures, so the result list and the clock reach it
    // through the Tap pointer. The payload is the renderer whose pulse ended.
    EventManager::instance().getNodeEvent(Node::lookup(Symbol("hud")), "pulseDone")->connect(&tap, [](void* self, void* payload) {
        auto* t = static_cast<Tap*>(self);
        t->done->emplace_back(static_cast<RenderBase2D*>(payload), *t->now);
    });
    show->pulse();
    EXPECT_EQ(show->runningPulses(), 6u);
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(show->hasPulse(renderers[i]));
    // Renderer 4+k starts rising after 0.1 k s, peaks 0.4 s later at the
    // pulse alpha, and is dark again 0.4 s after that.
    std::vector<f32> started(10, -1.0f);
    // The last pulse ends at 0.5 + 0.8 = 1.3 s, which is 52 steps; the limit of 60 (1.5 s) keeps a
    // pulse that never ends from hanging the test.
    for (int stepIndex = 0; stepIndex < 60 && !(done.size() == 6); ++stepIndex) {
        advance(0.025f);
        for (size_t i = 0; i < 10; ++i)
            if (started[i] < 0.0f && renderers[i]->blendColor().a > 0.0f) started[i] = now;
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(renderers[i]->blendColor().a, 1.0f);
    }
    ASSERT_EQ(done.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // All pulses last equally long and start 0.1 s apart, so they also finish in index order.
        EXPECT_EQ(done[k].first, renderers[4 + k]);
        // The tolerance covers one step of 0.025 s plus rounding: a start is noticed up to a step
        // late, an end is recorded a step early.
        EXPECT_NEAR(started[4 + k], 0.1f * static_cast<f32>(k), 0.03f);
        EXPECT_NEAR(done[k].second, 0.1f * static_cast<f32>(k) + 0.8f, 0.03f);
        EXPECT_NEAR(renderers[4 + k]->blendColor().a, 0.0f, 1e-5f);
    }
    EXPECT_EQ(show->runningPulses(), 0u);
    // The connection holds a pointer to a local variable, so it is cut before the function
    // returns.
    EventManager::instance().getNodeEvent(Node::lookup(Symbol("hud")), "pulseDone")->disconnect(&tap);
}

TEST_F(ContainerDisplayTest, PulseAllBlinksEveryRendererByItsIndex) {
    hud(5, numbered(10));
    // No fading, but pulseAll on: the lit count no longer exempts anyone, so all 10 blink although
    // 4 count as lit.
    auto* show = display(0.0f, false, true);
    file(2);
    refresh();
    const std::vector<RenderBase2D*> renderers = show->lightupRenderers();
    show->pulse();
    EXPECT_EQ(show->runningPulses(), 10u);
    // perObject 2: index i waits 0.1 i s.
    advance(0.025f);
    EXPECT_GT(renderers[0]->blendColor().a, 0.0f);
    EXPECT_EQ(renderers[1]->blendColor().a, 0.0f);
    // The clock now stands at 0.125 s, past the 0.1 s wait of index 1 but short of the 0.2 s of
    // index 2.
    advance(0.1f);
    EXPECT_GT(renderers[1]->blendColor().a, 0.0f);
    EXPECT_EQ(renderers[2]->blendColor().a, 0.0f);
}

TEST_F(ContainerDisplayTest, ChildrenAreLitInByteWiseNameOrder) {
    // Created in neither byte nor numeric order, so the expected order can only come from sorting;
    // "a10" precedes "a2" because '1' is less than '2'.
    hud(3, {"b", "a10", "a2"});
    auto* show = display(0.5f);
    std::vector<std::string> order;
    for (RenderBase2D* renderer : show->lightupRenderers()) order.push_back(renderer->getNode()->name().c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"a10", "a2", "b"}));
    file(1);
    refresh();
    // One of 3 places over 3 renderers lights exactly one, the first in sorted order.
    EXPECT_EQ(alphas(show), litThenDark(1, 3));
    EXPECT_EQ(Node::lookup(Symbol("hud.lights.a10"))->getComponent<SpriteRenderer>()->blendColor().a, 1.0f);
}

TEST_F(ContainerDisplayTest, StoredObjectsAreShownAtInitUnlessIgnored) {
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        hud(5, numbered(10));
        // Filed before the display is attached, so its start-up already finds 2 of 5 places taken.
        file(2);
        auto* show = display(0.5f, ignore);
        EXPECT_EQ(alphas(show), litThenDark(ignore ? 0 : 4, 10));
        // Ignoring stored objects affects the start only; a refresh counts them and lights 4 in
        // both rounds.
        refresh();
        EXPECT_EQ(alphas(show), litThenDark(4, 10));
        Node::destroyAll();
        UniqueObjectManager::instance().clear();
    }
}

TEST_F(ContainerDisplayTest, DeactivationDarkensAtOnceOrFadesTheFrameToBlack) {
    hud(5, numbered(10));
    file(5);
    auto* show = display(2.0f);
    EXPECT_EQ(alphas(show), litThenDark(10, 10));
    RenderBase2D* frame = show->lightoffRenderers().at(0);
    // An alpha other than 0 or 1 shows whether the fade to black leaves it untouched.
    frame->setAlpha(0.75f);
    // Fixes the sequence of rand, so a draw made while deactivating is the same on every run.
    std::srand(3);
    show->setActive(false);
    // The lights drop to zero within the call despite the 2 s fade, while the frame keeps its
    // colour until the action manager is stepped.
    EXPECT_EQ(alphas(show), litThenDark(0, 10));
    EXPECT_EQ(frame->blendColor(), color4f(1.0f, 1.0f, 1.0f, 0.75f));
    // 41 steps make 4.1 s, more than twice the fade duration, so the frame has reached black.
    for (int i = 0; i < 41; ++i) advance(0.1f);
    EXPECT_NEAR(frame->blendColor().r, 0.0f, 1e-5f);
    EXPECT_NEAR(frame->blendColor().g, 0.0f, 1e-5f);
    EXPECT_NEAR(frame->blendColor().b, 0.0f, 1e-5f);
    EXPECT_NEAR(frame->blendColor().a, 0.75f, 1e-5f);
    // A second deactivation does nothing more.
    show->setActive(false);

    // Without fading the frame goes black at once and keeps its alpha.
    show->setActive(true);
    // Written directly to the field: the next deactivation picks up the current value, not the one
    // from the Def.
    show->fadeDuration = 0.0f;
    frame->setBlendColor(color4f(0.5f, 0.5f, 0.5f, 0.6f));
    show->setActive(false);
    EXPECT_EQ(frame->blendColor(), color4f(0.0f, 0.0f, 0.0f, 0.6f));
}

TEST_F(ContainerDisplayTest, APurgeEmptiesTheContainerAndTheNextRefreshDarkensAll) {
    UniqueObjectContainer* container = hud(5, numbered(10));
    file(3);
    auto* show = display(0.5f);
    // 3 of 5 places over 10 renderers light 6.
    EXPECT_EQ(alphas(show), litThenDark(6, 10));
    PurgeUniqueObjectContainerOnEvent::Def def;
    def.event = Symbol("empty");
    attach<PurgeUniqueObjectContainerOnEvent>(container->getNode(), def);
    EventManager::instance().send(container->getNode(), "empty", nullptr);
    EXPECT_EQ(container->numStoredObjects(), 0u);
    refresh();
    EXPECT_EQ(alphas(show), litThenDark(0, 10));
    // Until its template is set again the container files nothing.
    file(1);
    EXPECT_EQ(container->numStoredObjects(), 0u);
    container->setTemplateName(Symbol("Sliver"));
    // The count becomes 1 and not 2: the record offered while the template was unset is not taken
    // in later.
    file(1);
    EXPECT_EQ(container->numStoredObjects(), 1u);

    // A purge on a node without identity does nothing but say so once.
    Node* bare = make("bare");
    bare->refreshFullName(false);
    attach<PurgeUniqueObjectContainerOnEvent>(bare, def);
    testing::internal::CaptureStderr();
    EventManager::instance().send(bare, "empty", nullptr);
    // Sent twice to show that the message is logged once; the second find starts just behind the
    // first hit and must come back empty.
    EventManager::instance().send(bare, "empty", nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(container->numStoredObjects(), 1u);
    const size_t first = log.find("has no UniqueObject");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("has no UniqueObject", first + 1), std::string::npos) << log;
}

TEST_F(ContainerDisplayTest, ARendererGoneWithItsNodeIsDroppedAndItsSlotsNewOwnerLeftAlone) {
    hud(5, numbered(10));
    file(1);
    auto* show = display(0.5f);
    show->pulse();
    // One of 5 places lights 2 of the 10, leaving 8 dark ones to blink, "l7" among them.
    ASSERT_EQ(show->runningPulses(), 8u);
    Node* gone = Node::lookup(Symbol("hud.lights.l7"));
    // Dangling once the node is destroyed; from then on it is compared as an address and never
    // dereferenced.
    SpriteRenderer* old = gone->getComponent<SpriteRenderer>();
    Node::destroy(gone, false);
    // A new sprite takes the freed component slot.
    Node* other = make("other");
    other->refreshFullName(false);
    SpriteRenderer* newcomer = sprite(other);
    // Without this reuse a stale pointer would not hit the newcomer, and the checks below would
    // prove nothing.
    ASSERT_EQ(static_cast<void*>(newcomer), static_cast<void*>(old)) << "the pool should reuse the slot";
    newcomer->setAlpha(0.7f);
    // Refresh, pulse and deactivation each change alphas, so together they would expose a stale
    // entry by moving the newcomer off 0.7.
    refresh();
    show->pulse();
    show->setActive(false);
    EXPECT_EQ(newcomer->blendColor().a, 0.7f);
    EXPECT_EQ(show->lightupRenderers().size(), 9u);
    // 2 s of steps outlast even the last of eight pulses, which ends at 0.7 + 0.8 = 1.5 s.
    for (int i = 0; i < 40; ++i) advance(0.05f);
    EXPECT_EQ(show->runningPulses(), 0u);
    EXPECT_EQ(newcomer->blendColor().a, 0.7f);
}

TEST_F(ContainerDisplayTest, CapacityZeroShowsFullAndNoContainerShowsNothing) {
    hud(0, numbered(4));
    auto* show = display(0.5f);
    // A capacity of zero leaves no share to compute; it counts as full, so all 4 are lit and none
    // is left dark to pulse.
    EXPECT_EQ(show->computeLitCount(), 4u);
    EXPECT_EQ(alphas(show), litThenDark(4, 4));
    show->pulse();
    EXPECT_EQ(show->runningPulses(), 0u);
    Node::destroyAll();

    // The display's root has no container: nothing lit, refresh and pulse
    // do nothing, deactivation still darkens.
    Node* root = make("hud");
    root->refreshFullName(false);
    Node* row = make("lights", root);
    for (const std::string& name : numbered(3)) sprite(make(name.c_str(), row))->setAlpha(0.5f);
    sprite(make("frame", root));
    auto* lonely = display(0.5f);
    EXPECT_EQ(lonely->container(), nullptr);
    EXPECT_EQ(lonely->litCount, 0u);
    // Set again after the display is attached, so the check below measures refresh and pulse alone
    // and not what start-up did to the alpha.
    lonely->lightupRenderers()[0]->setAlpha(0.5f);
    refresh();
    lonely->pulse();
    EXPECT_EQ(lonely->runningPulses(), 0u);
    EXPECT_EQ(lonely->lightupRenderers()[0]->blendColor().a, 0.5f);
}

} // namespace
