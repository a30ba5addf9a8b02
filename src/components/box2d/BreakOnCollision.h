#pragma once
// Makes a physical object fall apart when it is hit: when the event of a
// collision-event component of its node fires, the node is replaced by one
// new dynamic root node per fixture component ("<name>_part_<k>"), each
// with a copy of the body, that fixture, the fixture's shape and the
// components named in copyComponents, moving on with the motion the whole
// body had in the last frame; then the node is deactivated and the
// components named in keepActive are switched on again. While a player's
// progress is saved, every part is made in the level's scope and becomes a
// unique object of the level.
//
//   <CollisionEvent threshold="3"/>
//   <BreakOnCollision copyComponents="SpriteRenderer" keepActive="SoundEvent"/>
//
// The break runs from the collision event, after the world's step.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class CollisionEvent;

class BreakOnCollision : public Component {
    TUL_COMPONENT(BreakOnCollision, Component)
public:
    struct Def : Component::Def {
        FixedSymbolArray copyComponents;
        FixedSymbolArray keepActive;
        Symbol collisionEventComponent;
    };

    BreakOnCollision() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Replaces the node by its parts (nothing while inactive).
    virtual void breakApart();

    // Phase 2048: the motion of a dynamic body, which the parts take over.
    void update(u32 phase);

    // The instance name of the collision-event component to listen to
    // (empty: the node's first one, subclasses included; a name: a
    // CollisionEvent of exactly that class). From stage 2 on it subscribes
    // to that component's event as named at that moment.
    Symbol collisionEventComponent() const { return m_collisionEventComponent; }
    void setCollisionEventComponent(Symbol name);
    // Type names; from stage 2 on a non-empty list is resolved anew into
    // the node's components of exactly those types.
    const FixedSymbolArray& copyComponents() const { return m_copyComponents; }
    void setCopyComponents(const FixedSymbolArray& names);
    // The resolved components that still live.
    std::vector<Component*> resolvedCopyList() const;

    // The part nodes the breaks made, in creation order (they may have
    // gone since).
    const std::vector<PoolHandle>& parts() const { return m_parts; }

    V2f recordedVelocity() const { return m_recordedVelocity; }
    f32 recordedAngularVelocity() const { return m_recordedAngularVelocity; }

    FixedSymbolArray keepActive;

private:
    Box2dBody* body() const;
    // The collision-event component the name selects, or null.
    CollisionEvent* findCollisionEvent() const;

    PoolHandle m_body;
    Symbol m_collisionEventComponent;
    FixedSymbolArray m_copyComponents;
    std::vector<PoolHandle> m_copyList;
    std::vector<PoolHandle> m_parts;
    V2f m_recordedVelocity{0.0f, 0.0f};
    f32 m_recordedAngularVelocity = 0.0f;
};

} // namespace TUL
