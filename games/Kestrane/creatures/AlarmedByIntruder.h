#pragma once
// What a simple creature is alarmed by: it watches one trigger volume and
// picks one of the nodes inside as its target by a list of component type
// names in falling priority, tells its node when the target changes
// ("intruderTargetChanged", with the new target or null) and keeps the
// node's creature brain in "alarm" while it has a target, in "routine"
// while it has none.
//
//   <Trigger name="alarmTrigger"/>
//   <CreatureBrain/>
//   <AlarmedByIntruder triggerNode="alarmTrigger" priorityList="PlayableCharacter Grabable"/>
//
// "triggerNode" is the full path of a node whose trigger is used, or else
// the instance name of a trigger on the own node. A node replaces the
// current choice only when it matches a strictly higher-ranked type; among
// equals the trigger's order wins; with a list, a node that matches no
// entry is never taken, and with an empty list the first acceptable node
// is. Selections run on the trigger's enters and leaves and when a node
// inside turns invincible or vincible, dies or comes back; none runs at
// set-up.
//
// The trigger and the target are kept by handle: a target that has gone
// reads as none, and the next selection announces the change.
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
class Trigger;
} // namespace TUL

namespace TulvarGames {

class AlarmedByIntruder : public TUL::Component {
    TUL_COMPONENT(AlarmedByIntruder, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol triggerNode;
        std::vector<TUL::FixedSymbol> priorityList;
        bool ignoreInvincible = true;
        bool ignoreDead = true;
    };

    AlarmedByIntruder() : TUL::Component(&s_componentType) {}

    // Stage 3 binds the trigger again, connects its enter and leave events
    // and adds routine -> alarm and alarm -> routine to the node's brain.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol triggerNodeName() const { return m_triggerNode; }
    // Binds the trigger the name finds (a node path first, else a trigger
    // of that instance name on the own node); connects nothing.
    void setTriggerNodeName(TUL::Symbol name);
    // The bound trigger while it lives, or null.
    TUL::Trigger* boundTrigger() const;

    // The target node while it lives, or null.
    TUL::Node* selectedTarget() const;
    bool hasIntruder() const { return selectedTarget() != nullptr; }
    // The target's name; empty without one.
    TUL::Symbol selectedTargetName() const;

    // Chooses the target anew; "intruderTargetChanged" only on a change
    // (a target that has gone counts as one). Without a bound trigger the
    // choice is none.
    void selectTarget();
    // One of the bound trigger's nodes that is neither the own node nor
    // invincible, drawn at random; null when there is none.
    TUL::Node* randomIntruder() const;

    std::vector<TUL::FixedSymbol> priorityList;
    bool ignoreInvincible = true;
    bool ignoreDead = true;

private:
    // The trigger's enter and leave (a null node: one that died inside).
    void onTriggerEnter(void* node);
    void onTriggerLeave(void* node);
    // "invincible" or "enterDead" of a node inside: the target is chosen
    // again when it was the target.
    void onTargetEvent(void* sender);
    // "vincible" or "exitDead": chosen again in any case.
    void onIntruderEvent(void* sender);
    void watchIntruder(TUL::Node* node, bool watch);
    void connectToBrain();

    TUL::Symbol m_triggerNode;
    TUL::PoolHandle m_boundTrigger;
    TUL::PoolHandle m_target;
    bool m_reportedNoBrain = false;
};

} // namespace TulvarGames
