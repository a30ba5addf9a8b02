#pragma once
// Removes its node from the level when its body is hit hard enough: the
// first solid contact whose first normal impulse, divided by the other
// body's mass, reaches collisionStrength queues the node for the frame's
// node pass (only a node without parent goes). A body of no mass (static
// ground) counts as infinitely strong whenever it pushes at all. With
// stunOnDestruction the other body's node, when it has a Health, is told
// "stunByEnvironment" with the contact's world normal.
//
//   <Box2dBody usePostSolveEvent="1"/>
//   <DestroyedByCollision collisionStrength="800" stunOnDestruction="1"/>
//
// The body's post-solve events must be on; without them the component logs
// once at start and never reacts.
#include "componentsystem/Component.h"

namespace TUL {
struct ContactInfo;
} // namespace TUL

namespace TulvarGames {

class DestroyedByCollision : public TUL::Component {
    TUL_COMPONENT(DestroyedByCollision, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 collisionStrength = 1500.0f;
        bool stunOnDestruction = false;
    };

    DestroyedByCollision() : TUL::Component(&s_componentType) {}

    // Stage 2 connects the handler.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void onPostSolve(const TUL::ContactInfo& contact);

    TUL::f32 collisionStrength = 1500.0f;
    bool stunOnDestruction = false;
};

} // namespace TulvarGames
