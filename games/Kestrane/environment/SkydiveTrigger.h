#pragma once
// Starts and ends the bird's sky dive. On a node with a Trigger of default
// event names: an entry area sets "BirdFoldMovement"/"isAboveClouds" of
// every node that enters, then sends "enterSkyDrop" on that node's root;
// an exit area clears the flag of every node that leaves, then sends
// "exitSkyDrop". The payload of both events is this component.
//
//   <Box2dFixture pathNode="clouds" sensor="true"/><Trigger/>
//   <SkydiveTrigger isEnterArea="1"/>
//
// Which crossing is heard is fixed when the scene starts; turning
// isEnterArea over afterwards only changes whether the event is sent.
#include "componentsystem/Component.h"

namespace TUL {
class Node;
} // namespace TUL

namespace TulvarGames {

class SkydiveTrigger : public TUL::Component {
    TUL_COMPONENT(SkydiveTrigger, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool isEnterArea = true;
    };

    SkydiveTrigger() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void onAreaEntered(TUL::Node* node);
    void onAreaLeft(TUL::Node* node);

    bool isEnterArea = true;
};

} // namespace TulvarGames
