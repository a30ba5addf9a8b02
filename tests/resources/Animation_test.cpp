// Animations: keyframes, the animation XML, bundles and their files.
#include <gtest/gtest.h>
#include "support/Enumerations.h"
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tinyxml.h>

#include "ui/tulved/window/GwenManager.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"
#include "platform/System.h"
#include "resources/AnimationManager.h"
#include "support/TempDir.h"
#include "support/XmlText.h"

namespace KestraneTest {
using namespace TUL;

namespace {

// Gives the tests a package and a data folder on disk and resets the process-wide managers around
// each test. A definition passes through parse or loadBundle into addDefinition, becomes an
// animation found by name after refresh, and goes back to XML through saveDefinitions. The manager
// is a singleton, so whatever a test registers stays until it is unloaded or cleared.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Descriptors from an earlier start or test are dropped first, so registerProperties fills
        // an empty list.
        EnumDescriptor::destroyAll();
        Animation::registerProperties();
        ::mkdir(dir.file("package").c_str(), 0755);
        ::mkdir(dir.file("data").c_str(), 0755);
        ::mkdir(dir.file("data/animations").c_str(), 0755);
        // The first folder is the package, where bundles are saved, and the second is the data
        // folder, which can supply a bundle for loading. Both paths end with a slash. SetUp
        // creates no animations folder in the package; tests that place a bundle there make it
        // themselves.
        manager().setBundleFolders(dir.file("package/"), dir.file("data/"));
        TUL::GwenManager::instance().notifications.clear();
    }
    // Undoes the changes to shared state, as tests outside this fixture run in the same process
    // and need the startup enumerations back. The folder is removed from the manager's settings
    // because dir goes away with the fixture object.
    void TearDown() override {
        manager().clear();
        manager().setBundleFolders("", "");
        TUL::GwenManager::instance().notifications.clear();
        TestSupport::restoreStartupEnumerations();
    }

    static AnimationManager& manager() { return AnimationManager::instance(); }

    // The text must have a root element, since it is dereferenced unchecked. The caller owns the
    // definition, which stays usable after the document is gone.
    static std::unique_ptr<Animation::Definition> parse(const std::string& xml) {
        TiXmlDocument document;
        document.Parse(xml.c_str());
        return std::unique_ptr<Animation::Definition>(AnimationManager::parseDefinition(*document.RootElement()));
    }

    // The element saveDefinitions writes for an animation made from the XML.
    static std::string roundTrip(const std::string& xml) {
        auto definition = parse(xml);
        // The scope must equal the one given to saveDefinitions below, because that call writes
        // the definitions of one scope.
        definition->scope = FixedSymbol("level");
        // The manager takes ownership here. The animation stays registered after the return, so a
        // caller that loops must clear the manager between rounds.
        manager().addDefinition(FixedSymbol("anim"), std::move(definition));
        manager().refresh();
        TiXmlElement parent("root");
        manager().saveDefinitions(parent, FixedSymbol("level"));
        return xmlText(parent, false);
    }

    // Defines a bundle in the scope "level" and returns the animation made from it. The manager
    // owns the result, and a missing or unreadable bundle file still gives an animation, only
    // without entries. Calling it again with the same name defines the bundle anew.
    static Animation* loadBundle(const char* name, const char* bundle, V2f offset = V2f(0, 0)) {
        auto definition = std::make_unique<Animation::Definition>();
        definition->bundle = FixedSymbol(bundle);
        definition->scope = FixedSymbol("level");
        definition->childTransformationOffset = offset;
        manager().addDefinition(FixedSymbol(name), std::move(definition));
        manager().refresh();
        return manager().find(FixedSymbol(name));
    }

    static bool exists(const std::string& path) { return System::fileExists(path.c_str()); }

    // googletest builds a new fixture object for every test, so this is a fresh folder each time.
    TempDir dir;
};

// Three entries for the state fly: two of the default type for wing, told apart by their animator
// names, and a Sprite one for wing.tip. The text has exactly the form the writer produces, with
// tabs and without default values, because a test compares the saved file with it byte for byte.
const char* const bundleW =
    "<root>\n"
    "\t<animation state=\"fly\" nodeName=\"wing\" animatorName=\"a\">\n\t\t<keyframe position=\"1.0 2.0\" />\n"
    "\t</animation>\n"
    "\t<animation state=\"fly\" nodeName=\"wing\" animatorName=\"b\">\n\t\t<keyframe index=\"4\" />\n"
    "\t</animation>\n"
    "\t<animation state=\"fly\" nodeName=\"wing.tip\" type=\"Sprite\">\n\t\t<keyframe frame=\"2\" />\n"
    "\t</animation>\n"
    "</root>\n";

} // namespace

