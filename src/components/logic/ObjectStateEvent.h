#pragma once
// Turns the life of its node into events of that node, sent with this
// component as the sender: "ownerLoaded" at stage 2 (heard only by
// listeners connected by then), "levelStarts" at stage 4, and "unloadLevel"
// each time the global "unloadLevel" is sent, which it joins at stage 4.
#include "componentsystem/Component.h"

namespace TUL {

class ObjectStateEvent : public Component {
    TUL_COMPONENT(ObjectStateEvent, Component)
public:
    struct Def : Component::Def {};

    ObjectStateEvent() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void onUnloadLevel(void* payload);

private:
    void sendOwn(const char* event);
};

} // namespace TUL
