// The Show: which renderers of a subtree it governs, what showing and
// hiding change, when it gathers them again, and renderers that go away.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <tinyxml.h>
#include "components/rendering/Blink.h"
#include "components/rendering/DistanceAlpha.h"
#include "components/rendering/FadeInOut.h"
#include "components/rendering/Flash.h"
#include "components/rendering/Pulser.h"
#include "components/rendering/FadeTo.h"
#include "components/rendering/ShowTestSupport.h"
#include "core/properties/Property.h"
#include <algorithm>

using namespace KestraneTest;
using namespace TUL;

namespace {

using ShowTest = ShowFixture;

// Builds small node trees with sprites, starts a Show on the root and checks which renderers its
// hide() and show() reach. The order matters in each test: nodes and sprites come first, because
// the Show gathers its renderers when it starts and picks up later ones only after refresh() or a
// "soupConfigured" event. excluding() fills a Def with paths relative to the Show's node, and the
// governed helpers read the state a Show leaves behind. The last two tests look at the registered
// properties of the effect types and at loading them from XML.
Show::Def excluding(std::initializer_list<const char*> paths) {
    Show::Def def;
    for (const char* path : paths) def.excludePaths.push_back(Symbol(path));
    return def;
}

// Shown as a Show leaves it: active and visible.
bool governedShown(const RenderBase2D* r) { return r->isActive() && r->visible(); }
// This is not the opposite of governedShown(): a renderer with only one of the two flags cleared
// fails both checks, so a half-done hide is noticed.
bool governedHidden(const RenderBase2D* r) { return !r->isActive() && !r->visible(); }

} // namespace

TEST_F(ShowTest, ExcludedChildKeepsItsRenderersAndBecomesDynamic) {
    Node* root = make("shRoot");
    Node* kept = make("kept", root);
    Node* left = make("left", root);
    Node* leftInner = make("inner", left);
    SpriteRenderer* own = sprite(root);
    SpriteRenderer* keptSprite = sprite(kept);
    SpriteRenderer* leftSprite = sprite(left);
    SpriteRenderer* innerSprite = sprite(leftInner);
    // Started only after all four sprites exist, so each of them could have been gathered and a
    // missing one was left out by the exclusion.
    Show* show = started<Show>(root, excluding({"left"}));
    ASSERT_NE(nullptr, show);

    EXPECT_TRUE(root->dynamic()) << "the Show's node anchors the soup of its group";
    EXPECT_TRUE(left->dynamic()) << "an excluded node gets a soup of its own";
    EXPECT_FALSE(kept->dynamic());
    // The comparison also fixes the order, the Show's own node before its child. Neither the
    // excluded node's sprite nor that of the node below it is in the list.
    EXPECT_EQ((std::vector<RenderBase2D*>{own, keptSprite}), show->renderers());

    show->hide();
    EXPECT_TRUE(governedHidden(own));
    EXPECT_TRUE(governedHidden(keptSprite));
    EXPECT_TRUE(governedShown(leftSprite));
    EXPECT_TRUE(governedShown(innerSprite));
    show->show();
    EXPECT_TRUE(governedShown(own));
    EXPECT_TRUE(governedShown(keptSprite));
}

TEST_F(ShowTest, DottedEntryExcludesOnlyThatGrandchildsSubtree) {
    Node* root = make("shDotted");
    Node* child = make("child", root);
    Node* grandchild = make("grandchild", child);
    Node* below = make("below", grandchild);
    Node* sibling = make("sibling", child);
    SpriteRenderer* childSprite = sprite(child);
    SpriteRenderer* grandSprite = sprite(grandchild);
    SpriteRenderer* belowSprite = sprite(below);
    SpriteRenderer* siblingSprite = sprite(sibling);
    // The entry is a path below the Show's node, so it stands for shDotted.child.grandchild. The
    // sprites on child and sibling stay governed, as only the last node of the path and what lies
    // below it are left out.
    Show* show = started<Show>(root, excluding({"child.grandchild"}));

    show->hide();
    EXPECT_TRUE(governedHidden(childSprite));
    EXPECT_TRUE(governedHidden(siblingSprite));
    EXPECT_TRUE(governedShown(grandSprite));
    EXPECT_TRUE(governedShown(belowSprite));
    // Only the node the entry ends at turns dynamic; the one passed on the way does not.
    EXPECT_TRUE(grandchild->dynamic());
    EXPECT_FALSE(child->dynamic());
}

