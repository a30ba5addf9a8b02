#pragma once
// Steers the posture keeping of every physics animator in its node's
// subtree: keepPosture switches it on or off for all of them (off also
// ends their remote control), updatePostureTarget makes each take its
// joint's present angle as target, and "rip" of the node (payload: the
// torn-off node) weakens the motors of the revolute joints animated in
// that subtree to ripTorqueInfluence of their torque, so a torn-off limb
// goes slack.
//
//   <PostureKeeper ripTorqueInfluence="0.1"/>
#include "componentsystem/Component.h"

namespace TUL {

class Node;

class PostureKeeper : public Component {
    TUL_COMPONENT(PostureKeeper, Component)
public:
    struct Def : Component::Def {
        f32 ripTorqueInfluence = 0.1f;
    };

    PostureKeeper() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void setKeepPosture(bool keep);
    void updatePostureTarget();
    // The "rip" handler.
    void onRip(Node* ripped);

    f32 ripTorqueInfluence = 0.1f;
};

} // namespace TUL
