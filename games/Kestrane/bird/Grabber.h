#pragma once
// STAND-IN for the bird's grabber until the bird's dash and grabber land:
// the grab state, the held object and its grab point, the hold lock, and
// the grab and the letting go as the grabbable objects see them (attach
// and detach). The search, the grab joints, the pull and the events come
// with the real one.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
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

    enum State : TUL::u32 { Searching = 0, Pulling = 1, Holding = 2, LetGo = 3 };

    Grabber() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool isGrabbing() const { return state == Pulling || state == Holding; }
    // The held node while it lives; null otherwise.
    TUL::Node* grabbedNode() const;
    // Whether it holds a node that lives.
    bool hasTarget() const { return grabbedNode() != nullptr; }
    // The Grabable held now or last, while it lives.
    Grabable* heldGrabable() const;
    // Holds the node (null: lets go), without telling a grabbable.
    void hold(TUL::Node* node);
    // Grabs the object at the grab point (the grabbed node's local space):
    // a non-polygamous object that others hold is taken over unless one of
    // them still pulls it in; the grabbable learns its new holder. The
    // grab starts pulling.
    void grab(Grabable* target, TUL::V2f point);
    // The same with the two grab values of a level transfer, which carry
    // the grab point's coordinates bit for bit.
    void grab(Grabable* target, TUL::i32 value0, TUL::i32 value1);
    // Only while pulling or holding and not locked: the grabbable is told
    // (detach) and the grabber is idle.
    void letGo(bool forced);

    State state = LetGo;
    // While set, grabbing, releasing and letting go are ignored.
    bool holdLock = false;
    TUL::V2f grabPoint{0.0f, 0.0f};
    // Handles: the held node and its grabbable may die first.
    TUL::PoolHandle target;
    TUL::PoolHandle grabable;
    TUL::i32 grabValues[2] = {0, 0};
};

} // namespace TulvarGames