TEST_F(ShowTest, EntryNamingNoNodeExcludesNothing) {
    Node* root = make("shGhost");
    Node* child = make("child", root);
    SpriteRenderer* childSprite = sprite(child);
    // Three ways to miss: an unknown child, an unknown node below a known child, and a bare name
    // that is not a direct child. The second must not fall back to excluding child itself.
    Show* show = started<Show>(root, excluding({"ghost", "child.ghost", "grandchild"}));
    show->hide();
    EXPECT_TRUE(governedHidden(childSprite));
}

// The Show's full name and an entry used to be joined in a buffer of 265
// bytes, so below a deep path the exclusion matched nothing.
TEST_F(ShowTest, ExclusionMatchesBelowAPathLongerThanTwoHundredSixtyFourCharacters) {
    // The root name has 6 + 150 = 156 characters. With a dot and the child's 150 the full name
    // comes to 307.
    const std::string rootName = "shDeep" + std::string(150, 'r');
    const std::string childName = std::string(150, 'c');
    Node* root = make(rootName.c_str());
    Node* child = make(childName.c_str(), root);
    // Guards the premise: with a shorter full name the test would pass without trying a long path.
    ASSERT_GT(std::string(child->fullName().c_str()).size(), 264u);
    SpriteRenderer* own = sprite(root);
    SpriteRenderer* childSprite = sprite(child);
    Show* show = started<Show>(root, excluding({childName.c_str()}));

    show->hide();
    // The root's own sprite must still be hidden, so a Show that governs nothing at all cannot
    // pass.
    EXPECT_TRUE(governedHidden(own));
    EXPECT_TRUE(governedShown(childSprite)) << "the deep child is excluded";
    EXPECT_TRUE(child->dynamic());
}

TEST_F(ShowTest, ShowPutsBackTheSavedAlphaAndLeavesTheColourChannels) {
    Node* root = make("shAlpha");
    SpriteRenderer* a = sprite(root, {0.2f, 0.4f, 0.6f, 0.8f});
    SpriteRenderer* b = sprite(make("b", root), {1.0f, 1.0f, 1.0f, 0.5f});
    Show* show = started<Show>(root, Show::Def());
    // Changes the current colours after loading, so current and saved now differ: alpha 0.05
    // against 0.8 for a, and 0 against 0.5 for b.
    a->setBlendColor({0.9f, 0.1f, 0.3f, 0.05f});
    b->setAlpha(0.0f);

    show->hide();
    EXPECT_EQ(color4f(0.9f, 0.1f, 0.3f, 0.05f), a->blendColor()) << "hiding changes no colour";
    EXPECT_FLOAT_EQ(0.0f, b->alpha());
    show->show();
    // Red, green and blue are the current ones set above, and only the alpha 0.8 comes from the
    // saved colour. Copying the whole saved colour would give 0.2, 0.4, 0.6.
    EXPECT_EQ(color4f(0.9f, 0.1f, 0.3f, 0.8f), a->blendColor());
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 0.5f), b->blendColor());
    EXPECT_EQ(color4f(0.2f, 0.4f, 0.6f, 0.8f), a->savedBlendColor()) << "the saved colour stays";
}

