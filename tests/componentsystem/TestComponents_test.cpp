// The test program's own component classes (no tests here).
#include "componentsystem/TestComponents.h"

#include <gtest/gtest.h>

#include "componentsystem/StartupCallbacks.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {

// The list is built on the first call and shared by reference, so tests clear and read the very
// vector that the update methods below append to.
std::vector<std::pair<u32, u16>>& updateTrace() {
    static std::vector<std::pair<u32, u16>> trace;
    return trace;
}

std::function<void()>& updateHook() {
    static std::function<void()> hook;
    return hook;
}

namespace {
std::string g_registrationOutput;
u32 g_typesBefore = 0;
} // namespace

// Runs the init list only while callbacks are pending. A second call skips that block and so keeps
// the output and type count of the first run, but it still goes through ComponentManager::init. If
// another test ran the list earlier, the output stays empty and the count stays 0.
void registerTestTypes() {
    if (pendingInitCallbacks() > 0) {
        g_typesBefore = ComponentManager::typeCount();
        testing::internal::CaptureStdout();
        runInitCallbacks();
        g_registrationOutput = testing::internal::GetCapturedStdout();
    }
    ComponentManager::init();
}

const std::string& registrationOutput() { return g_registrationOutput; }
u32 typesBeforeRegistration() { return g_typesBefore; }

TUL_REGISTER_COMPONENT(TestAlpha, UpdatePhase::FixedLogic | UpdatePhase::DebugDraw)
TUL_REGISTER_COMPONENT(TestBeta, UpdatePhase::None)
TUL_REGISTER_ABSTRACT_COMPONENT(TestShape)
TUL_REGISTER_COMPONENT(TestCircle, UpdatePhase::FrameLogic)
TUL_REGISTER_COMPONENT(TestSpread, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(TestSprite, UpdatePhase::None)

void TestAlpha::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    // The values go in twice, under "TestAlpha::Def" and under "TestAlpha", and the registered
    // defaults repeat the member initializers in the header: 1.0f for speed in all four places. A
    // changed default has to be changed in each of them.
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, "TestAlpha::Def", "speed", "", true, &Def::speed, 1.0f));
    pm.registerProperty(
        new Property<Def, i32>(ValueType::I32, "TestAlpha::Def", "secret", "sync=false", true, &Def::secret, 0));
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, "TestAlpha::Def", "offset", "", true, &Def::offset,
                                               V2f(0.0f, 0.0f)));
    pm.registerProperty(
        new Property<Def, i32>(ValueType::I32, "TestAlpha::Def", "defOnly", "", true, &Def::defOnly, 0));
    pm.registerProperty(new Property<TestAlpha, f32>(ValueType::F32, "TestAlpha", "speed", "", true,
                                                     &TestAlpha::speed, 1.0f));
    pm.registerProperty(new Property<TestAlpha, i32>(ValueType::I32, "TestAlpha", "secret", "sync=false", true,
                                                     &TestAlpha::secret, 0));
    pm.registerProperty(new Property<TestAlpha, V2f>(ValueType::Vec2f, "TestAlpha", "offset", "", true,
                                                     &TestAlpha::offset, V2f(0.0f, 0.0f)));
}

// The cast is unchecked, so def must really be a TestAlpha::Def or a type derived from it. A null
// def leaves the component as it is and skips the reinit stage too.
void TestAlpha::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // Passes false upward whatever reinit says: the stage 1 call belongs at the end, after this
    // class's own fields are copied.
    Component::readDef(def, false);
    const Def* own = static_cast<const Def*>(def);
    speed = own->speed;
    secret = own->secret;
    offset = own->offset;
    if (reinit)
        onInitStage(nullptr, 1);
}

void TestAlpha::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    Def* own = static_cast<Def*>(def);
    own->speed = speed;
    own->secret = secret;
    own->offset = offset;
}

Component::Def* TestAlpha::createDef() const {
    auto* def = new Def();
    // writeDef is virtual. A subclass with a larger Def must override createDef as well, or its
    // writeDef would write its extra fields past the end of this smaller object.
    writeDef(def);
    return def;
}

const Component::Def* TestAlpha::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Stage 0 resets the count and stage 1 adds one: stages 0 and 1 followed by a readDef with reinit
// true leave reinitCount at 2.
void TestAlpha::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0)
        reinitCount = 0;
    else if (stage == 1)
        ++reinitCount;
}

void TestAlpha::update(u32 phase) {
    updateTrace().emplace_back(phase, handle().index());
    // A copy: the hook may reset itself while it runs.
    if (const std::function<void()> hook = updateHook())
        hook();
}

void TestBeta::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, "TestBeta::Def", "weight", "", true, &Def::weight, 2.0f));
    pm.registerProperty(
        new Property<TestBeta, f32>(ValueType::F32, "TestBeta", "weight", "", true, &TestBeta::weight, 2.0f));
}

void TestBeta::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // With false here, TestAlpha does not run stage 1 while weight still holds the old value. A
    // reinit therefore raises reinitCount once, not once per class.
    TestAlpha::readDef(def, false);
    weight = static_cast<const Def*>(def)->weight;
    if (reinit)
        onInitStage(nullptr, 1);
}

void TestBeta::writeDef(Component::Def* def) const {
    if (!def)
        return;
    TestAlpha::writeDef(def);
    static_cast<Def*>(def)->weight = weight;
}

Component::Def* TestBeta::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TestBeta::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void TestShape::registerProperties() {}
void TestCircle::registerProperties() {}
void TestCircle::update(u32 phase) { updateTrace().emplace_back(phase, handle().index()); }
void TestSpread::registerProperties() {}
void TestSpread::update(u32 phase) { updateTrace().emplace_back(phase, handle().index()); }
void TestSprite::registerProperties() {}

} // namespace KestraneTest
