#pragma once
// Lets a node of its own pose an inverse-kinematics chain: while "apply" is
// set, every fixed step it solves the chain of the kinemator on the node
// named by "ikNode" (a full path) toward its own node's position and hands
// the joint angles to the links' animators. Moving this node (by hand in
// the editor, by an animation, by other components) therefore poses the
// chain. It runs after the kinemator's own update in the same step, so its
// joint targets replace those the kinemator wrote.
//
// The kinemator is looked up by path at every update: a chain whose node
// appears later is found then, and one that is gone is simply not driven.
// The chain is not driven while the editor's animation tool is current.
//
// "record" belongs to the animation editor and is never saved: while the
// animation tool is current, in edit mode, with a track of this target's
// own node selected in the panel, every update writes where the node
// stands (in its parent's space) into that track's keyframe at the cursor,
// inserting one there when there is none. So dragging the target keys a
// reach.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class InverseKinemator;

class IkTarget : public Component {
    TUL_COMPONENT(IkTarget, Component)
public:
    struct Def : Component::Def {
        Symbol ikNode;
        bool apply = false;
        bool record = false;
    };

    IkTarget() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);

    // Solves the kinemator's chain toward this node's world position plus
    // the offset and puts each link's animator under plain remote control
    // (requests for animations meanwhile are queued) with the joint target
    // jointAngle + accumulated rotation, not wrapped. The marker is drawn at
    // every application, whatever the debug setting.
    void applyToChain(InverseKinemator* kinemator, const V2f& offset);

    // The recording step above; nothing outside its conditions.
    void recordPosition();

    bool record = false;
    bool apply = false;
    Symbol ikNode;
};

} // namespace TUL