TEST_F(ShowTest, ShowThatNobodyCallsLeavesItsRenderersAsLoaded) {
    Node* root = make("shIdle");
    SpriteRenderer::Def hidden;
    hidden.visible = false;
    hidden.active = false;
    SpriteRenderer* off = load<SpriteRenderer>(root, hidden);
    SpriteRenderer* on = sprite(make("on", root), {1.0f, 1.0f, 1.0f, 0.3f});
    on->setAlpha(0.1f);
    // Starting gathers the renderers but applies no state to them. One that was loaded hidden
    // stays hidden, and the alpha of 0.1 is not raised to the saved 0.3.
    started<Show>(root, Show::Def());
    EXPECT_FALSE(off->isActive());
    EXPECT_FALSE(off->visible());
    EXPECT_TRUE(on->isActive());
    EXPECT_FLOAT_EQ(0.1f, on->alpha());
}

TEST_F(ShowTest, RendererAddedLaterIsGovernedAfterSoupConfiguredOrRefresh) {
    // The root's name differs per pass because the nodes of the first pass are still alive during
    // the second.
    for (const bool bySoupEvent : {true, false}) {
        SCOPED_TRACE(bySoupEvent ? "soupConfigured" : "refresh");
        Node* root = make(bySoupEvent ? "shLateSoup" : "shLateRefresh");
        SpriteRenderer* early = sprite(root);
        Show* show = started<Show>(root, Show::Def());
        SpriteRenderer::Def invisible;
        invisible.visible = false;
        invisible.blendColor = color4f(1.0f, 1.0f, 1.0f, 0.4f);
        // Loaded after the Show has started, so it is missing from the list until the Show gathers
        // again. Its Def makes it invisible with a saved alpha of 0.4, and the next line sets the
        // current alpha to 0, so the later checks can see both being changed.
        SpriteRenderer* late = load<SpriteRenderer>(make("late", root), invisible);
        late->setAlpha(0.0f);

        show->hide();
        EXPECT_TRUE(governedHidden(early));
        EXPECT_TRUE(late->isActive()) << "not governed yet";
        show->show();

        // The event goes to the Show's node, not to the node of the late sprite.
        if (bySoupEvent)
            EventManager::instance().send(root, "soupConfigured", nullptr);
        else
            show->refresh();
        // Still shown: every governed renderer is switched on, made visible
        // and back at its saved alpha, also one whose Def had it invisible.
        EXPECT_TRUE(governedShown(late));
        // The saved alpha replaces the 0 set above, although show() was not called again after the
        // gathering.
        EXPECT_FLOAT_EQ(0.4f, late->alpha());
        show->hide();
        EXPECT_TRUE(governedHidden(late));
        EXPECT_TRUE(governedHidden(early));
    }
}

// The static fills baked under the Show land in a soup renderer on the
// Show's node (its node is the nearest dynamic anchor); that soup announces
// itself with "soupConfigured", after which hide governs it. A renderer
// added to the Show's node after the set-up stands in for the soup here.
TEST_F(ShowTest, SoupOnTheShowsNodeIsGovernedOnceItAnnouncesItself) {
    Node* root = make("shSoup");
    Node* fill = make("fill", root);
    Node* deep = make("deep", fill);
    Node* excluded = make("excluded", root);
    Node* excludedFill = make("fill", excluded);
    // Must run before the soup roots are looked up, since starting the Show is what makes root and
    // excluded dynamic.
    started<Show>(root, excluding({"excluded"}));
    // The search from deep passes fill, which is not dynamic, and ends at the Show's node. Below
    // the excluded node it ends there, so those fills stay out of the Show's soup.
    EXPECT_EQ(root, deep->findSoupRoot(root->layer()));
    EXPECT_EQ(excluded, excludedFill->findSoupRoot(root->layer()));

    Show* show = root->getComponent<Show>();
    // Added after the start, so the Show learns of it only through the event on the next line.
    SpriteRenderer* soup = sprite(root);
    EventManager::instance().send(root, "soupConfigured", nullptr);
    show->hide();
    EXPECT_TRUE(governedHidden(soup));
}

