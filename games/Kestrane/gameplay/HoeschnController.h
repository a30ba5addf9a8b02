#pragma once
// A keep-away game between the player and the creatures that dwell in the
// housing of this node. An object that enters the node's trigger is the
// ball: while the player holds it the creatures wait a while, then the
// nearest chases it; while one of them holds it they spread on a circle
// around the housing and, when the player comes close, the holder throws
// it over to the best-placed team mate, leading the throw to where that
// mate will be.
//
// Creatures die in play (killed, caught, removed by a spawner), so every
// node of the game is held by handle: a dead creature leaves the group at
// the next update, a dead holder, chaser or receiver is forgotten, and a
// dead object ends the game until another one enters.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class HoeschnController : public TUL::Component {
    TUL_COMPONENT(HoeschnController, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 defenseRadius = 15.0f;
        TUL::f32 offenseRadius = 10.0f;
        TUL::f32 passRadius = 5.0f;
        TUL::f32 passImpulse = 30.0f;
        TUL::f32 upwardImpulseFactor = 30.0f;
        TUL::V2f weight{10.0f, 10.0f};
        TUL::f32 peaceDuration = 1.0f;
        TUL::f32 noPassDuration = 1.0f;
    };

    // How long after a creature let go (a pass) the receiver alone chases.
    static constexpr TUL::f32 receiverChaseDuration = 0.5f;

    HoeschnController() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void update(TUL::u32 phase);

    void onObjectEntered(void* node);
    void onObjectLeft(void*);
    void onObjectAttached(void* holder);
    void onObjectDetached(void* node);
    // Hands the chase to the creature (none: nobody chases).
    void setChaser(TUL::Node* creature);
    // Sends the group, but for the centre, to even angles on the circle.
    void arrangeGroup(TUL::Node* centre, TUL::f32 radius);

    // The live nodes of the game; null when there is none or it died.
    TUL::Node* player() const;
    TUL::Node* object() const;
    TUL::Node* holder() const;
    TUL::Node* chaser() const;
    TUL::Node* receiver() const;
    // The live creatures of the group, in group order.
    std::vector<TUL::Node*> group() const;
    bool chaseFlag() const { return m_chase; }
    TUL::f32 lastPassTime() const { return m_lastPassTime; }

    TUL::f32 defenseRadius = 15.0f;
    TUL::f32 offenseRadius = 10.0f;
    TUL::f32 passRadius = 5.0f;
    TUL::f32 passImpulse = 30.0f;
    TUL::f32 upwardImpulseFactor = 30.0f;
    TUL::V2f weight{10.0f, 10.0f};
    TUL::f32 peaceDuration = 1.0f;
    TUL::f32 noPassDuration = 1.0f;

private:
    void startChase() { m_chase = true; }
    void listenToObject(TUL::Node* object, bool on);
    // Drops what died since the last look.
    void forgetTheDead();
    void tryPass(TUL::Node* holder);
    TUL::Node* nearestTo(TUL::Node* object) const;
    void lookUpPlayer();

    TUL::f32 m_lastPassTime = 0.0f;
    TUL::PoolHandle m_player;
    TUL::PoolHandle m_object;
    TUL::PoolHandle m_holder;
    TUL::PoolHandle m_chaser;
    TUL::PoolHandle m_receiver;
    std::vector<TUL::PoolHandle> m_group;
    bool m_chase = false;
    TUL::PoolHandle m_chaseTimer;
    // The keys of the object's "onAttach" and "onDetach" we listen to, so
    // that they can be left also after the object died.
    std::vector<TUL::Symbol> m_objectEvents;
};

} // namespace TulvarGames
