#pragma once
// Spawners make nodes from a node template while a level runs. The base
// holds one spawn's settings (template, amount, place, alignment, life
// time, the most nodes one handle list may hold); the three kinds decide
// when:
//
//   <Spawner templateName="Coin" interval="2" initialDelay="0.5" amount="3" poolSize="5"/>
//   <SpawnOnEvent templateName="Spark" event="parent.hit" once="1"/>
//   <SpawnAtCollision templateName="Dust" collisionEventComponent="hits"/>
//
// Every spawner also answers the callback property "spawn". Spawned nodes
// are not owned: the timer spawner keeps their handles to count them, the
// life-time tasks keep a handle each and find out whether the node and the
// spawner still live when they run.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;

class SpawnerBase : public Component {
    TUL_ABSTRACT_COMPONENT(SpawnerBase, Component)
public:
    struct Def : Component::Def {
        Symbol templateName;
        u32 amount = 1;
        u32 poolSize = 1;
        f32 lifeTime = 0.0f;
        V2f offset{0.0f, 0.0f};
        bool setRotation = false;
        bool setScale = false;
        bool reorderZ = false;
        bool randomOffset = false;
    };

    // Each spawn instantiates `amount` nodes at once, and a spawner keeps
    // room for poolSize handles: levels spawn a handful, and a count from a
    // level past this ("-1" is 4294967295) would reserve gigabytes and fill
    // the node pools in one frame.
    static constexpr u32 maxSpawned = 4096;

    explicit SpawnerBase(const ComponentType* type) : Component(type) {}

    // Stage 4 raises poolSize to amount.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    // The level's amount or poolSize that the spawner refused is written as
    // the value it took: "-1" read as a count is 4294967295, which the next
    // load would refuse again.
    bool saveXml(TiXmlNode* parent, bool ignoreTemplate) override;

    // The spawning worker: up to `amount` nodes (0: the configured amount),
    // each placed at `position` advanced by one more offset. With a list,
    // its dead and inactive nodes are dropped first and the list never
    // holds more than poolSize handles.
    virtual void spawnAt(u32 amount, std::vector<PoolHandle>* list, V2f& position);
    // At the world position of the node's pivot (in screen space converted
    // through the game camera).
    virtual void spawnAtNode(u32 amount, std::vector<PoolHandle>* list);
    virtual void spawnAtPosition(V2f position);
    virtual void spawnOnStart();
    virtual void doSpawn();
    // The callback property "spawn".
    void spawn() { doSpawn(); }

    Symbol templateName;
    u32 amount = 1;
    u32 poolSize = 1;
    f32 lifeTime = 0.0f;
    V2f offset{0.0f, 0.0f};
    bool randomOffset = false;
    bool setRotation = false;
    bool setScale = false;
    bool reorderZ = false;

    // The templates whose spawns made this spawner's node, outermost first
    // (empty for a spawner the level placed): a spawner picks them up when
    // it is made inside a spawn.
    const std::vector<const void*>& lineage() const { return m_lineage; }

protected:
    void readBase(const Def& def);
    void writeBase(Def& def) const;
    // Whether a spawn outside any other (a timer's turn, a start-up after
    // the level loaded) would go on a template that made this node, or
    // deeper than nested spawns may go: said once per template a level.
    bool spawnsItselfLater(const void* templ) const;
    // "no camera1" is logged once per spawner.
    bool m_reportedNoCamera = false;
    std::vector<const void*> m_lineage;
};

class Spawner : public SpawnerBase {
    TUL_COMPONENT(Spawner, SpawnerBase)
public:
    struct Def : SpawnerBase::Def {
        f32 interval = 0.0f;
        bool autoStart = false;
        f32 initialDelay = 0.0f;
    };

    Spawner() : SpawnerBase(&s_componentType) {}
    ~Spawner() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Runs the repeating spawn (a running one is removed first).
    void start();
    void stop();

    PoolHandle action() const { return m_action; }
    const std::vector<PoolHandle>& spawned() const { return m_spawned; }
    // One turn of the repetition: the amount given at start, into the list.
    void spawnTurn(u32 amount);

    bool autoStart = false;
    f32 interval = 0.0f;
    f32 initialDelay = 0.0f;

private:
    PoolHandle m_action;
    std::vector<PoolHandle> m_spawned;
};

class SpawnOnEvent : public SpawnerBase {
    TUL_COMPONENT(SpawnOnEvent, SpawnerBase)
public:
    struct Def : SpawnerBase::Def {
        Symbol event;
        bool once = false;
        bool done = false;
    };

    SpawnOnEvent() : SpawnerBase(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol event() const { return m_event; }
    // Moves the listener from the old event to the new one (from stage 3 on).
    void setEvent(Symbol name);
    void onEvent(void* payload);

    bool once = false;
    bool done = false;

private:
    Symbol m_event;
};

class SpawnAtCollision : public SpawnerBase {
    TUL_COMPONENT(SpawnAtCollision, SpawnerBase)
public:
    struct Def : SpawnerBase::Def {
        Symbol collisionEventComponent;
        bool once = false;
        bool done = false;
    };

    SpawnAtCollision() : SpawnerBase(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol collisionEventComponent() const { return m_collisionEventComponent; }
    // From stage 2 on, listens to the event of the collision-event component
    // of that name (empty: the node's only one).
    void setCollisionEventComponent(Symbol name);
    // The payload is the collision's CollisionImpact; null spawns nothing.
    void onCollision(void* payload);

    bool once = false;
    bool done = false;

private:
    Symbol m_collisionEventComponent;
    bool m_reportedNoSource = false;
};

} // namespace TUL
