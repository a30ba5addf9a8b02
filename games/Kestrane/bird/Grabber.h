#pragma once
// STAND-IN for the bird's grabber until the bird's dash and grabber land:
// whether it is grabbing and the node it holds, which the game-wide queries
// read. The search, the rope joints and the events come with the real one.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class Grabable;

class Grabber : public TUL::Component {
    TUL_COMPONENT(Grabber, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Grabber() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool isGrabbing() const { return grabbing; }
    // The held node while it lives; null otherwise.
    TUL::Node* grabbedNode() const;
    // Whether it holds a node that lives.
    bool hasTarget() const { return grabbedNode() != nullptr; }
    // Holds the node (null: lets go).
    void hold(TUL::Node* node);
    // Grabs the object with the two grab values (a carried object arrives
    // held): the object's node is held and the grabbable knows its holder.
    void grab(Grabable* target, TUL::i32 value0, TUL::i32 value1);

    bool grabbing = false;
    // A handle: the held node may die first.
    TUL::PoolHandle target;
    TUL::i32 grabValues[2] = {0, 0};
};

} // namespace TulvarGames
