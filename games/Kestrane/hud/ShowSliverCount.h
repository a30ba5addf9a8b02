#pragma once
// Shows, every frame, how many slivers the sliver container on the root of
// its tree holds and how many it can hold ("3/10") in the label of its
// node. A container that can't be found leaves the label as it was and is
// reported once.
#include "components/logic/EventPropertyBase.h"
#include "components/ui/ShowValue.h"

namespace TUL {

class ShowSliverCount : public ShowValue {
    TUL_COMPONENT(ShowSliverCount, ShowValue)
public:
    struct Def : ShowValue::Def {};

    ShowSliverCount() : ShowValue(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Stage 3: the container's count and capacity.
    void bindReferences();
    void update(u32 phase);

private:
    HeldPropertyReference m_storedReference;
    HeldPropertyReference m_capacityReference;
    bool m_reportedMissing = false;
};

} // namespace TUL
