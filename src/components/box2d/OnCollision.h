#pragma once
// The simple impact event: it looks at the post-solve contacts of its
// node's body one at a time, measures a hit by the normal impulse of the
// contact's first point (per unit of the body's mass when massIndependent
// is set, which makes it a change of velocity), and holds back hits below
// the threshold, within minInterval seconds of game time of the last one
// taken, or with nodes not in its list. A hit taken is announced after the
// step (phase 16) by the node event `event`, the component as payload:
// listeners read lastImpactStrength and the other values of the hit.
//
//   <OnCollision threshold="1.5" nodes="boulder" event="crushed"/>
//
// The game time does not advance between the fixed steps of one frame, so
// with minInterval not negative a frame announces at most one hit.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class Box2dFixture;
struct ContactInfo;

class OnCollision : public Component {
    TUL_COMPONENT(OnCollision, Component)
public:
    struct Def : Component::Def {
        f32 minInterval = 0.5f;
        f32 threshold = 0.2f;
        bool massIndependent = true;
        Symbol event = FixedSymbol("collision");
        FixedSymbolArray category;
        SymbolArray nodes;
    };

    OnCollision() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Inside the world's step: measures and records; sends nothing.
    virtual void onPostSolve(const ContactInfo& info);
    // Called right before the event of a recorded hit is sent.
    virtual void onImpact() {}
    // Phase 16: announces the recorded hit.
    virtual void update(u32 phase);

    // The category mask is kept and reported; no rule reads it.
    FixedSymbolArray category() const;
    void setCategory(const FixedSymbolArray& names);
    u16 categoryMask() const { return m_categoryMask; }
    const SymbolArray& nodes() const { return m_nodes; }
    void setNodes(const SymbolArray& names) { m_nodes = names; }

    // The last hit taken.
    f32 lastImpactStrength() const { return m_lastImpactStrength; }
    f32 lastImpactTime() const { return m_lastImpactTime; }
    V2f lastImpactPoint() const { return m_lastImpactPoint; }
    // Its bodies and fixtures while they live, else null.
    Box2dBody* lastOtherBody() const;
    Box2dFixture* lastOtherFixture() const;
    Box2dFixture* lastOwnFixture() const;
    bool pending() const { return m_pending; }
    Box2dBody* body() const;

    f32 minInterval = 0.5f;
    f32 threshold = 0.2f;
    bool massIndependent = true;
    Symbol event = FixedSymbol("collision");

private:
    void subscribe(bool on);

    PoolHandle m_body;
    u16 m_categoryMask = 0;
    SymbolArray m_nodes;
    f32 m_lastImpactStrength = 0.0f;
    f32 m_lastImpactTime = 0.0f;
    V2f m_lastImpactPoint{0.0f, 0.0f};
    PoolHandle m_lastOtherBody;
    PoolHandle m_lastOtherFixture;
    PoolHandle m_lastOwnFixture;
    bool m_pending = false;
};

} // namespace TUL