TEST_F(AnimationTest, InsertRemoveAndLoop) {
    Animation sprite;
    sprite.type = AnimationType::Sprite;
    // There is no neighbour to copy in an empty animation, so the keyframe has the defaults: frame
    // -1, visible and white.
    Animation::Keyframe& first = sprite.insertKeyframe(0, 7);
    EXPECT_EQ(7, first.index);
    EXPECT_EQ(-1, first.frame());
    EXPECT_TRUE(first.visible());
    EXPECT_EQ((std::array<u8, 4>{255, 255, 255, 255}), first.blendBytes());

    Animation five;
    // Gives the indices 0, 10, 20, 30 and 40 with the rotations 0 to 4. The rotation serves as a
    // mark that shows which keyframe a later insertion copied.
    for (i32 i = 0; i < 5; ++i) five.insertKeyframe(static_cast<u32>(i), i * 10).setRotation(static_cast<f32>(i));
    // The first argument is the place in the list, the second the keyframe's index. Place 3 copies
    // the keyframe before it, with rotation 2, and the one with index 30 moves up to place 4.
    five.insertKeyframe(3, 25);
    ASSERT_EQ(6u, five.keyframes.size());
    EXPECT_EQ(25, five.keyframes[3].index);
    EXPECT_EQ(2.0f, five.keyframes[3].rotation());   // a copy of the third
    EXPECT_EQ(30, five.keyframes[4].index);
    // Nothing comes before place 0, so the keyframe that was first until now is copied.
    five.insertKeyframe(0, -5);
    EXPECT_EQ(0.0f, five.keyframes[0].rotation());  // a copy of the first
    // There are seven keyframes by now, so place 7 is the end of the list and this appends.
    five.insertKeyframe(7, 99);
    EXPECT_EQ(4.0f, five.keyframes[7].rotation());  // a copy of the last

    // The last one goes first, because removing place 0 would shift the others down. What remains
    // is 0, 10, 20, 25, 30 and 40.
    five.removeKeyframe(7);
    five.removeKeyframe(0);
    ASSERT_EQ(6u, five.keyframes.size());
    EXPECT_EQ(0, five.keyframes[0].index);
    EXPECT_EQ(40, five.keyframes[5].index);

    struct Case {
        i32 loopAt;
        bool canLoop;
    };
    // With six keyframes the valid places are 0 to 5, and -1 is accepted too. 6 is the first value
    // beyond the end.
    for (const Case& c : {Case{-1, true}, Case{0, true}, Case{5, true}, Case{6, false}, Case{9, false}}) {
        five.loopAt = c.loopAt;
        EXPECT_EQ(c.canLoop, five.canLoop()) << c.loopAt;
    }
}

TEST_F(AnimationTest, BlendColourIsStoredAsNearestBytes) {
    Animation::Keyframe keyframe;
    // 0.5 * 255 is 127.5 and becomes 128, 0.25 * 255 is 63.75 and becomes 64. Cutting off the
    // fraction would give 127 and 63.
    keyframe.setBlendColor(color4f(0.5f, 0.25f, 1.0f, 0.0f));
    EXPECT_EQ((std::array<u8, 4>{128, 64, 255, 0}), keyframe.blendBytes());
    // Reading returns the byte divided by 255, so 0.5 comes back as about 0.50196 and not as the
    // value that was set.
    EXPECT_EQ(color4f(128 / 255.0f, 64 / 255.0f, 1.0f, 0.0f), keyframe.blendColor());
    // Values outside 0 to 1 are clamped. Without that, -1 and 2 would wrap around when stored in a
    // byte.
    keyframe.setBlendColor(color4f(-1.0f, 2.0f, 0.0f, 1.0f));
    EXPECT_EQ((std::array<u8, 4>{0, 255, 0, 255}), keyframe.blendBytes());
}

