// The IK target: a node of its own that poses a kinemator's chain, named
// by full path, on a world stepped through the engine; its marker, plain
// remote control of the link animators with unwrapped targets, the
// animation tool, and a chain that appears later.
#include <cmath>
#include <memory>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include "components/motion/IkArmSupport.h"
#include "components/motion/IkTarget.h"
#include "ui/tulved/GUIManager.h"
#include "componentsystem/ComponentManager.h"
#include "support/DebugDrawQueue.h"

using namespace TUL;

namespace {

constexpr f32 kTwoPi = 6.2831855f;

// Adds to the arm a separate node that carries the IK target. The two are joined only by the path
// in ikNode, so a test may create either one first. A frame of 1/60 s runs three fixed steps of
// 1/180 s.
class IkTargetTest : public KestraneTest::IkArmFixture {
protected:
    // The IK target on a root node "handle" at the position.
    IkTarget* handleAt(const V2f& position, Symbol ikNode, bool apply = true, bool record = false,
                       Node* parent = nullptr) {
        // The parent is attached before the paths are refreshed, because the node's full name
        // depends on it. The position is relative to that parent.
        handle = Node::create("handle", Symbol());
        if (parent) parent->addChild(handle->handle());
        handle->setPosition(position);
        refreshPaths(handle);
        auto* target = add<IkTarget>(handle);
        IkTarget::Def def;
        def.ikNode = ikNode;
        def.apply = apply;
        def.record = record;
        target->readDef(&def, true);
        // When arm() ran first it has already started the scene, so the scene is started again for
        // the component just added.
        startScene();
        return target;
    }
    // Besides setting the position, this invalidates the transform and marks it as changed, so
    // that the next step works from the new place.
    void moveHandle(const V2f& position) {
        handle->setPosition(position);
        handle->invalidateTransform();
        handle->markTransformChanged(true, true);
    }
    // The centre of a queued circle: halfway between its extremes.
    static V2f centre(const KestraneTest::QueuedDebugDraw& draw) {
        // The box starts inside out, so the first vertex sets both corners. Unlike a mean of the
        // vertices, the midpoint is not pulled aside by a vertex that occurs twice.
        V2f lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
        for (u32 i = 0; i < draw.vertexCount(); ++i) {
            const V2f p = draw.point(i);
            lo = V2f(std::min(lo.x, p.x), std::min(lo.y, p.y));
            hi = V2f(std::max(hi.x, p.x), std::max(hi.y, p.y));
        }
        return (lo + hi) * 0.5f;
    }
    // Needs an arm of three links that nothing has posed yet: the arm is built straight, so any
    // drive would show as a changed state or a joint angle away from 0.
    void expectUntouched(const char* why) {
        SCOPED_TRACE(why);
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(animators[i]->playbackState, NodeAnimator::Stopped) << i;
            EXPECT_NEAR(joints[i]->jointAngle(), 0.0f, 1e-4f) << i;
        }
    }

    // The node made by the last handleAt(). The node system owns it, and the fixture's TearDown
    // destroys it with all the others.
    Node* handle = nullptr;
};

TEST_F(IkTargetTest, RegistersForTheThirdFixedPhaseAndNeverSavesRecord) {
    EXPECT_EQ(IkTarget::s_componentType.parentName, Symbol());
    // Collects the phase bits of every table entry for the type, so an extra registration would
    // show up as an extra bit and fail the comparison. The results 4 and 2 are the same values the
    // tests pass to update().
    auto phases = [](u32 typeId) {
        u32 mask = 0;
        for (const auto& [phase, entry] : ComponentManager::phaseTable())
            if (entry.typeId == typeId) mask |= static_cast<u32>(phase);
        return mask;
    };
    EXPECT_EQ(phases(IkTarget::s_componentType.id), 4u);
    EXPECT_EQ(phases(InverseKinemator::s_componentType.id), 2u) << "the kinemator's own update comes first";

    // No arm exists here; the path is only stored and written. Record is set to true so that its
    // absence from the XML cannot come from a false value.
    IkTarget* target = handleAt(V2f(0.0f, 0.0f), Symbol("base.seg1"), true, true);
    std::unique_ptr<Component::Def> def(target->createDef());
    def->typeName = IkTarget::s_componentType.name;
    // Written as a level save writes a component.
    TiXmlElement node("node");
    ASSERT_TRUE(def->writeXml(&node, nullptr, false));
    const TiXmlElement* element = node.FirstChildElement("IkTarget");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Attribute("ikNode"), "base.seg1");
    EXPECT_STREQ(element->Attribute("apply"), "true");
    EXPECT_EQ(element->Attribute("record"), nullptr) << "level files never hold it";
    EXPECT_TRUE(static_cast<IkTarget::Def*>(def.get())->record) << "kept while editing";
}

