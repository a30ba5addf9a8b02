// Orienting a body along its velocity on a real world stepped by the
// engine's fixed step: the target angle read back from the torque the body
// took, the facing with its hysteresis, the squeeze of "limitAngle", a
// torque that is not a number, and the flip settings' two values.
#include <cmath>
#include <string>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/creatures/OrientToVelocity.h"
#include "core/EventManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

using namespace TUL;
using TulvarGames::OrientToVelocity;

namespace {

constexpr f32 orientTestPi = 3.1415927f;
constexpr f32 orientTestDegree = 0.017453292f;

class OrientToVelocityTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    struct Oriented {
        Box2dBody* body = nullptr;
        OrientToVelocity* orient = nullptr;
    };
    Oriented oriented(OrientToVelocity::Def def = OrientToVelocity::Def()) {
        Oriented o;
        o.body = makeBody("creature", V2f(0.0f, 0.0f));
        o.body->setAllowSleep(false);
        o.body->setSavedAngularDamping(0.0f);
        o.body->setSavedLinearDamping(0.0f);
        o.orient = attach<OrientToVelocity>(o.body->getNode(), def);
        return o;
    }
    // One step from rest at angle 0 moving at v: the angle error the
    // torque drove, read back from the spin it gave. The torque is the
    // error times the rotation speed times the body's inertia about its
    // origin; it spins the body about its centre of mass.
    f32 drivenError(const Oriented& o, V2f v) {
        o.body->b2body()->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
        o.body->b2body()->SetAngularVelocity(0.0f);
        o.body->b2body()->SetLinearVelocity(b2Vec2(v.x, v.y));
        oneStep();
        return o.body->b2body()->GetAngularVelocity() / perStep(o);
    }
    // Exactly one fixed step as the engine runs it: phases 1 to 8, the
    // world's step, phase 16.
    static void oneStep() {
        for (u32 phase = UpdatePhase::FixedStart; phase <= UpdatePhase::FixedLogic; phase <<= 1)
            ComponentManager::update(static_cast<i32>(phase));
        Box2dManager::step(1.0f / 180.0f);
        ComponentManager::update(static_cast<i32>(UpdatePhase::FixedPostPhysics));
    }
    static f32 perStep(const Oriented& o) {
        const b2Body* b2 = o.body->b2body();
        const b2Vec2 c = b2->GetLocalCenter();
        const f32 aboutCentre = b2->GetInertia() - b2->GetMass() * (c.x * c.x + c.y * c.y);
        return o.orient->rotationSpeed / 180.0f * b2->GetInertia() / aboutCentre;
    }
};

TEST_F(OrientToVelocityTest, WithTheDefaultsTheBodyTurnsTowardsItsCourse) {
    Oriented o = oriented();
    struct Case {
        V2f velocity;
        f32 target;
    } cases[] = {{V2f(0.0f, 3.0f), orientTestPi / 2.0f}, {V2f(0.0f, -3.0f), -orientTestPi / 2.0f},
                 {V2f(-3.0f, 0.0f), orientTestPi}, {V2f(2.0f, 2.0f), orientTestPi / 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity.x << ", " << c.velocity.y);
        EXPECT_NEAR(drivenError(o, c.velocity), c.target, 1e-3f);
        EXPECT_EQ(o.body->getNode()->scale().x, 1.0f);
        EXPECT_FALSE(o.orient->isFlipped());
    }
    // Spinning already, the spin damps the torque.
    o.body->b2body()->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    o.body->b2body()->SetAngularVelocity(2.0f);
    o.body->b2body()->SetLinearVelocity(b2Vec2(0.0f, 3.0f));
    oneStep();
    EXPECT_NEAR((o.body->b2body()->GetAngularVelocity() - 2.0f) / perStep(o), orientTestPi / 2.0f - 0.1f * 2.0f, 1e-3f);
}

TEST_F(OrientToVelocityTest, AutoFlipFollowsTheHorizontalSpeedWithAHysteresis) {
    OrientToVelocity::Def def;
    def.autoFlip = true;
    def.flipThreshold = 2.0f;
    Oriented o = oriented(def);
    struct Case {
        f32 vx;
        bool flipped;
        f32 target;
    } cases[] = {{-1.0f, false, orientTestPi}, {-2.5f, true, 0.0f}, {1.0f, true, orientTestPi}, {2.0f, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vx);
        EXPECT_NEAR(std::fabs(drivenError(o, V2f(c.vx, 0.0f))), c.target, 1e-3f);
        EXPECT_EQ(o.orient->isFlipped(), c.flipped);
        EXPECT_EQ(o.body->getNode()->scale().x, c.flipped ? -1.0f : 1.0f) << "exactly one";
    }
    // With threshold 0, standing still faces right again.
    o.orient->setSavedFlipThreshold(0.0f);
    drivenError(o, V2f(-1.0f, 0.0f));
    ASSERT_TRUE(o.orient->isFlipped());
    drivenError(o, V2f(0.0f, 0.0f));
    EXPECT_FALSE(o.orient->isFlipped()) << "an x velocity of exactly 0";
    drivenError(o, V2f(0.0f, 0.0f));
    EXPECT_FALSE(o.orient->isFlipped());
    // At rest without autoFlip the target is the zero direction, or its
    // opposite when flipped.
    drivenError(o, V2f(-1.0f, 0.0f));
    o.orient->setAutoFlip(false);
    EXPECT_NEAR(std::fabs(drivenError(o, V2f(0.0f, 0.0f))), orientTestPi, 1e-3f);
    EXPECT_TRUE(o.orient->isFlipped());
    o.body->getNode()->setScale(V2f(0.5f, 1.0f));
    drivenError(o, V2f(0.0f, 0.0f));
    EXPECT_EQ(o.body->getNode()->scale().x, -1.0f);
}