TEST_F(AnimationTest, WritingLeavesOutWhatIsDefault) {
    struct Case {
        const char* label;
        const char* xml;
        const char* written;
    };
    // The third text is what the writer should produce, without the root element. Values equal to
    // the default disappear, such as mvf="1", while mtf="2" stays. The blend colour 0.50196 is
    // stored as byte 128 and is therefore written as 128 / 255, which is 0.5019608. Attributes
    // come out in a fixed order, whatever their order in the input.
    const Case cases[] = {
        {"all default", "<animation><keyframe/><keyframe index=\"0\"/></animation>",
         "<animation name=\"anim\"><keyframe /><keyframe /></animation>"},
        {"physics torque factor", "<animation type=\"Physics\"><keyframe mtf=\"2\" mvf=\"1\"/></animation>",
         "<animation name=\"anim\" type=\"Physics\"><keyframe mtf=\"2.0\" /></animation>"},
        {"sprite blend colour", "<animation type=\"Sprite\"><keyframe blendColor=\"1 0.50196 0 1\"/></animation>",
         "<animation name=\"anim\" type=\"Sprite\"><keyframe blendColor=\"1.0 0.5019608 0.0 1.0\" /></animation>"},
        {"transformation in writing order",
         "<animation frameRate=\"12.5\" loopAt=\"1\"><keyframe shear=\"0 1\" rotation=\"0.5\" scale=\"2 1\" "
         "position=\"3 4\" index=\"6\"/></animation>",
         "<animation name=\"anim\" loopAt=\"1\" frameRate=\"12.5\"><keyframe index=\"6\" position=\"3.0 4.0\" "
         "scale=\"2.0 1.0\" rotation=\"0.5\" shear=\"0.0 1.0\" /></animation>"},
        {"property keyframe", "<animation type=\"Property\"><keyframe path=\":Sprite/visible\" value=\"false\" "
                              "event=\"ping\"/></animation>",
         "<animation name=\"anim\" type=\"Property\"><keyframe path=\":Sprite/visible\" value=\"false\" "
         "event=\"ping\" /></animation>"},
        // A resource file's animation with an entry's names is written back
        // whole (bundle entries themselves never reach this list).
        {"entry names", "<animation state=\"fly\" lastState=\"land\" nodeName=\"wing\" animatorName=\"a\"/>",
         "<animation name=\"anim\" state=\"fly\" lastState=\"land\" nodeName=\"wing\" animatorName=\"a\" />"},
        {"unknown type reads as Transformation", "<animation type=\"Wobble\"><keyframe scale=\"1 1\"/></animation>",
         "<animation name=\"anim\"><keyframe /></animation>"},
        {"Any reads as Transformation", "<animation type=\"Any\"/>", "<animation name=\"anim\" />"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(*c.written ? std::string("<root>") + c.written + "</root>" : "<root />", roundTrip(c.xml));
        // All cases use the name anim, so the next one has to start with an empty manager.
        manager().clear();
    }
}

TEST_F(AnimationTest, SpriteTextsReadBack) {
    // An attribute that is present but empty differs from one that is absent. An empty frame reads
    // as 0 and a missing one keeps -1; an empty blendColor reads as four zeros and a missing one
    // keeps white.
    auto definition = parse("<animation type=\"Sprite\"><keyframe frame=\"\"/><keyframe/>"
                            "<keyframe blendColor=\"1 0.50196 0 1\" visible=\"yes\" useKeyColor=\"true\"/>"
                            "<keyframe blendColor=\"\"/></animation>");
    ASSERT_EQ(4u, definition->keyframes.size());
    EXPECT_EQ(0, definition->keyframes[0].frame());
    EXPECT_EQ(-1, definition->keyframes[1].frame());
    EXPECT_EQ((std::array<u8, 4>{255, 128, 0, 255}), definition->keyframes[2].blendBytes());
    // The text "yes" isn't taken as true, so the keyframe becomes invisible although its default
    // is visible.
    EXPECT_FALSE(definition->keyframes[2].visible());
    EXPECT_TRUE(definition->keyframes[2].useBlendColor());
    EXPECT_EQ((std::array<u8, 4>{0, 0, 0, 0}), definition->keyframes[3].blendBytes());
}

TEST_F(AnimationTest, BundleEntriesAreRegisteredFiledAndUnloadedWithIt) {
    ::mkdir(dir.file("package/animations").c_str(), 0755);
    writeAll(dir.file("package/animations/W.xml"), bundleW);
    // The offset has to be given before the bundle is loaded, as it is added to the positions of
    // the entries.
    Animation* bundle = loadBundle("birdBundle", "W", V2f(10, 0));
    ASSERT_NE(nullptr, bundle);
    // The lists are nested by state and then by node, with one list for each animation type. at()
    // throws for a missing key, so an entry filed in the wrong place fails the test.
    const Animation::EntryLists& wing = bundle->entries.at(FixedSymbol("fly")).at(FixedSymbol("wing"));
    ASSERT_EQ(2u, wing[AnimationType::Transformation].size());
    // Entries are also registered in the manager under names built from the bundle, node,
    // animator, state and type. One without an animator name has no such part, as the name for
    // wing.tip shows.
    Animation* a = manager().find(FixedSymbol("W.wing.a.any.fly.Transformation"));
    Animation* b = manager().find(FixedSymbol("W.wing.b.any.fly.Transformation"));
    Animation* tip = manager().find(FixedSymbol("W.wing.tip.any.fly.Sprite"));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, tip);
    // Index 0 is the Transformation list. It holds the same objects the manager finds by name, in
    // the order of the file.
    EXPECT_EQ(a, wing[0][0]);
    EXPECT_EQ(b, wing[0][1]);
    EXPECT_TRUE(a->isPersistent());
    // The offset reaches the direct child's Transformation entries.
    EXPECT_EQ(V2f(11, 2), a->keyframes[0].position());
    // This keyframe has no position in the file, so it starts from 0 0 and gets just the offset.
    // The other one goes from 1 2 to 11 2.
    EXPECT_EQ(V2f(10, 0), b->keyframes[0].position());

    // A refresh keeps entries as long as their bundle is defined.
    loadBundle("birdBundle", "W");
    EXPECT_NE(nullptr, manager().find(FixedSymbol("W.wing.a.any.fly.Transformation")));
    manager().unload(FixedSymbol("birdBundle"));
    // Unloading the bundle takes its three entries with it.
    EXPECT_TRUE(manager().resources().empty());
}

