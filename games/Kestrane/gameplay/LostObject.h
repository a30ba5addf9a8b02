#pragma once
// Reuniting what is lost with who looks for it.
//
// LostObject sits on the lost thing's node and answers one question: does
// the node count as lost now? Up to four conditions, each switched off by
// default: not held by a grabber, slow enough, asleep, in one of the listed
// brain states.
//
// Seeker sits on the looker's node, next to a Trigger with stay events.
// The first time a node staying in the trigger is lost, it is found for
// good: its unique-object key goes into `foundObjects` (saved with the
// Seeker, so a later load skips it), both nodes are entered as excluded in
// each other's node filter of the name `excludeFromNodefilter`, and
// "reunited" goes out on the Seeker's node, then on the found node.
//
//   <LostObject minSpeed="0.5" mustNotBeGrabbed="1"/>          (the rabbit)
//   <Trigger name="seek" sendStayEvent="1"/><NodeFilter name="seek"/>
//   <Seeker trigger="seek" excludeFromNodefilter="seek"/>        (its mother)
//
// A key is "<originalLevel>*<originalPath>*<templateName>"; it is built
// and parsed as whole strings, whatever their length.
#include <set>
#include <string>
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class LostObject : public TUL::Component {
    TUL_COMPONENT(LostObject, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool sleepNeeded = false;
        std::vector<TUL::Symbol> statesNeeded;
        TUL::f32 minSpeed = -1.0f;
        bool mustNotBeGrabbed = false;
    };

    LostObject() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Every condition that is switched on holds.
    bool isLost();

    bool sleepNeeded = false;
    std::vector<TUL::Symbol> statesNeeded;
    // Negative: no speed condition.
    TUL::f32 minSpeed = -1.0f;
    bool mustNotBeGrabbed = false;
};

class Seeker : public TUL::Component {
    TUL_COMPONENT(Seeker, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol trigger;
        std::vector<TUL::Symbol> foundObjects;
        TUL::Symbol excludeFromNodefilter;
    };

    Seeker() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol trigger() const { return m_trigger; }
    // Stores the name; from stage 3 on also watches that trigger's stays
    // (earlier triggers keep being watched).
    void setTrigger(TUL::Symbol name);
    // The handler of the trigger's stay event.
    void onTriggerStay(TUL::Node* node);

    // "<level>*<path>*<template>" of a unique object.
    static std::string foundKey(TUL::Symbol level, TUL::Symbol path, TUL::Symbol templateName);
    // Splits a key at its first two '*'; false without both.
    static bool parseFoundKey(const std::string& key, std::string& level, std::string& path);

    // Whether the node counts as found in this run.
    bool hasFound(const TUL::Node* node) const;

    std::vector<TUL::Symbol> foundObjects;
    TUL::Symbol excludeFromNodefilter;

private:
    // Enters `name` as excluded in the node's filter of the configured name.
    void excludeInFilter(TUL::Node* node, TUL::Symbol name);

    TUL::Symbol m_trigger;
    // The nodes found in this run (and those restored from foundObjects),
    // by handle: a node that dies and a new one in its slot stay apart.
    std::set<TUL::PoolHandle> m_foundNodes;
    bool m_reportedNoTrigger = false;
};

} // namespace TulvarGames
