#pragma once
// The engine's approach and flee behaviours with a node that the level
// designer gives in place of the intruder the creature perceived: a node
// named by its full name, the spawner that spawned the creature, or the
// current player once the players are loaded. The base's steering, events
// and state handling stay as they are; only the node to act on changes.
//
//   <ApproachGivenIntruderBehaviour state="alarm" setSpawnerAsTarget="true"/>
//   <FleeGivenIntruderBehaviour state="panic" intruder="level.wolf"/>
//
// The given node is held by handle: one that has gone (a spawner or a
// player destroyed while the creature lives) counts as no intruder. A name
// is looked up when it is set after set-up, or at stage 3; a named node
// made later is found only when the name is set again.
#include "components/ai/ApproachIntruderBehaviour.h"
#include "components/ai/FleeIntruderBehaviour.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

// What both behaviours keep of their given node.
struct GivenNode {
    TUL::Symbol name;
    TUL::PoolHandle node;

    TUL::Node* get() const;
    // Stores the name; from stage 3 on it is looked up at once.
    void setName(TUL::Symbol path, TUL::u32 initStage);
    // The spawner (the sender of "spawned") and its short name.
    void takeSpawner(void* sender);
    // The current player and its name; without one the name stays.
    void takePlayer();
    // Stage 0 forgets the node and listens to "spawned"; stage 3 looks the
    // name up, or with the player flag listens to "playersLoaded" instead.
    template <class T> void onInitStage(T* owner, TUL::u32 stage, bool fromPlayer);
};

class ApproachGivenIntruderBehaviour : public TUL::ApproachIntruderBehaviour {
    TUL_COMPONENT(ApproachGivenIntruderBehaviour, TUL::ApproachIntruderBehaviour)
public:
    struct Def : TUL::ApproachIntruderBehaviour::Def {
        bool setSpawnerAsTarget = false;
        bool setPlayerAsIntruder = false;
        TUL::Symbol target;
    };

    ApproachGivenIntruderBehaviour() : TUL::ApproachIntruderBehaviour(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // The given node while it lives.
    TUL::Node* intruder() override { return m_given.get(); }

    TUL::Symbol targetName() const { return m_given.name; }
    void setTargetName(TUL::Symbol path) { m_given.setName(path, m_initStage); }
    void onSpawned(void* spawner) {
        if (setSpawnerAsTarget) m_given.takeSpawner(spawner);
    }
    void onPlayersLoaded(void* /*level*/) {
        if (setPlayerAsIntruder) m_given.takePlayer();
    }

    bool setSpawnerAsTarget = false;
    bool setPlayerAsIntruder = false;

private:
    GivenNode m_given;
};

class FleeGivenIntruderBehaviour : public TUL::FleeIntruderBehaviour {
    TUL_COMPONENT(FleeGivenIntruderBehaviour, TUL::FleeIntruderBehaviour)
public:
    struct Def : TUL::FleeIntruderBehaviour::Def {
        TUL::Symbol intruder;
        bool setSpawnerAsIntruder = false;
        bool setPlayerAsIntruder = false;
    };

    FleeGivenIntruderBehaviour() : TUL::FleeIntruderBehaviour(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // The given node while it lives.
    TUL::Node* intruder() override { return m_given.get(); }

    TUL::Symbol intruderName() const { return m_given.name; }
    void setIntruderName(TUL::Symbol path) { m_given.setName(path, m_initStage); }
    void onSpawned(void* spawner) {
        if (setSpawnerAsIntruder) m_given.takeSpawner(spawner);
    }
    void onPlayersLoaded(void* /*level*/) {
        if (setPlayerAsIntruder) m_given.takePlayer();
    }

    bool setSpawnerAsIntruder = false;
    bool setPlayerAsIntruder = false;

private:
    GivenNode m_given;
};

} // namespace TulvarGames
