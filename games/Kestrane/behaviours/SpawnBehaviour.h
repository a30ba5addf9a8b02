#pragma once
// Lets a brain state run a spawner of the creature's own node: entering
// the state starts it, leaving stops it. What is spawned, how many and how
// often is the spawner's business. The spawner is named by its instance
// name (the first of the node for an empty name) and kept by handle.
#include "components/ai/Behaviour.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Spawner;
}

namespace TulvarGames {

class SpawnBehaviour : public TUL::Behaviour {
    TUL_COMPONENT(SpawnBehaviour, TUL::Behaviour)
public:
    struct Def : TUL::Behaviour::Def {
        TUL::Symbol spawner;
    };

    SpawnBehaviour() : TUL::Behaviour(&s_componentType) {}

    // Stage 3 binds the spawner again.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    TUL::Symbol spawner() const { return m_spawnerName; }
    // Stores the name; from stage 2 on binds the spawner of that name.
    void setSpawner(TUL::Symbol name);
    // The bound spawner (or a subclass) while it lives.
    TUL::Spawner* spawnerComponent() const;

private:
    TUL::Symbol m_spawnerName;
    TUL::PoolHandle m_spawner;
    TUL::u32 m_spawnerType = 0;
};

} // namespace TulvarGames
