#pragma once
// The game's closing camera sequence, run whenever the component's event
// fires (or "trigger" is called). After 3 s the camera "camera1" eases its
// zoom to 0.65 and then, over 35 s, to 120, while it glides to a point 30
// units above the component's node and then onto the node; meanwhile the
// player "thePlayer" is dropped from camera tracking, fades out and is
// deactivated, and the HUD "modeHUD" fades out and is deactivated.
//
//   <EndSequenceController event="level.finale.reached" realtime="true"/>
//
// The tree is built at stage 3 from what exists then: the first glide's
// target is the node's position at that moment, the later moves read the
// node when each of them starts. Actions on a camera, player or HUD that
// does not exist are left out (the player's fade keeps its place in time).
// The event is connected by activation only, as the base does it for an
// activated component; set-up does not connect it.
#include "components/logic/EventAction.h"

namespace TulvarGames {

class EndSequenceController : public TUL::EventAction {
    TUL_COMPONENT(EndSequenceController, TUL::EventAction)
public:
    struct Def : TUL::EventAction::Def {};

    EndSequenceController() : TUL::EventAction(&s_componentType) {}

    // Stage 3 builds the tree in place of the base's subscription; the
    // other stages are the base's.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

private:
    // Builds the sequence and stores it as the base's tree. A tree of an
    // earlier stage 3 that no run holds is deleted; one that runs is
    // stopped and left to the action manager, which deletes it.
    void buildTree();
};

} // namespace TulvarGames
