/*
 * Drives the property actions by hand and checks what reaches the live components. SetProperty and
 * SetPropertyDef take the new value as text and are run with step and undone with revert;
 * SetPropertyAction and PropertyLerp take typed values and report through isValid whether their
 * target was found. Property descriptions come from the shared PropertyManager, and override marks
 * live in the shared TemplateManager, so a test that adds a template instance there takes it out
 * again.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "components/rendering/CameraTracker.h"
#include "core/TemplateManager.h"
#include "core/actions/ActionNodeSupport.h"
#include "core/actions/PropertyActions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/FMod/Sound.h"

using namespace KestraneTest;
using namespace TUL;
using namespace TUL::Actions;

namespace {

using PropertyActionTest = ActionNodeFixture;

// Null when the property is not registered, which is why the first test asserts on it before
// building an edit.
PropertyBase* trackerSafeFrame() {
    return PropertyManager::instance().findProperty("CameraTracker", "forceSafeFrame");
}

// A plain record with a sound kind, standing in for a sound event's
// settings.
struct SoundSettings {
    // Starts at the same value as the registered default, so a later music can only come from the
    // action.
    Sound::Type kind = Sound::sfx;
};

} // namespace

TEST_F(PropertyActionTest, SetPropertySwapsItsTextsAtEachRevert) {
    auto* tracker = add<CameraTracker>(make("bird"));
    ASSERT_NE(nullptr, trackerSafeFrame());
    // The edit gets only the new text; the former value is taken from the tracker and kept as
    // text, so the check on oldText also depends on the number format ("-1.0", not "-1").
    SetProperty edit(trackerSafeFrame(), tracker, "0.5");
    edit.step(0.0f);
    EXPECT_FLOAT_EQ(0.5f, tracker->forceSafeFrame);
    EXPECT_EQ("-1.0", edit.oldText);
    // Revert writes oldText and exchanges the two texts: old "-1.0" and new "0.5" become old "0.5"
    // and new "-1.0". That makes the next revert a redo.
    edit.revert();
    EXPECT_FLOAT_EQ(-1.0f, tracker->forceSafeFrame);
    EXPECT_EQ("-1.0", edit.newText);
    EXPECT_EQ("0.5", edit.oldText);
    edit.revert();
    EXPECT_FLOAT_EQ(0.5f, tracker->forceSafeFrame) << "a second revert applies the edit again";

    destroy(tracker);
    // Built with the pointer of a component already destroyed, so the action itself has to notice
    // that its target is gone. The expected 0.5 is what the second revert left.
    SetProperty late(trackerSafeFrame(), tracker, "0.9");
    late.step(0.0f);
    EXPECT_FLOAT_EQ(0.5f, tracker->forceSafeFrame) << "a component that has gone is not written";
}

TEST_F(PropertyActionTest, SetPropertyDefKeepsTheOverrideMarksRight) {
    // One edit serves two objects: live reaches the size through the renderer, def reaches the
    // field in the definition record.
    PropertyBase* live = PropertyManager::instance().findProperty("Spatial2d", "size");
    PropertyBase* def = PropertyManager::instance().findProperty("Spatial2d::Def", "size");
    ASSERT_NE(nullptr, live);
    ASSERT_NE(nullptr, def);
    TemplateManager& templates = TemplateManager::instance();
    // Both starting marks are needed. From false, undo must clear the mark the edit set; from
    // true, it must leave it, so a revert that simply cleared the mark would fail the second
    // round.
    for (bool overriddenBefore : {false, true}) {
        SpriteRenderer* renderer = sprite(make("banner"));
        // Live and defined size agree before the edit, as after a load.
        renderer->setSize(V2f(0.0f, 0.0f));
        Spatial2d::Def definition;
        // Made from a template: the record keeps the overridden properties.
        templates.addInstance(renderer, new TemplateInstanceRecord());
        // Marks are kept under the definition's property, so def and not live is the key here and
        // in the isOverridden checks.
        templates.setOverridden(renderer, def, overriddenBefore);
        SetPropertyDef edit(live, renderer, def, &definition, "4 2");
        edit.step(0.0f);
        EXPECT_EQ(V2f(4.0f, 2.0f), renderer->size());
        EXPECT_EQ(V2f(4.0f, 2.0f), definition.size);
        EXPECT_TRUE(templates.isOverridden(renderer, def));
        edit.revert();
        EXPECT_EQ(V2f(0.0f, 0.0f), renderer->size());
        EXPECT_EQ(V2f(0.0f, 0.0f), definition.size);
        EXPECT_EQ(overriddenBefore, templates.isOverridden(renderer, def))
            << "undo leaves the mark as it was before the edit";
        // The manager is shared and outlives the round, while definition ends with it.
        templates.removeInstance(renderer);
    }
}

TEST_F(PropertyActionTest, SetPropertyDefNeverWritesTheNodeNameIntoTheDefinition) {
    // The node's name properties, made here as the node module would.
    using SetName = void (Node::*)(Symbol);
    // A template argument must be one exact function, so the cast selects the setName that takes a
    // Symbol. The test owns both properties; they are declared before the edit that holds their
    // raw pointers and so outlive it.
    auto liveName = std::make_unique<RwProperty<Node, Symbol, &Node::name, static_cast<SetName>(&Node::setName)>>(
        ValueType::ObjectName, "Node", "name", "", true, Symbol());
    auto defName = std::make_unique<Property<Node::Def, Symbol>>(ValueType::ObjectName, "Node::Def", "name", "", true,
                                                                 &Node::Def::name, Symbol());
    Node* node = make("gate");
    // A definition of its own (the node's setName keeps the node's own
    // definition in step by itself).
    Node::Def definition;
    definition.name = Symbol("gate");
    TemplateManager::instance().addInstance(node, new TemplateInstanceRecord());
    // Same form of call as for the size, yet only the live node takes "portal": the definition
    // stays "gate" and no override mark is set.
    SetPropertyDef rename(liveName.get(), node, defName.get(), &definition, "portal");
    rename.step(0.0f);
    EXPECT_EQ(Symbol("portal"), node->name());
    EXPECT_EQ(Symbol("gate"), definition.name);
    EXPECT_FALSE(TemplateManager::instance().isOverridden(node, defName.get()));
    TemplateManager::instance().removeInstance(node);
}

TEST_F(PropertyActionTest, PropertyLerpTweensAndReverses) {
    Node* node = make("bird");
    auto* tracker = add<CameraTracker>(node);
    // Duration 2, from 0 to 10, so each step of 1 covers half the way: 5, then 10.
    PropertyLerp<f32> lerp(node, "CameraTracker", "forceSafeFrame", 2.0f, 0.0f, 10.0f);
    ASSERT_TRUE(lerp.isValid());
    lerp.step(1.0f);
    EXPECT_FLOAT_EQ(5.0f, tracker->forceSafeFrame);
    lerp.step(1.0f);
    EXPECT_FLOAT_EQ(10.0f, tracker->forceSafeFrame);
    // Reverse exchanges the ends and reset rewinds the time. A step of 0.5 is then a quarter of
    // the duration: 10 - 0.25 * 10 = 7.5.
    lerp.reverse();
    lerp.reset();
    lerp.step(0.5f);
    EXPECT_FLOAT_EQ(7.5f, tracker->forceSafeFrame) << "reversed: from 10 back to 0";

    tracker->setForceSafeFrame(2.0f);
    // With no start value given, the lerp takes the current 2. Halfway to 4 is 3; had it read the
    // 100 at its first step, the result would be 52.
    PropertyLerp<f32> fromNow(node, "CameraTracker", "forceSafeFrame", 1.0f, 4.0f);
    tracker->setForceSafeFrame(100.0f);
    fromNow.step(0.5f);
    EXPECT_FLOAT_EQ(3.0f, tracker->forceSafeFrame) << "the start value was read at construction";

    SpriteRenderer* renderer = sprite(node);
    renderer->setSize(V2f(2.0f, 2.0f));
    // Class and property can also come as one dotted path. Each part of the vector moves by
    // itself: halfway from (2, 2) to (4, 6) is (3, 4).
    PropertyLerp<V2f> grow(renderer, FixedSymbol("Spatial2d.size"), 1.0f, V2f(4.0f, 6.0f));
    ASSERT_TRUE(grow.isValid());
    grow.step(0.5f);
    EXPECT_EQ(V2f(3.0f, 4.0f), renderer->size());
}

TEST_F(PropertyActionTest, ActionsThatFindNothingAreInvalidAndChangeNothing) {
    Node* node = make("bare");
    auto* tracker = add<CameraTracker>(node);
    struct Case {
        const char* what;
        bool valid;
    };
    SetPropertyAction<f32> missingClass(node, "SpriteRenderer", "forceSafeFrame", 3.0f);
    SetPropertyAction<f32> unknownClass(node, "NoSuchClass", "forceSafeFrame", 3.0f);
    SetPropertyAction<f32> missingProperty(tracker, "noSuchProperty", 3.0f);
    // The property exists but holds an f32; a differing value type makes the action invalid
    // instead of being converted.
    SetPropertyAction<V2f> wrongType(tracker, "forceSafeFrame", V2f(1.0f, 1.0f));
    PropertyLerp<f32> badPath(static_cast<Component*>(tracker), FixedSymbol("CameraTracker.nothing"), 1.0f, 5.0f);
    const Case cases[] = {{"missing class", missingClass.isValid()},
                          {"unknown class", unknownClass.isValid()},
                          {"missing property", missingProperty.isValid()},
                          {"wrong type", wrongType.isValid()},
                          {"bad path", badPath.isValid()}};
    for (const Case& c : cases) EXPECT_FALSE(c.valid) << c.what;
    // An invalid action may still be stepped. The tracker keeping its initial -1 shows that none
    // of these wrote to it.
    missingClass.step(0.0f);
    missingProperty.step(0.0f);
    wrongType.step(0.0f);
    badPath.step(1.0f);
    EXPECT_FLOAT_EQ(-1.0f, tracker->forceSafeFrame);

    // The counterpart: the same tracker and property with a matching type do take the value, so
    // the refusals above come from the lookup.
    SetPropertyAction<f32> set(tracker, "forceSafeFrame", 3.0f);
    ASSERT_TRUE(set.isValid());
    set.step(0.0f);
    EXPECT_FLOAT_EQ(3.0f, tracker->forceSafeFrame);
}

TEST_F(PropertyActionTest, SetPropertyActionCarriesASoundKind) {
    auto* registered = PropertyManager::instance().registerProperty(new Property<SoundSettings, Sound::Type>(
        ValueType::SoundType, "ActionTestSoundSettings", "kind", "", true, &SoundSettings::kind, Sound::sfx));
    ASSERT_NE(nullptr, registered);
    SoundSettings settings;
    // The record is neither a node nor a component and goes in as an untyped pointer. Only the
    // class name in the path says how to read it, so it must be the one registered for
    // SoundSettings.
    SetPropertyAction<Sound::Type> toMusic(static_cast<void*>(&settings), FixedSymbol("ActionTestSoundSettings.kind"),
                                           Sound::music);
    ASSERT_TRUE(toMusic.isValid());
    toMusic.step(0.0f);
    EXPECT_EQ(Sound::music, settings.kind);
}
