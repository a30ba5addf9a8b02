#pragma once
// Marks a physical object that grabbers (the bird's, creatures', a tree
// branch's) can take hold of. It makes no joints itself: it names the node
// whose body the grabbers tie to (the joint node), keeps who holds it now,
// tags the object's jointed bodies "grabbed" while it is held, takes
// "useSemipermeability" off the object's tree for that time, caps the
// object's speed whenever a grabber lets go, and announces each attach and
// detach as "onAttach" and "onDetach" (payload: the grabber's node).
//
//   grabable->attach(birdNode);     // right after the grab joints exist
//   grabable->detach(birdNode);     // when the bird lets go
//   grabable->forceRelease();       // every holder lets go ("die" too)
//
// The holders are kept as node handles: a grabber may be destroyed while
// it holds. A gone holder is dropped wherever the list is walked, and the
// tags come off once nobody is left.
//
// Main thread only.
#include <vector>
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class Grabable : public TUL::Component {
    TUL_COMPONENT(Grabable, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol jointNode;
        TUL::f32 timeout = 0.0f;
        bool polygamous = true;
        bool removeSemipermeabilityOnGrabbed = true;
        TUL::f32 detachCollisionForce = 5.0f;
        TUL::f32 maxSpeedOnRelease = 200.0f;
    };

    static constexpr TUL::u64 grabbedTag = GameTag::grabbed;
    static constexpr TUL::u64 grabbedAnchorTag = GameTag::grabbedAnchor;

    Grabable() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Every current holder lets go (forced), newest first; a holder node
    // without a Grabber stays listed.
    virtual void forceRelease();

    void attach(TUL::Node* grabber);
    // Ignored for a node that does not hold the object.
    void detach(TUL::Node* grabber);

    bool isGrabbed();
    bool isGrabbedBy(const TUL::Node* grabber);
    // Whether a holder's Grabber is still pulling the object in.
    bool hasPullingGrabber();
    // The holders that live, in the order they attached.
    std::vector<TUL::Node*> liveGrabbers();
    // What the read-only property shows: a holder that lives.
    bool holdsLiveGrabber() const;

    TUL::Symbol jointNodeName() const { return m_jointNodeName; }
    void setJointNodeName(TUL::Symbol name);
    // The node whose body the grabbers hold: the resolved path while that
    // node lives, else the own node.
    TUL::Node* resolvedJointNode() const;

    TUL::f32 getTimeout() const { return timeout; }
    // Sets both the configured and the working timeout.
    void setSavedTimeout(TUL::f32 value);

    // The working timeout, what the grabbers' search uses. Another
    // component may set it together with restoreTimeoutOnAttach for a
    // one-time timeout that lasts until the next attach.
    TUL::f32 timeout = 0.0f;
    TUL::f32 savedTimeout = 0.0f;
    bool restoreTimeoutOnAttach = false;
    // Kept and saved with the object; nothing reads it.
    TUL::f32 detachCollisionForce = 5.0f;
    TUL::f32 maxSpeedOnRelease = 200.0f;
    bool polygamous = true;
    bool removeSemipermeabilityOnGrabbed = true;
    // Whether the object's topmost node carried "useSemipermeability" when
    // the first of the current holders attached.
    bool hadSemipermeability = false;
    // The holders' nodes in the order they attached.
    std::vector<TUL::PoolHandle> grabbers;

private:
    void onDie(void* payload);
    // Drops the holders that no longer exist; when that empties the list
    // the object is let go of as by the last detach, without the event.
    void dropGoneGrabbers();
    // The "grabbed" tag on the nodes of the jointed bodies (the own node
    // alone without a body).
    void tagJointedBodies(bool on);
    void limitReleaseSpeed();
    // What the last holder's leaving undoes: the tags.
    void releaseTags();

    TUL::Symbol m_jointNodeName;
    TUL::PoolHandle m_resolvedJointNode;
};

} // namespace TulvarGames
