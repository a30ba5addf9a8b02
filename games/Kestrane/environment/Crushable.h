#pragma once
// A solid object that a ram smashes. At the start of the level it pins
// every grabbable object whose body's first fixture overlaps its own first
// fixture (their bodies turn static); the first contact with a body whose
// node carries a Ram, when hard enough, takes its own body out of the
// simulation in the next fixed step and frees the pinned objects: dynamic
// again, each thrown by the impulse (v, v), v = impact x impactMultiplyer,
// signed by the way the ram ran. Only the first ram contact counts.
//
//   <Box2dBody bodyType="static" usePostSolveEvent="1"/>
//   <Crushable minImpact="10" impactMultiplyer="5"/>
//
// Pinned objects are held by handle: one that is gone, or has lost its
// body, by the time of the crush is skipped. Without a body with a fixture
// the component logs once and stays inert.
#include <vector>
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
struct ContactInfo;
} // namespace TUL

namespace TulvarGames {

class Crushable : public TUL::Component {
    TUL_COMPONENT(Crushable, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 minImpact = 10.0f;
        TUL::f32 impactMultiplyer = 5.0f;
    };

    Crushable() : TUL::Component(&s_componentType) {}

    // Stage 2 listens to post-solve contacts, stage 3 binds the body,
    // stage 4 pins and goes inactive.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void onPostSolve(const TUL::ContactInfo& contact);
    // Phase 8 while active: the crush itself.
    void update(TUL::u32 phase);
    void crush();

    TUL::Box2dBody* ownBody() const;
    // The pinned nodes that still live, in the order they were pinned.
    std::vector<TUL::Node*> pinnedNodes() const;
    TUL::f32 impact() const { return m_impact; }
    bool listening() const { return m_listening; }

    TUL::f32 minImpact = 10.0f;
    TUL::f32 impactMultiplyer = 5.0f;

private:
    void pin();
    void stopListening();

    TUL::PoolHandle m_ownBody;
    std::vector<TUL::PoolHandle> m_pinnedNodes;
    TUL::f32 m_impact = 0.0f;
    bool m_listening = false;
};

} // namespace TulvarGames