// The list used to hold plain pointers: a renderer destroyed while the Show
// lives was still written through its pool slot, which by then may hold
// another node's renderer.
TEST_F(ShowTest, DestroyedRendererIsSkippedAndItsSlotsNextOwnerLeftAlone) {
    Node* root = make("shGone");
    SpriteRenderer* first = sprite(root);
    Node* middle = make("middle", root);
    SpriteRenderer* doomed = sprite(middle);
    SpriteRenderer* last = sprite(make("last", root));
    Show* show = started<Show>(root, Show::Def());
    // The slot index is read while the renderer still exists, to be compared with the new owner's
    // below.
    const u16 slot = doomed->handle().index();

    middle->removeComponent(doomed, true);
    // Created right after the removal so that it takes over the freed pool slot. Its node has no
    // parent and so lies outside the Show's subtree.
    SpriteRenderer* stranger = sprite(make("shStranger"));
    // Without the reuse of the slot the checks below would prove nothing, so the test stops here
    // if it fails.
    ASSERT_EQ(slot, stranger->handle().index()) << "the freed slot is handed out again";

    show->hide();
    EXPECT_TRUE(governedShown(stranger)) << "another node's renderer is not the Show's";
    EXPECT_TRUE(governedHidden(first));
    EXPECT_TRUE(governedHidden(last));
    // The destroyed renderer has dropped out and the remaining two keep their order.
    EXPECT_EQ((std::vector<RenderBase2D*>{first, last}), show->renderers());
    // The stranger's saved alpha is 1. If show() reached it through the old entry, its alpha would
    // go from 0.25 back to 1.
    stranger->setAlpha(0.25f);
    show->show();
    EXPECT_FLOAT_EQ(0.25f, stranger->alpha());
}

TEST_F(ShowTest, ShowAndHideAreCallbackProperties) {
    Node* root = make("shCallbacks");
    SpriteRenderer* s = sprite(root);
    started<Show>(root, Show::Def());
    // The call goes by type name and property name through the node. ASSERT is used because the
    // state check after it means nothing if no callback was found.
    ASSERT_TRUE(root->callComponentCallback("Show", "hide"));
    EXPECT_TRUE(governedHidden(s));
    ASSERT_TRUE(root->callComponentCallback("Show", "show"));
    EXPECT_TRUE(governedShown(s));
}

TEST_F(ShowTest, EffectTypesCarryTheShowsPropertiesButDistanceAlphaDoesNot) {
    // Lists property names by type name: with defs true those of the type's Def, otherwise those
    // of the component itself.
    auto names = [](const char* type, bool defs) {
        std::vector<PropertyBase*> list;
        if (defs)
            ComponentManager::getDefProperties(list, Symbol(type));
        else
            ComponentManager::getProperties(list, Symbol(type));
        std::vector<std::string> out;
        for (const PropertyBase* p : list) out.push_back(p->name.c_str());
        return out;
    };
    auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // The four effect types are expected to list the Show's properties as their own. The callback
    // hide is looked for among the component's properties only, while excludePaths must be in both
    // lists.
    for (const char* type : {"Show", "FadeTo", "Flash", "Blink", "Pulser"}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(has(names(type, false), "excludePaths"));
        EXPECT_TRUE(has(names(type, false), "hide"));
        EXPECT_TRUE(has(names(type, true), "excludePaths"));
    }
    EXPECT_FALSE(has(names("DistanceAlpha", false), "excludePaths"));
    EXPECT_FALSE(has(names("DistanceAlpha", false), "show"));
    EXPECT_FALSE(has(names("DistanceAlpha", true), "excludePaths"));
    // Shows that the Def list of DistanceAlpha is filled, so the missing excludePaths above is not
    // just the result of an empty list.
    EXPECT_TRUE(has(names("DistanceAlpha", true), "deadZoneFactor"));
    // An empty parent name means the type derives from no other registered type.
    EXPECT_TRUE(ComponentManager::getType(Show::s_componentType.id)->parentName.empty());
    EXPECT_TRUE(ComponentManager::getType(DistanceAlpha::s_componentType.id)->parentName.empty());
    EXPECT_EQ(Symbol("Show"), ComponentManager::getType(FadeTo::s_componentType.id)->parentName);
}

