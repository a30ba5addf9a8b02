#pragma once
// A node's burning state: the one record of whether an object is on fire.
// Fire sources ignite it, it puts itself out after its burning time (never,
// for a time at or below 1e-6 s), and extinguishers, water and torches put
// it out. Every change goes out on its own node:
//   "onIgnition"   (payload: the igniter) when a fire starts; its listeners
//                  still read isBurning false,
//   "onReignition" (payload: the igniter) when a burning fire is fed, which
//                  restarts the full burning time,
//   "onExtinction" (payload: the Burnable) after isBurning turned false.
// An inactive Burnable can't be lit but can be put out. Others reach it
// through the property "Burnable" / "isBurning".
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class Burnable : public TUL::Component {
    TUL_COMPONENT(Burnable, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 burningDuration = 5.0f;
        bool extinguishOutOfFire = false;
        // Never saved; a Def taken from a live component carries the state.
        bool isBurning = false;
    };

    // Burning times at or below this never end by themselves.
    static constexpr TUL::f32 endlessDuration = 1e-6f;

    Burnable() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Lights the node or feeds its fire; the igniter is only the payload.
    void ignite(void* igniter);
    void extinguish();
    bool isBurning() const { return m_isBurning; }
    // true ignites with the Burnable as igniter, false puts the fire out.
    void setBurning(bool burning);

    TUL::PoolHandle extinctionTask() const { return m_extinctionTask; }

    TUL::f32 burningDuration = 5.0f;
    bool extinguishOutOfFire = false;

private:
    // The event keys of the own node, looked up on first need: a Def that
    // lights the component before it is bound still reaches the listeners.
    void bindEvents();

    bool m_isBurning = false;
    TUL::PoolHandle m_extinctionTask;
    TUL::Symbol m_ignitionKey;
    TUL::Symbol m_extinctionKey;
    TUL::Symbol m_reignitionKey;
};

} // namespace TulvarGames
