#pragma once
// A thunderstorm region: makes `amount` bolts (root nodes of the scene) from
// the node template `templateName` and asks them in turn, at random
// intervals between idleDuration.x and idleDuration.y seconds, to strike
// inside the world bounds of its node (children included), at an angle
// between minAngle and maxAngle degrees. A bolt still busy lets its turn
// pass. The area draws nothing and does no damage itself.
//
//   <LightningArea templateName="Bolt" amount="4" minAngle="-10" maxAngle="10" idleDuration="0.5 2"/>
//
// The bolts are kept by handle. A running level may set `amount`: 0 keeps
// the bolts and stops the strikes; any other value makes the bolts anew.
// Released while the level runs, the area takes its bolts with it; the
// unload of a scene removes them itself.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class LightningArea : public TUL::Component {
    TUL_COMPONENT(LightningArea, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::u32 amount = 10;
        TUL::Symbol templateName;
        TUL::f32 minAngle = -20.0f;
        TUL::f32 maxAngle = 20.0f;
        TUL::V2f idleDuration{1.0f, 3.0f};
    };

    LightningArea() : TUL::Component(&s_componentType) {}

    // Stage 0 forgets everything of an earlier use; stage 3 finds the
    // template, makes the bolts and schedules the first attempt.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::u32 amount() const { return m_amount; }
    void setAmount(TUL::u32 n);
    // The work of the area's task: one bolt's turn, and the next attempt.
    void strikeNext();

    const std::vector<TUL::PoolHandle>& bolts() const { return m_bolts; }
    std::size_t nextBolt() const { return m_nextBolt; }
    TUL::PoolHandle strikeTask() const { return m_strikeTask; }

    TUL::Symbol templateName;
    TUL::f32 minAngle = -20.0f;
    TUL::f32 maxAngle = 20.0f;
    TUL::V2f idleDuration{1.0f, 3.0f};

private:
    void schedule();
    void destroyBolts();

    TUL::u32 m_amount = 10;
    // The template found at the last scene set-up, by name: templates may be
    // replaced or cleared while the component lives, and a later reading of
    // a Def makes its bolts from what the name gives then.
    TUL::Symbol m_boltTemplate;
    std::vector<TUL::PoolHandle> m_bolts;
    std::size_t m_nextBolt = 0;
    TUL::PoolHandle m_strikeTask;
};

} // namespace TulvarGames