TEST_F(ShowTest, LevelElementsSetTheEffectsByTheirAttributeNames) {
    TiXmlDocument document;
    // All the effects sit on the same node as the Show. The entry right.deep names no node in this
    // tree, which does not matter here, as only the stored values are checked.
    document.Parse(
        "<node name=\"shXml\">"
        "<node name=\"left\"><SpriteRenderer/></node>"
        "<node name=\"right\"><SpriteRenderer/></node>"
        "<Show excludePaths=\"left,right.deep\"/>"
        "<Pulser kind=\"position y\" amplitude=\"2\" frequency=\"0.5\" autoStart=\"false\" duration=\"3\"/>"
        "<FadeTo color=\"0 0.5 1 0.25\" duration=\"0.5\" ignoreColor=\"true\" fadeOnActivate=\"false\"/>"
        "<Flash scale=\"2 3\" keepAlpha=\"true\" flashOnActivate=\"true\"/>"
        "<Blink interval=\"0.2 0.1\" realtime=\"true\"/>"
        "<DistanceAlpha radius=\"8\" deadZoneFactor=\"0.5\" target=\"shXml.left\"/>"
        "<FadeInOut duration=\"2.5\"/>"
        "</node>");
    // Stops on a parse error before the root element is handed on.
    ASSERT_FALSE(document.Error());
    Node* node = Node::createFromXml(document.RootElement(), Symbol("level"));
    ASSERT_NE(nullptr, node);

    const Show* show = node->getComponent<Show>();
    ASSERT_NE(nullptr, show);
    // A comma separates the entries, while a dot stays inside one as part of its path.
    EXPECT_EQ((std::vector<Symbol>{Symbol("left"), Symbol("right.deep")}), show->excludePaths);
    const Pulser* pulser = node->getComponent<Pulser>();
    ASSERT_NE(nullptr, pulser);
    // The kind is written in words with a space and read into the enum value.
    EXPECT_EQ(Pulser::PositionY, pulser->kind);
    EXPECT_FLOAT_EQ(2.0f, pulser->amplitude);
    EXPECT_FLOAT_EQ(0.5f, pulser->frequency);
    EXPECT_FLOAT_EQ(3.0f, pulser->duration);
    EXPECT_FALSE(pulser->autoStart);
    const FadeTo* fade = node->getComponent<FadeTo>();
    ASSERT_NE(nullptr, fade);
    // Four numbers separated by spaces are read in the order red, green, blue, alpha.
    EXPECT_EQ(color4f(0.0f, 0.5f, 1.0f, 0.25f), fade->color);
    EXPECT_TRUE(fade->ignoreColor);
    EXPECT_FALSE(fade->fadeOnActivate);
    const Flash* flash = node->getComponent<Flash>();
    ASSERT_NE(nullptr, flash);
    EXPECT_EQ(V2f(2.0f, 3.0f), flash->scale);
    EXPECT_TRUE(flash->keepAlpha);
    EXPECT_TRUE(flash->flashOnActivate);
    const Blink* blink = node->getComponent<Blink>();
    ASSERT_NE(nullptr, blink);
    EXPECT_EQ(V2f(0.2f, 0.1f), blink->interval);
    EXPECT_TRUE(blink->realtime);
    const DistanceAlpha* distance = node->getComponent<DistanceAlpha>();
    ASSERT_NE(nullptr, distance);
    EXPECT_FLOAT_EQ(8.0f, distance->radius);
    EXPECT_FLOAT_EQ(0.5f, distance->deadZoneFactor);
    // The target is kept as the full name given in the attribute, beginning at the root node,
    // unlike the entries of excludePaths.
    EXPECT_EQ(Symbol("shXml.left"), distance->target());
    const FadeInOut* fadeInOut = node->getComponent<FadeInOut>();
    ASSERT_NE(nullptr, fadeInOut);
    EXPECT_FLOAT_EQ(2.5f, fadeInOut->duration);
}
