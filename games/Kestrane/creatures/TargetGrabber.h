#pragma once
// stand-in: a creature's wish to grab one named target. It keeps the
// target's path and Grabable, and while it chases it listens to the
// target's grabs and is active; stopping clears all of that and lets go
// through the node's pilot. The pursuit itself comes later.
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class Grabable;

class TargetGrabber : public TUL::Component {
    TUL_COMPONENT(TargetGrabber, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    TargetGrabber() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Stores the path and binds the Grabable of the node it names (none
    // when there is no such node or it has no Grabable).
    void setTargetNodeName(TUL::Symbol path);
    // With a bound target and not chasing yet: listens to the target's
    // "onAttach" and "onDetach" and activates the component.
    void startChasing();
    // While chasing: stops listening, forgets the target, stops grabbing
    // (unless the node's Grabber holds the target already) and
    // deactivates the component.
    void stopChasing();

    TUL::Symbol targetNodeName() const { return m_targetName; }
    // The bound Grabable while it lives.
    Grabable* target() const;
    bool isChasing() const { return m_chasing; }

private:
    void onTargetGrabbed(void*) {}
    void unlisten();

    TUL::Symbol m_targetName;
    TUL::PoolHandle m_target;
    TUL::PoolHandle m_listenedNode;
    bool m_chasing = false;
};

} // namespace TulvarGames
