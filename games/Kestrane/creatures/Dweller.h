#pragma once
// A flying creature's home.
//
// A Housing populates itself when it is set up: the plain spawners of its
// node spawn their creatures, and every creature's Dweller and alarm are
// pointed at the housing. A Dweller knows its housing by the housing
// node's full name and sends the creature home, through its FlyToPosition,
// whenever its creature brain enters "routine" (or "accomplished", if
// asked) and when a stun ends in such a state.
//
// The housing and the brain are kept by handle: a housing node destroyed
// while its dwellers live (a nest burnt) counts as no housing.
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class CreatureBrain;
class Housing;

class Dweller : public TUL::Component {
    TUL_COMPONENT(Dweller, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol housingName;
        bool goHomeOnAccomplished = true;
    };

    Dweller() : TUL::Component(&s_componentType) {}

    // Stage 2 joins "enterRoutine" and "exitStunned" and binds the brain;
    // stage 3 binds the housing again and sends the creature home.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol getHousingName() const { return housingName; }
    // Binds the exact Housing of the node of that full name, or none.
    void setHousingName(TUL::Symbol name);
    bool getGoHomeOnAccomplished() const { return goHomeOnAccomplished; }
    // Joins or leaves "enterAccomplished" at once, also before set-up.
    void setGoHomeOnAccomplished(bool on);

    // The bound housing's node while it lives, else null.
    TUL::Node* housingNode() const;
    Housing* housing() const;
    CreatureBrain* brain() const;
    // Flies home when the brain is in "routine" (or "accomplished", with
    // the flag); the payload of the events that call it is ignored.
    void goHome();

    TUL::Symbol housingName;
    bool goHomeOnAccomplished = true;

private:
    TUL::PoolHandle m_housing;
    TUL::PoolHandle m_brain;
    bool m_reportedNoBrain = false;
};

class Housing : public TUL::Component {
    TUL_COMPONENT(Housing, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Housing() : TUL::Component(&s_componentType) {}

    // Stage 2: the node's plain spawners spawn, and their creatures are
    // told where they live.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

private:
    void populate();
};

} // namespace TulvarGames