TEST_F(IkTargetTest, WithoutApplyNothingIsDrawnOrDriven) {
    KestraneTest::DebugDrawScene scene;
    arm(3);
    handleAt(V2f(1.0f, 2.0f), tip->fullName(), false, false);
    for (u32 n = 0; n < 10; ++n) frame(1.0 / 60.0);
    EXPECT_TRUE(scene.queued().empty());
    expectUntouched("apply false");
    scene.nextFrame();
}

TEST_F(IkTargetTest, ApplyDrawsTheMarkerAndBendsTheChainTowardTheNodeEveryStep) {
    KestraneTest::DebugDrawScene scene;
    arm(3);
    const V2f goal(1.0f, 2.0f);
    handleAt(goal, tip->fullName());
    // Slightly more than one fixed step, so that rounding cannot leave the frame short of it. One
    // step then gives exactly one marker.
    frame(1.0 / 180.0 + 1e-6);
    // Drawn whatever the debug setting.
    ASSERT_FALSE(engine.debugStageActive());
    std::vector<KestraneTest::QueuedDebugDraw> draws = scene.queued();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].layer, 52u);
    EXPECT_NEAR(centre(draws[0]).x, goal.x, 1e-4f);
    EXPECT_NEAR(centre(draws[0]).y, goal.y, 1e-4f);
    EXPECT_NEAR(draws[0].vertexColour(0).a, 0.6f, 1e-3f);
    scene.nextFrame();
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(animators[i]->playbackState, NodeAnimator::Remote) << "plain remote control";
        EXPECT_TRUE(animators[i]->queuePlayWhileRemote) << "animations asked for meanwhile are queued";
    }
    // The goal is about 2.24 from the base, within the arm's length of 3, so it can be reached.
    // The straight arm's tip starts about 2.83 away, which makes 0.05 the bound that counts.
    const f32 start = distance(bodyTip(3), goal);
    for (u32 n = 0; n < 120; ++n) frame(1.0 / 60.0);
    EXPECT_LT(distance(bodyTip(3), goal), std::min(0.05f, start));
    // Empties the queue of the markers from the last 120 frames, so the count of 3 below belongs
    // to a single frame.
    scene.nextFrame();

    // The marker and the chain follow the node.
    const V2f moved(2.0f, -1.0f);
    moveHandle(moved);
    frame(1.0 / 60.0);
    draws = scene.queued();
    ASSERT_EQ(draws.size(), 3u) << "one marker per fixed step";
    EXPECT_NEAR(centre(draws[2]).x, moved.x, 1e-4f);
    EXPECT_NEAR(centre(draws[2]).y, moved.y, 1e-4f);
    scene.nextFrame();
    for (u32 n = 0; n < 120; ++n) frame(1.0 / 60.0);
    EXPECT_LT(distance(bodyTip(3), moved), 0.05f);
}

TEST_F(IkTargetTest, TheJointTargetsAreNotWrapped) {
    arm(3);
    // The straight arm's tip already lies at (3, 0), so each target is just the joint's present
    // angle plus a rotation of 0.
    IkTarget* target = handleAt(V2f(3.0f, 0.0f), tip->fullName());
    // A full turn on the root: the joint reads 2π, the arm lies as before
    // with its tip on the target, so no pass turns anything.
    segments[0]->setAngle(kTwoPi);
    // Called directly, without a world step, so no motor moves the arm before the targets are
    // read. Wrapped targets would both read 0 and send the joints back through a full turn.
    target->update(4);
    EXPECT_NEAR(remoteTarget(animators[0]), kTwoPi, 1e-5f);
    EXPECT_NEAR(remoteTarget(animators[1]), -kTwoPi, 1e-5f);
}

TEST_F(IkTargetTest, UnderTheAnimationToolNothingHappens) {
    KestraneTest::DebugDrawScene scene;
    arm(3);
    handleAt(V2f(1.0f, 2.0f), tip->fullName());
    // Set before the first frame runs, so the chain has not been taken yet and must still be
    // untouched afterwards.
    GUIManager::instance().setTool(TUL::GUIManager::animationToolCode);
    for (u32 n = 0; n < 10; ++n) frame(1.0 / 60.0);
    EXPECT_TRUE(scene.queued().empty());
    expectUntouched("animation tool");
    // Another tool: it poses the chain again.
    GUIManager::instance().setTool(1);
    frame(1.0 / 60.0);
    EXPECT_FALSE(scene.queued().empty());
    EXPECT_EQ(animators[0]->playbackState, NodeAnimator::Remote);
    scene.nextFrame();
}

