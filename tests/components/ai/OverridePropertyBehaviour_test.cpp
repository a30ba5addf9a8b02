// The property override behaviour: writing through a component's override
// and reset partners, or writing a plain property and putting its set-up
// text back; when paths resolve and values are taken; a long value kept
// whole.
#include <gtest/gtest.h>
#include <string>
#include "../logic/PropertySetterTestSupport.h"
#include "components/ai/Brain.h"
#include "components/ai/OverridePropertyBehaviour.h"
#include "components/box2d/Box2dBody.h"
#include "core/properties/PropertyRegistrar.h"

namespace KestraneTest {

// A text property with a write-only "override" partner and no "reset" one.
class OverriddenMood : public Component {
    // The type descriptor behind s_componentType and the registration below come from the TUL
    // macros; registerProperties is defined outside the class, after the registration.
    TUL_COMPONENT(OverriddenMood, Component)
public:
    OverriddenMood() : Component(&s_componentType) {}
    Component::Def* createDef() const override { return new Component::Def(); }
    // Records each text in the order it arrives and leaves mood alone, so a test can tell a write
    // through the partner from a write to the property itself.
    void overrideMood(std::string text) { overrides.push_back(std::move(text)); }

    std::string mood;
    std::vector<std::string> overrides;
};
TUL_REGISTER_COMPONENT(OverriddenMood, UpdatePhase::None)

void OverriddenMood::registerProperties() {
    const PropertyRegistrar<OverriddenMood> live{"OverriddenMood"};
    live.field<std::string>(ValueType::String, "mood", "", &OverriddenMood::mood, std::string());
    // The partner is write-only, so nothing can be read back through it. No reset partner is
    // registered, which leaves the behaviour this one way to put a text back.
    PropertyManager::instance().registerProperty(
        new WoProperty<OverriddenMood, std::string, &OverriddenMood::overrideMood>(ValueType::String, "OverriddenMood",
                                                                                   "overrideMood", "", false));
}

namespace {

class OverridePropertyBehaviourTest : public PropertySetterFixture {
protected:
    // The brain is on the node before any behaviour is loaded. The scene is not started here:
    // tests first add their bodies, sinks and behaviours, because starting the node is what makes
    // a behaviour resolve its path and take its value.
    void SetUp() override {
        PropertySetterFixture::SetUp();
        node = make("creature");
        brain = load<Brain>(node, Brain::Def());
    }
    // The value is passed as text whatever the target's type, so "3" ends up as 3.0f in a damping.
    // In a path the component stands between the colon and the slash, and the property follows the
    // slash.
    OverridePropertyBehaviour* behaviour(const char* state, const char* path, const std::string& value) {
        OverridePropertyBehaviour::Def def;
        def.state = Symbol(state);
        def.path = Symbol(path);
        def.value = value;
        return load<OverridePropertyBehaviour>(node, def);
    }
    Box2dBody* body(f32 damping) {
        Box2dBody::Def def;
        def.bodyType = b2_dynamicBody;
        def.linearDamping = damping;
        return load<Box2dBody>(node, def);
    }
    // The text is set after loading but before startScene, so it is already there when a behaviour
    // looks at the property.
    OverriddenMood* mood(const std::string& text) {
        auto* part = load<OverriddenMood>(node, Component::Def());
        if (part)
            part->mood = text;
        return part;
    }
    // Entering "alarm" fires the overrides, and moving on to "routine", which no behaviour here
    // names, fires the restores.
    void to(const char* state) { brain->setState(Symbol(state)); }

