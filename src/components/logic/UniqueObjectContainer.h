#pragma once
// A level node that collects unique objects of one template (slivers, say).
// When a node carrying its own UniqueObject enters the trigger of the
// container's node ("onEnter"), the container files the object's identity
// with the unique-object records under the container's own identity (that
// of the UniqueObject on its node), sends "consumed" and, once full,
// "consumerFilled", and removes the object at the end of the frame. The
// count is always read from the records, so it survives reloads and
// reflects purges.
//
// A container node without a UniqueObject has no identity: it says so once
// in the log, leaves entering objects alone and counts 0.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"

namespace TUL {

class Node;
class UniqueObject;

class UniqueObjectContainer : public Component {
    TUL_COMPONENT(UniqueObjectContainer, Component)
public:
    struct Def : Component::Def {
        Symbol templateName;
        u32 capacity = 10;
    };

    UniqueObjectContainer() : UniqueObjectContainer(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Files the object when it is of the container's template; the
    // extension point of subclasses.
    virtual void store(UniqueObject* object);
    // No update phase is registered; subclasses that want one override it.
    virtual void update(u32 phase) { (void)phase; }

    Symbol templateName() const { return m_templateName; }
    // From stage 2 on also makes the records hold this container's list.
    void setTemplateName(Symbol name);
    u32 numStoredObjects() const;
    bool full() const { return numStoredObjects() >= capacity; }
    bool isFull() const { return full(); }
    // Whether the object is of the container's template and filed in any
    // container.
    bool isStored(const UniqueObject* object) const;
    // The handler of "onEnter": the entering node (may be null).
    void onEnter(Node* entering);
    // The unique object giving the container its identity; null before
    // stage 2 or when the node has none (looked up by handle each time).
    UniqueObject* uniqueObject() const;

    u32 capacity = 10;

protected:
    explicit UniqueObjectContainer(const ComponentType* type) : Component(type) {}

private:
    static void onEnterEvent(void* listener, void* payload);

    Symbol m_templateName;
    PoolHandle m_uniqueObject;
    EventConnections m_connections;
};

} // namespace TUL