TEST_F(IkTargetTest, IkNodeIsAFullPathNeverOneRelativeToItsNode) {
    arm(3);
    // The handle goes under the base so that "parent" leads from it to the base and on down to the
    // tip. The base is at the origin, so the handle's world position is still (1, 2).
    Node* base = segments[0]->getNode()->parent();
    const Symbol relative("parent.seg1.seg2.seg3.tip");
    IkTarget* target = handleAt(V2f(1.0f, 2.0f), relative, true, false, base);
    // Shows that the path would work if it were looked up from the handle, so an untouched arm can
    // only mean that ikNode is read as a full path.
    ASSERT_EQ(Node::findRelative(handle, relative), tip) << "a path that names the tip from the handle";
    for (u32 n = 0; n < 10; ++n) frame(1.0 / 60.0);
    expectUntouched("relative path");
    // Assigned straight to the field with no new initialisation; the next frame must pick it up.
    target->ikNode = tip->fullName();
    frame(1.0 / 60.0);
    EXPECT_EQ(animators[0]->playbackState, NodeAnimator::Remote);
}

TEST_F(IkTargetTest, AKinematorWhoseNodeAppearsLaterIsFound) {
    // Spelled out by hand because the tip does not exist yet. The check after arm() makes sure
    // that the built chain really has this name.
    const Symbol path("base.seg1.seg2.seg3.tip");
    handleAt(V2f(1.0f, 2.0f), path);
    for (u32 n = 0; n < 5; ++n) frame(1.0 / 60.0);
    // The chain's nodes without the kinemator, then the kinemator.
    arm(3, InverseKinemator::Def(), Box2dRevoluteJoint::Def(), false);
    ASSERT_EQ(tip->fullName(), path);
    frame(1.0 / 60.0);
    expectUntouched("a node without kinemator");
    auto* kin = add<InverseKinemator>(tip);
    // The kinemator joins a scene that is already running, so its stages are raised by hand, in
    // order. The chain must then hold the effector and three links.
    kin->setInitStage(2);
    kin->setInitStage(3);
    ASSERT_EQ(kin->chain().size(), 4u);
    for (u32 n = 0; n < 120; ++n) frame(1.0 / 60.0);
    EXPECT_LT(distance(bodyTip(3), V2f(1.0f, 2.0f)), 0.05f);
}

TEST_F(IkTargetTest, ItsSolveReplacesTheKinematorsOwnTargetsOfTheSameStep) {
    InverseKinemator* kin = arm(3);
    Node* own = Node::create("own", Symbol());
    // The kinemator's own goal mirrors the IK target's across the arm's line, so the sign of the
    // root's target tells which of the two solves wrote it.
    own->setPosition(V2f(1.0f, -2.0f));
    kin->setTargetNode(own);
    IkTarget* target = handleAt(V2f(1.0f, 2.0f), tip->fullName());
    // The phases of one step in their order.
    kin->update(2);
    // Read before the second update, which overwrites the same animator's target.
    const f32 kinematorsRoot = remoteTarget(animators[0]);
    target->update(4);
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(animators[i]->playbackState, NodeAnimator::RemoteLocked) << "taken already: left locked";
        // The chain runs from tip to root, so segment i is entry 3 - i: the root, 0, is entry 3.
        // The sum is compared unwrapped and holds the second solve's rotations, as both solves
        // write to the same chain.
        EXPECT_EQ(remoteTarget(animators[i]), joints[i]->jointAngle() + kin->chain()[3 - i].accumulatedRotation);
    }
    EXPECT_LT(kinematorsRoot, 0.0f) << "the kinemator's own target is below";
    EXPECT_GT(remoteTarget(animators[0]), 0.0f) << "the IK target's is above";
    // Through the engine's steps the arm goes where the IK target is.
    for (u32 n = 0; n < 120; ++n) frame(1.0 / 60.0);
    EXPECT_LT(distance(bodyTip(3), V2f(1.0f, 2.0f)), 0.05f);
}

TEST_F(IkTargetTest, AChainWithAPartGoneGetsOnlyTheMarker) {
    KestraneTest::DebugDrawScene scene;
    arm(3);
    IkTarget* target = handleAt(V2f(1.0f, 2.0f), tip->fullName());
    segments[1]->getNode()->removeComponent(animators[1], true);
    // The removal is carried out here, so the update below already meets a chain with a link that
    // has no animator.
    Node::processPendingChanges();
    target->update(4);
    EXPECT_EQ(scene.queued().size(), 1u);
    // Only the first animator is checked: animators[1] still points to the removed component, so
    // expectUntouched() cannot be used here.
    EXPECT_EQ(animators[0]->playbackState, NodeAnimator::Stopped);
    scene.nextFrame();
}

} // namespace
