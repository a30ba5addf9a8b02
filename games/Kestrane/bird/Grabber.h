#pragma once
// Lets a bird (the player's or a creature) seize a grabbable object with
// physics joints, reel it in, carry it and let it go again.
//
// While the bird's state machine is in a grab state ("enterGrab" ...
// "exitGrab") the grabber searches its node's trigger "grabberTrigger" for
// the nearest node with a Grabable, ties it to the bird with the grab
// joints (ropes, one per foot as a rule), shortens them to grabJointLength
// at pullSpeed and then holds. Optional safety lines (rope joints
// "safetyLine0", "safetyLine1" ... on the bird's node) keep the limbs on
// both sides from being pulled apart. It lets go when the pilot stops
// grabbing ("grabStopped"), when the bird is hurt or dies (with
// releaseOnStunned), on request, or when another grabber takes a
// non-polygamous object. A creature held for more than 0.2 s is stunned
// when it is let go.
//
// Grab states: 0 searching, 1 pulling, 2 holding, 3 released and idle. A
// pull or a hold outlives the grab state of the animation, so the bird
// keeps what it carries until the pilot stops grabbing.
//
// Everything it holds on to across frames (the object, the trigger, the
// joints, the prioritizer) is kept by handle and checked at each use. An
// object destroyed while held counts as let go at the next use: state 3
// and one "targetReleased".
//
// Main thread only: the fixed-step phase 4 and the event handlers.
#include <vector>
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Box2dJoint;
class Box2dRopeJoint;
class Node;
class Prioritizer;
class Trigger;
} // namespace TUL

namespace TulvarGames {

class Grabable;

class Grabber : public TUL::Component {
    TUL_COMPONENT(Grabber, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 expansionTime = 1.0f;
        TUL::f32 pullSpeed = 10.0f;
        TUL::f32 grabJointLength = 0.05f;
        bool releaseOnStunned = true;
        bool safetyLineToParent = false;
        std::vector<TUL::Symbol> grabJointNodes;
        TUL::f32 grabNodeOffset = 0.1f;
        TUL::Symbol target;
    };

    enum State : TUL::u32 { Searching = 0, Pulling = 1, Holding = 2, LetGo = 3 };

    static constexpr TUL::u64 creatureTag = GameTag::creature;
    static constexpr TUL::u64 mammalTag = GameTag::mammal;
    static constexpr TUL::u64 shardTag = GameTag::shard;
    static constexpr TUL::u64 hasShardTag = GameTag::hasShard;
    static constexpr TUL::u64 grabbedAnchorTag = GameTag::grabbedAnchor;

    Grabber() : TUL::Component(&s_componentType) {}

    // Stage 0 clears the state; stage 2 binds body, own Grabable and
    // prioritizer; stage 3 connects the handlers, binds the trigger and
    // builds the list of grab joints.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 4: searches in state 0, pulls in state 1.
    void update(TUL::u32 phase);

    bool isGrabbing() const { return state == Pulling || state == Holding; }
    bool hasTarget() const { return isGrabbing(); }
    // Grabbing and the held node carries the tag "shard".
    bool isHoldingShard() const;
    bool hasShard() const { return isHoldingShard(); }
    // The held (or last held) node carries the tag "shard", whatever the
    // state: the shard carrier asks after the release.
    bool targetIsShard() const;
    // An object is set and its node has no DiveOnGrabbed.
    bool canDragTarget() const;
    bool hasNodesInReach() const;
    bool isInReach(const TUL::Node* node) const;

    // The node held (the object's joint node) while grabbing and while it
    // lives; null otherwise.
    TUL::Node* grabbedNode() const;
    // The Grabable held now or last, while it lives.
    Grabable* heldGrabable() const;