    Node* node = nullptr;
    Brain* brain = nullptr;
};

// The body has both partners, so it keeps the old damping itself: 0.5 becomes 3 with 0.5 saved on
// entry, and the reset brings 0.5 back on leaving.
TEST_F(OverridePropertyBehaviourTest, BodyDampingGoesThroughItsPartners) {
    Box2dBody* damped = body(0.5f);
    OverridePropertyBehaviour* slow = behaviour("alarm", ":Box2dBody/linearDamping", "3");
    startScene(node);
    ASSERT_NE(slow->targetReference(), nullptr);
    ASSERT_NE(slow->resetReference(), nullptr);
    EXPECT_EQ(slow->savedValue(), "") << "nothing is taken when the body restores itself";
    to("alarm");
    EXPECT_FLOAT_EQ(damped->linearDamping(), 3.0f);
    EXPECT_FLOAT_EQ(damped->savedLinearDamping(), 0.5f);
    to("routine");
    EXPECT_FLOAT_EQ(damped->linearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(damped->savedLinearDamping(), 0.5f);
}

// Without a reset partner, leaving the state sends the saved text through the override partner
// again. Both writes therefore show up in overrides, while the property keeps "calm" throughout.
TEST_F(OverridePropertyBehaviourTest, WriteOnlyOverrideGetsTheCapturedEmptyTextBack) {
    OverriddenMood* part = mood("calm");
    behaviour("alarm", ":OverriddenMood/mood", "angry");
    startScene(node);
    to("alarm");
    to("routine");
    EXPECT_EQ(part->overrides, (std::vector<std::string>{"angry", ""}));
    EXPECT_EQ(part->mood, "calm");
}

TEST_F(OverridePropertyBehaviourTest, PlainPropertyGetsItsSetUpTextBackWhole) {
    // Longer than any fixed buffer: it must come back unchanged.
    std::string original;
    // The number in each word differs, so a text that was cut, repeated or shifted could not
    // compare equal by chance. The loop stops at the first length of 6000 or more.
    for (int i = 0; original.size() < 6000; ++i)
        original += "word" + std::to_string(i) + " ";
    PropertySink* sink = load<PropertySink>(node, Component::Def());
    sink->textv = original;
    sink->f32v = 1.5f;
    OverridePropertyBehaviour* text = behaviour("alarm", ":PropertySink/text", "short");
    OverridePropertyBehaviour* number = behaviour("alarm", ":PropertySink/f32", "9");
    startScene(node);
    // The text is already held before any state is entered: it is taken at set-up, not on entry.
    EXPECT_EQ(text->savedValue(), original);
    to("alarm");
    EXPECT_EQ(sink->textv, "short");
    EXPECT_EQ(sink->f32v, 9.0f);
    // A change made in between is overwritten on leaving.
    sink->f32v = 4.0f;
    to("routine");
    EXPECT_EQ(sink->textv, original);
    EXPECT_EQ(sink->f32v, 1.5f);
    (void)number;
}

// An override answers a change of state, not the state the brain happens to be in. A behaviour set
// up inside its state has missed the entry, yet still answers the exit.
TEST_F(OverridePropertyBehaviourTest, BrainAlreadyInTheStateChangesNothingUntilTheNextEntry) {
    Box2dBody* damped = body(0.5f);
    PropertySink* sink = load<PropertySink>(node, Component::Def());
    sink->f32v = 1.5f;
    startScene(node);
    to("alarm");
    // Set up while the brain is in its state, as a component added later is.
    OverridePropertyBehaviour* slow = behaviour("alarm", ":Box2dBody/linearDamping", "3");
    OverridePropertyBehaviour* plain = behaviour("alarm", ":PropertySink/f32", "9");
    // The node's scene has already been started, so the test takes both late behaviours through
    // stages 2 to 4 by hand.
    for (OverridePropertyBehaviour* each : {slow, plain})
        for (u32 stage = 2; stage <= 4; ++stage)
            each->onInitStage(nullptr, stage);
    EXPECT_FLOAT_EQ(damped->linearDamping(), 0.5f);
    EXPECT_EQ(sink->f32v, 1.5f);
    // Without this change the field would read 1.5 whether or not the restore ran. With it, 1.5
    // after leaving can only be the text taken at set-up.
    sink->f32v = 2.0f;
    to("routine");
    // The restore runs all the same.
    EXPECT_FLOAT_EQ(damped->linearDamping(), 0.5f);
    EXPECT_EQ(sink->f32v, 1.5f);
    to("alarm");
    EXPECT_FLOAT_EQ(damped->linearDamping(), 3.0f);
    EXPECT_EQ(sink->f32v, 9.0f);
}

// The path and the value can both change after set-up, but the saved text does not follow them.
TEST_F(OverridePropertyBehaviourTest, LaterPathAndValueWrites) {
    PropertySink* sink = load<PropertySink>(node, Component::Def());
    sink->f32v = 1.5f;
    sink->f64v = 7.0;
    OverridePropertyBehaviour* plain = behaviour("alarm", ":PropertySink/f32", "9");
    startScene(node);
    // A new path resolves at once but keeps the first text to restore.
    setText(plain, "path", ":PropertySink/f64");
    // The text came from the f32 field, which held 1.5; the 7 in the new target is not taken.
    EXPECT_EQ(plain->savedValue(), "1.5");
    to("alarm");
    EXPECT_EQ(sink->f64v, 9.0);
    EXPECT_EQ(sink->f32v, 1.5f);
    // A value written inside the state waits for the next entry.
    setText(plain, "value", "12");
    EXPECT_EQ(sink->f64v, 9.0);
    to("routine");
    // The new target gets the old target's 1.5, not its own earlier 7, since the restore writes
    // the saved text to whatever the path now names.
    EXPECT_EQ(sink->f64v, 1.5);
    to("alarm");
    EXPECT_EQ(sink->f64v, 12.0);
}

TEST_F(OverridePropertyBehaviourTest, NoStateNoCallsAndReleaseLeavesTheOverride) {
    Box2dBody* damped = body(0.5f);
    OverridePropertyBehaviour* stateless = behaviour("", ":Box2dBody/linearDamping", "3");
    OverridePropertyBehaviour* slow = behaviour("alarm", ":Box2dBody/linearDamping", "5");
    startScene(node);
    to("alarm");
    // The damping is 5 and not 3, so only the behaviour with the state "alarm" wrote on this
    // entry.
    EXPECT_FLOAT_EQ(damped->linearDamping(), 5.0f);
    to("routine");
    EXPECT_FLOAT_EQ(damped->linearDamping(), 0.5f);
    (void)stateless;
    to("alarm");
    // Removed while its override is in force, the behaviour does not reset the body, and the later
    // move to "routine" no longer reaches it. The damping stays at 5.
    node->removeComponent(slow, true);
    to("routine");
    EXPECT_FLOAT_EQ(damped->linearDamping(), 5.0f);
}

TEST_F(OverridePropertyBehaviourTest, PathWithoutSlashNamesNothingAndANodePropertyIsATarget) {
    PropertySink* sink = load<PropertySink>(node, Component::Def());
    OverridePropertyBehaviour* none = behaviour("alarm", ":PropertySink", "9");
    startScene(node);
    EXPECT_EQ(none->targetReference(), nullptr);
    EXPECT_EQ(none->resetReference(), nullptr);
    // Both changes of state must pass without a target to write to or restore; the sink's field is
    // checked to show that nothing was guessed from the component name alone.
    to("alarm");
    to("routine");
    EXPECT_EQ(sink->f32v, 0.0f);
    // A node property is a target too.
    setText(none, "path", "/active");
    // With nothing before the slash, the path names a property of the node itself. The write
    // resolves at once, although set-up ended with no target.
    EXPECT_NE(none->targetReference(), nullptr);
}

} // namespace
} // namespace KestraneTest