TEST_F(OrientToVelocityTest, LimitAngleSqueezesTowardsTheHorizontal) {
    OrientToVelocity::Def def;
    def.limitAngle = true;
    Oriented o = oriented(def);
    struct Case {
        f32 course;
        f32 target;
    } cases[] = {{80.0f, 40.0f}, {100.0f, 140.0f}, {-170.0f, -175.0f}, {90.0f, 90.0f}, {-60.0f, -30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.course);
        const f32 a = c.course * orientTestDegree;
        EXPECT_NEAR(o.orient->targetAngle(V2f(std::cos(a), std::sin(a)), 1.0f), c.target * orientTestDegree, 1e-3f);
    }
    EXPECT_NEAR(drivenError(o, V2f(std::cos(80.0f * orientTestDegree), std::sin(80.0f * orientTestDegree))),
                40.0f * orientTestDegree, 1e-3f);
}

TEST_F(OrientToVelocityTest, ATorqueThatIsNoNumberIsRefusedWhileTheFacingApplies) {
    OrientToVelocity::Def def;
    def.zeroVector = V2f(2.0f, 0.0f);
    def.autoFlip = true;
    Oriented o = oriented(def);
    testing::internal::CaptureStderr();
    const f32 spin = drivenError(o, V2f(-3.0f, 0.0f));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("instable torque"), std::string::npos);
    EXPECT_EQ(spin, 0.0f);
    EXPECT_TRUE(o.orient->isFlipped());
    EXPECT_EQ(o.body->getNode()->scale().x, -1.0f);
}

// A level's rotation speed or zero vector that is no number is refused
// where the component reads it, one line each naming node, component and
// property; the creature turns with the defaults, and its body is given no
// torque it has to refuse.
TEST_F(OrientToVelocityTest, ValuesThatAreNoNumberAreRefusedAsTheyAreReadAndTheBodyTurns) {
    OrientToVelocity::Def def;
    def.rotationSpeed = std::nanf("");
    def.zeroVector = V2f(INFINITY, 0.0f);
    testing::internal::CaptureStderr();
    Oriented o = oriented(def);
    const f32 error = drivenError(o, V2f(0.0f, 3.0f));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("OrientToVelocity on node 'creature': rotationSpeed nan is not a finite number; it takes 500"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("OrientToVelocity on node 'creature': zeroVector inf 0 is not a finite number; it takes 1 0"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("FATAL"), std::string::npos) << err;
    EXPECT_EQ(o.orient->rotationSpeed, 500.0f);
    EXPECT_EQ(o.orient->zeroVector, V2f(1.0f, 0.0f));
    EXPECT_NEAR(error, 90.0f * orientTestDegree, 1e-3f);
}

TEST_F(OrientToVelocityTest, BelowTheSpeedThresholdNothingChanges) {
    OrientToVelocity::Def def;
    def.speedThreshold = 1.0f;
    def.autoFlip = true;
    Oriented o = oriented(def);
    o.body->getNode()->setScale(V2f(0.5f, 1.0f));
    EXPECT_EQ(drivenError(o, V2f(-0.5f, 0.5f)), 0.0f);
    EXPECT_FALSE(o.orient->isFlipped());
    EXPECT_EQ(o.body->getNode()->scale().x, 0.5f);
}

TEST_F(OrientToVelocityTest, TheFlipSettingsAreSavedAndLiveAndSavingRestoresThem) {
    Oriented o = oriented();
    PropertyManager& pm = PropertyManager::instance();
    pm.findProperty("OrientToVelocity", "flipThreshold")->setValue(static_cast<void*>(o.orient), 3.0f);
    pm.findProperty("OrientToVelocity", "autoFlip")->setValue(static_cast<void*>(o.orient), true);
    const PropertyBase* flipped = pm.findProperty("OrientToVelocity", "isFlipped");
    ASSERT_NE(flipped, nullptr);
    EXPECT_TRUE(flipped->readOnly);
    EXPECT_FALSE(flipped->serialisable);
    ASSERT_NE(pm.findProperty("OrientToVelocity::Def", "rotationIntertia"), nullptr) << "spelt as stored";
    for (const char* saved : {"userDataSaved", "transcendingNodeSaved"}) {
        SCOPED_TRACE(saved);
        o.orient->setFlipThreshold(9.0f);
        o.orient->setAutoFlip(false);
        Event* event = EventManager::instance().findEvent(FixedSymbol(saved));
        ASSERT_NE(event, nullptr);
        event->send(nullptr);
        EXPECT_FLOAT_EQ(o.orient->flipThreshold(), 3.0f);
        EXPECT_TRUE(o.orient->autoFlip());
    }
    OrientToVelocity::Def def;
    o.orient->writeDef(&def);
    EXPECT_FLOAT_EQ(def.flipThreshold, 3.0f);
    EXPECT_TRUE(def.autoFlip);
}

} // namespace