    // Grabs the object at the point (world space, or the object's joint
    // node's local space): a non-polygamous object that another grabber
    // still pulls is refused, one merely held is taken over. Ignored while
    // the hold lock is set.
    void grab(Grabable* target, TUL::V2f point, bool pointIsWorld = false);
    // The same with the two grab values of a level transfer, which carry
    // the grab point's coordinates (local space) bit for bit.
    void grab(Grabable* target, TUL::i32 value0, TUL::i32 value1);
    // Only while pulling or holding and not locked: joints and lines go,
    // the Grabable forgets the bird, "targetReleased" goes out; unless
    // forced, a creature held long enough is stunned.
    void letGo(bool forced);
    void releaseUnforced() { letGo(false); }
    // Holds the node without joints or a Grabable (null: idle again): a
    // hold that scripted code decides by itself.
    void hold(TUL::Node* node);

    // The target path: the full path of the target node while one is set,
    // else the stored name.
    TUL::Symbol target() const;
    void setTarget(TUL::Symbol path);
    void setTargetNode(TUL::Node* node);
    TUL::Node* targetNode() const;

    std::vector<TUL::Symbol> grabJointNodes() const { return m_grabJointNodes; }
    // Stores the names; once set up, the grab joints are built anew from
    // them (never added to the old ones).
    void setGrabJointNodes(std::vector<TUL::Symbol> names);
    // The grab joints that still live, in order.
    std::vector<TUL::Box2dJoint*> grabJoints() const;

    // (Re)builds the safety lines to the held object.
    void attachSafetyLines();
    // The object's side moved (a flip, a joint of its chain gone): drops
    // the watch and builds the lines again while grabbing.
    void onSafetyLineAnchorChanged(void* payload);
    // The safety line i of the bird's node, or null.
    TUL::Box2dRopeJoint* safetyLine(TUL::u32 index) const;

    State state = LetGo;
    // While set, grabbing and letting go are ignored (a level transfer
    // carries the object over).
    bool holdLock = false;
    TUL::V2f grabPoint{0.0f, 0.0f};
    TUL::i32 grabValues[2] = {0, 0};

    TUL::f32 expansionTime = 1.0f;
    TUL::f32 pullSpeed = 10.0f;
    TUL::f32 grabJointLength = 0.05f;
    bool releaseOnStunned = true;
    bool safetyLineToParent = false;
    TUL::f32 grabNodeOffset = 0.1f;

    // The search reach and its full size (the trigger's radius), game units.
    TUL::f32 reach = 0.0f;
    // A search step has run since the grab state was entered.
    bool m_searchedInGrab = false;
    TUL::f32 maxReach = 0.0f;
    // Engine times: the end of the last hold, the start of the last grab.
    TUL::f32 releaseTime = 0.0f;
    TUL::f32 grabTime = 0.0f;

private:
    struct Candidate {
        TUL::f32 distance;
        Grabable* grabable;
        TUL::V2f point;
    };

    TUL::Box2dBody* body() const;
    TUL::Trigger* grabberTrigger() const;
    Grabable* ownGrabable() const;
    TUL::Prioritizer* prioritizer() const;
    void rebuildGrabJoints();
    // A held object that died counts as let go.
    void dropVanishedObject();
    void search();
    void pull();
    // Distance and nearest point (game units) of the body to the trigger.
    bool distanceTo(TUL::Box2dBody* candidate, TUL::f32& distance, TUL::V2f& point) const;
    TUL::u32 safetyLineCount() const;
    void destroyJointsAndLines();
    void watchObjectChain(TUL::Box2dBody* rootBody, TUL::Node* objectNode);

    void onEnterGrab(void* payload);
    void onExitGrab(void* payload);
    void onGrabStopped(void* payload);
    void onHurt(void* payload);

    std::vector<TUL::Symbol> m_grabJointNodes;
    std::vector<TUL::PoolHandle> m_grabJoints;
    // Set once stage 3 built the list: from then on a new list of names
    // rebuilds it.
    bool m_grabJointsBuilt = false;
    TUL::Symbol m_targetName;
    TUL::PoolHandle m_targetNode;
    TUL::PoolHandle m_grabable;
    TUL::PoolHandle m_heldNode;
    TUL::PoolHandle m_ownGrabable;
    TUL::PoolHandle m_grabberTrigger;
    TUL::PoolHandle m_prioritizer;
    TUL::PoolHandle m_body;
    std::vector<Candidate> m_candidates;
};

} // namespace TulvarGames
