#pragma once
// A behaviour that changes one reflected property while its node's brain is
// in one state and puts it back when the brain leaves. Where the target
// component offers the partners "override<Name>" (a temporary value) and
// "reset<Name>" (back to its own value) the behaviour writes through them
// and lets the component keep its own value; otherwise it writes the
// property itself and on leaving writes back the text that the property
// held when the behaviour was set up.
//
// Paths and the captured text are whole strings: a long value or path is
// neither cut nor restored corrupted.
#include <string>
#include "components/ai/Behaviour.h"
#include "components/logic/EventPropertyBase.h"

namespace TUL {

class OverridePropertyBehaviour : public Behaviour {
    TUL_COMPONENT(OverridePropertyBehaviour, Behaviour)
public:
    struct Def : Behaviour::Def {
        Symbol path;
        std::string value;
    };

    OverridePropertyBehaviour() : Behaviour(&s_componentType) {}

    // Stage 0 forgets the references; stage 3 resolves the path and takes
    // the text to restore.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void enter(void* sender) override;
    void leave(void* sender) override;

    // Stores the path and, from stage 3 on, resolves the target and the
    // reset partner at once.
    virtual void setPath(Symbol path);
    Symbol path() const { return m_path; }

    PropertyReference* targetReference() const { return m_target.get(); }
    PropertyReference* resetReference() const { return m_reset.get(); }
    const std::string& savedValue() const { return m_savedValue; }

    std::string value;

private:
    std::string m_savedValue;
    Symbol m_path;
    HeldPropertyReference m_target;
    HeldPropertyReference m_reset;
};

} // namespace TUL