// An entry unloaded before its bundle (unloadAll walks in name order) leaves
// the bundle nothing to reach when the bundle goes.
TEST_F(AnimationTest, AnEntryUnloadedFirstLeavesItsBundleSafe) {
    ::mkdir(dir.file("package/animations").c_str(), 0755);
    writeAll(dir.file("package/animations/W.xml"), bundleW);
    Animation* bundle = loadBundle("birdBundle", "W");
    ASSERT_NE(nullptr, bundle);
    manager().unload(FixedSymbol("W.wing.a.any.fly.Transformation"));
    const Animation::EntryLists& wing = bundle->entries.at(FixedSymbol("fly")).at(FixedSymbol("wing"));
    // Unloading the entry removed it from the bundle's list, which leaves only b. Otherwise the
    // bundle would still hold a pointer to a destroyed animation when it is unloaded next.
    ASSERT_EQ(1u, wing[AnimationType::Transformation].size());
    manager().unload(FixedSymbol("birdBundle"));
    EXPECT_TRUE(manager().resources().empty());
}

TEST_F(AnimationTest, BundleIsSavedWithEntriesThatHaveKeyframes) {
    ::mkdir(dir.file("package/animations").c_str(), 0755);
    writeAll(dir.file("package/animations/W.xml"), bundleW);
    Animation* bundle = loadBundle("birdBundle", "W");
    TiXmlElement parent("root");
    // Saving writes to two places: the parent gets a single element that names the bundle, and the
    // entries go to the bundle's own file.
    manager().saveDefinitions(parent, FixedSymbol("level"));
    EXPECT_EQ("<root><animation name=\"birdBundle\" bundle=\"W\" /></root>", xmlText(parent, false));
    EXPECT_EQ(bundleW, readAll(dir.file("package/animations/W.xml")));

    // The entries stay registered but have no keyframes now, and such entries are left out of the
    // file.
    for (const auto& [state, nodes] : bundle->entries)
        for (const auto& [node, lists] : nodes)
            for (const auto& list : lists)
                for (Animation* entry : list) entry->keyframes.clear();
    manager().saveDefinitions(parent, FixedSymbol("level"));
    EXPECT_EQ("<root />\n", readAll(dir.file("package/animations/W.xml")));
}

TEST_F(AnimationTest, BundleFromTheDataFolderAndAMissingOneLoadingWritesNothing) {
    // The file exists in the data folder only, so the manager has to look there after finding none
    // in the package.
    writeAll(dir.file("data/animations/D.xml"), bundleW);
    Animation* fromData = loadBundle("fromData", "D");
    // The bundle has three entries but only one state, and the outer level counts states.
    EXPECT_EQ(1u, fromData->entries.size());
    EXPECT_FALSE(exists(dir.file("package/animations/D.xml")));

    // A missing file is no error. The bundle exists without entries, so it can be filled and saved
    // later.
    Animation* missing = loadBundle("missing", "M");
    ASSERT_NE(nullptr, missing);
    EXPECT_TRUE(missing->entries.empty());
    EXPECT_FALSE(exists(dir.file("package/animations/M.xml")));
    EXPECT_FALSE(exists(dir.file("data/animations/M.xml")));
    // Its first save creates it.
    TiXmlElement parent("root");
    // The package has no animations folder in this test, so saving must create it along with the
    // file.
    manager().saveDefinitions(parent, FixedSymbol("level"));
    EXPECT_EQ("<root />\n", readAll(dir.file("package/animations/M.xml")));
}

