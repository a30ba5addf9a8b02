#pragma once
// STAND-IN for the grabbable objects until the environment's grabbing
// lands: the grabbers that hold the object, which the game-wide queries
// read. Joints, timeouts and the other grab rules come with the real one.
#include <vector>
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class Grabable : public TUL::Component {
    TUL_COMPONENT(Grabable, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Grabable() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Whether that grabber's node holds the object.
    bool isGrabbedBy(const TUL::Node* grabber) const;
    void addGrabber(const TUL::Node* grabber);
    void removeGrabber(const TUL::Node* grabber);
    // Whether a holder that lives holds it.
    bool isGrabbed() const;

    // The holders' node handles: a holder may die first.
    std::vector<TUL::PoolHandle> holders;
};

} // namespace TulvarGames
