#pragma once
// A checkpoint: a node that can burn and that becomes activated the first
// time it catches fire. Every spawn point of the program is listed in one
// class-wide list, in the order the points were set up, with one current
// entry: the point most recently activated. The level's start point (the
// first point that finds no current one, and every point marked
// `isStartPoint`) is lit as soon as the level has bound its components.
//
//   <Burnable/><SpawnPoint isStartPoint="1"/>
//
// Releasing any spawn point empties the whole list: a level's points go
// together at unload, and the next level starts without a current one.
#include <list>
#include "componentsystem/Component.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class SpawnPoint : public TUL::Component {
    TUL_COMPONENT(SpawnPoint, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool isStartPoint = false;
    };

    SpawnPoint() : TUL::Component(&s_componentType) {}

    // Runs without the base component's step: an inactive node does not
    // switch a checkpoint off at stage 3, and the start-point rule runs
    // whatever the node's state.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 /*phase*/) {}

    bool isActivated() const { return m_isActivated; }

    // The node of the current spawn point; null without one.
    static TUL::Node* currentSpawnNode();
    // Makes the last entry holding the point current (nothing when none does).
    static void setCurrent(SpawnPoint* point);
    // Step the current entry and return its node, wrapping at either end;
    // null for an empty list.
    static TUL::Node* nextSpawnNode();
    static TUL::Node* previousSpawnNode();
    // The listed points in order (an entry per listing).
    static const std::list<SpawnPoint*>& listed() { return points(); }

    bool isStartPoint = false;

private:
    static std::list<SpawnPoint*>& points();
    static std::list<SpawnPoint*>::iterator& current();
    void onIgnition(void* igniter);
    void ignite();

    bool m_isActivated = false;
};

} // namespace TulvarGames
