#pragma once
// Takes over the creature's intruder while its brain state lasts: on enter
// it takes the WorldView's intruder lock, whoever held it, and either keeps
// the current intruder ("useCurrent") or sets the node named in "intruder".
// Leave gives the lock back when this behaviour still holds it; so does
// release, so that a behaviour removed in its state never leaves the
// WorldView locked to a dead holder.
#include "components/ai/Behaviour.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class OverwriteIntruderBehaviour : public IntruderBehaviour {
    TUL_COMPONENT(OverwriteIntruderBehaviour, IntruderBehaviour)
public:
    struct Def : IntruderBehaviour::Def {
        bool useCurrent = true;
        Symbol intruder;
    };

    OverwriteIntruderBehaviour() : IntruderBehaviour(&s_componentType) {}

    // Stage 3 resolves the name into the node.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;
    void update(u32 /*phase*/) override {}

    Symbol intruderName() const { return m_intruderName; }
    // Takes effect at the next enter; the WorldView is not touched.
    void setIntruderName(Symbol name);
    // The named node, or the intruder kept at the last enter.
    Node* intruderNode() const;

    bool useCurrent = true;

private:
    void giveBackLock();

    Symbol m_intruderName;
    PoolHandle m_intruderNode;
};

} // namespace TUL