TEST_F(AnimationTest, BundleTextOutsideItsFolderIsRefused) {
    ::mkdir(dir.file("package/animations").c_str(), 0755);
    writeAll(dir.file("package/evil.xml"), bundleW);
    // ../evil points at a file that exists and has valid entries. Finding no entries therefore
    // shows that the name was refused, not that the file was missing.
    for (const char* text : {"../evil", "sub/evil", ".."}) {
        SCOPED_TRACE(text);
        Animation* bundle = loadBundle("outside", text);
        ASSERT_NE(nullptr, bundle);
        EXPECT_TRUE(bundle->entries.empty());
        TiXmlElement parent("root");
        // Saving is tried too, because the same name would otherwise lead the writer out of the
        // folder and replace evil.xml with an empty root.
        manager().saveDefinitions(parent, FixedSymbol("level"));
        manager().clear();
    }
    EXPECT_EQ(bundleW, readAll(dir.file("package/evil.xml")));
    EXPECT_FALSE(exists(dir.file("package/animations/sub/evil.xml")));
    EXPECT_FALSE(exists(dir.file("package/..xml")));
}

TEST_F(AnimationTest, BrokenBundleIsNotWrittenOver) {
    ::mkdir(dir.file("package/animations").c_str(), 0755);
    const std::string broken = "<root><animation state=\"fly\"><keyframe";
    writeAll(dir.file("package/animations/B.xml"), broken);
    Animation* bundle = loadBundle("broken", "B");
    ASSERT_NE(nullptr, bundle);
    // The flag separates a file that couldn't be read from one that doesn't exist. A missing file
    // is created by the first save, but here a save would replace the user's content with an empty
    // root.
    EXPECT_TRUE(bundle->bundleUnreadable);
    TiXmlElement parent("root");
    manager().saveDefinitions(parent, FixedSymbol("level"));
    EXPECT_EQ(broken, readAll(dir.file("package/animations/B.xml")));
    // SetUp emptied the list, so the single notification comes from this bundle, and saving adds
    // no second one.
    ASSERT_EQ(1u, TUL::GwenManager::instance().notifications.size());
    EXPECT_EQ(2u, TUL::GwenManager::instance().notifications[0].level);
    // The resource file keeps naming it.
    EXPECT_EQ("<root><animation name=\"broken\" bundle=\"B\" /></root>", xmlText(parent, false));
}

TEST_F(AnimationTest, DefinedAgainAnAnimationIsReplaced) {
    auto first = parse("<animation loopAt=\"2\"/>");
    manager().addDefinition(FixedSymbol("anim"), std::move(first));
    manager().refresh();
    auto second = parse("<animation loopAt=\"3\"><keyframe/></animation>");
    second->scope = FixedSymbol("project");
    // The name is taken already. The new definition replaces the old one completely, with its
    // scope, instead of being merged into it.
    manager().addDefinition(FixedSymbol("anim"), std::move(second));
    manager().refresh();
    // Looked up after the second refresh, since the animation made from the first definition may
    // be gone.
    Animation* anim = manager().find(FixedSymbol("anim"));
    ASSERT_NE(nullptr, anim);
    EXPECT_EQ(3, anim->loopAt);
    EXPECT_EQ(1u, anim->keyframes.size());
    EXPECT_EQ(FixedSymbol("project"), anim->definition()->scope);
    // The editor's changes stay out of the kept definition.
    anim->insertKeyframe(1, 5);
    // The animation has two keyframes now and its definition still one, so the two don't share
    // their list.
    EXPECT_EQ(1u, anim->definition()->keyframes.size());
}

TEST_F(AnimationTest, TorqueDampingFactorIsAManagerProperty) {
    manager().init();
    EXPECT_EQ(FixedSymbol("defaultAnimation"), manager().defaultName());
    EXPECT_EQ(0.1f, AnimationManager::torqueDampingFactor());
    EXPECT_EQ(FixedSymbol("TransformationAnimator"), Animation::animatorTypeName(AnimationType::Transformation));
    EXPECT_EQ(FixedSymbol("PropertyAnimator"), Animation::animatorTypeName(AnimationType::Property));
    // SetUp dropped all descriptors, so this one must have been registered since then.
    const EnumDescriptor* types = EnumDescriptor::find(ValueType::AnimationType);
    ASSERT_NE(nullptr, types);
    EXPECT_EQ(2u, types->valueOf(FixedSymbol("Sprite")));
    EXPECT_EQ(4u, types->valueOf(FixedSymbol("Any")));
}

} // namespace KestraneTest
