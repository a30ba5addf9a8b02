#pragma once
// The pool of one concrete component class: preconstructed objects over an
// ObjectPool, handed out with handles that carry a serial number, and the
// per-phase update that the component manager drives.
//
// A pool is made empty by its class's registration and sized when a
// project loads (ComponentManager::initPools); it never grows while a scene
// runs. A handle stays valid while its slot holds the same serial: freeing
// leaves the serial, so a freed component's handle still reads the object
// (state 0) until the slot is allocated again.
#include <vector>
#include "componentsystem/Component.h"
#include "memory/ObjectPool.h"
#include "memory/PoolHandle.h"
#include "core/SceneManager.h"
#include "platform/Logger.h"

namespace TUL {

class ComponentPoolBase {
public:
    virtual ~ComponentPoolBase() = default;
    virtual IdPool& idPool() = 0;
    virtual const IdPool& idPool() const = 0;
    // A component attached to node, at stage 0 and active; null (after the
    // fatal report) when the pool is full.
    virtual Component* allocate(const Component::Def* def, Node* node) = 0;
    // The object of the handle, or null when the handle is stale.
    virtual Component* get(PoolHandle handle) = 0;
    // The object in a slot, or null beyond the capacity.
    virtual Component* at(u16 index) = 0;
    // Releases the handle's component and returns its slot. Stale handles
    // and components already freed are left alone.
    virtual void free(PoolHandle handle) = 0;
    // Updates the active objects at dense positions [first, end).
    virtual void update(u32 phase, u32 first, u32 end) = 0;
    // Destroys every object and builds `capacity` fresh ones.
    virtual void init(u32 capacity) = 0;
    // The live objects in dense order.
    virtual std::vector<Component*> getAll() = 0;
    virtual void appendAll(std::vector<Component*>& out) = 0;
    virtual bool isValid(PoolHandle handle) const = 0;
    // A new Def of the class: a copy of source, or the class's defaults.
    virtual Component::Def* createDef(const Component::Def* source) const = 0;
    virtual void readDefXml(const TiXmlElement* element, Component::Def* def) const = 0;
    virtual void writeDefXml(const Component::Def* def, TiXmlElement* element) const = 0;
    virtual const ComponentType& type() const = 0;

    // Handles address slots with 16 bits.
    static constexpr u32 maxCapacity = 0x10000;
};

template <class C> class ComponentPool final : public ComponentPoolBase {
public:
    ComponentPool() = default;
    // Destroys every object; the class no longer reaches a deleted pool.
    ~ComponentPool() override {
        if (C::s_pool == this)
            C::s_pool = nullptr;
    }

    IdPool& idPool() override { return m_objects; }
    const IdPool& idPool() const override { return m_objects; }
    const ComponentType& type() const override { return C::s_componentType; }
    u32 serial() const { return m_serial; }
    // For tests of the serial's wrap-around.
    void setSerial(u32 serial) { m_serial = serial; }

    C* allocate(const Component::Def* def, Node* node) override {
        if (m_objects.usedCount() >= m_objects.capacity()) {
            SceneManager::reclaimPoolSpace();
            TUL_FATAL("Seems you added lots of new %s components to the project at once, but i cant allocate any "
                      "more. Sorry. Please start again (maybe 2 or 3 times max), and everything should be fine.",
                      C::s_componentType.className);
            return nullptr;
        }
        m_serial = m_serial == 0xFFFFFFFFu ? 1u : m_serial + 1u;
        const u32 index = m_objects.fetchId();
        C& object = m_objects.at(index);
        object.setHandle(PoolHandle(static_cast<u16>(index), static_cast<u16>(C::s_componentType.id), m_serial));
        object.setNode(node);
        object.onInitStage(def, 0);
        object.m_state = 1;
        return &object;
    }

    C* get(PoolHandle handle) override { return isValid(handle) ? &m_objects.at(handle.index()) : nullptr; }

    C* at(u16 index) override { return index < m_objects.capacity() ? &m_objects.at(index) : nullptr; }
    // Whether the pointer is one of the pool's live components.
    bool holds(const void* pointer) const { return m_objects.holds(pointer); }

    void free(PoolHandle handle) override {
        // A stale handle would free the slot's new occupant, and a second
        // free would put the slot into the free list twice.
        C* object = get(handle);
        if (!object || object->m_state == 0)
            return;
        object->release();
        // release leaves state 0 in the base; make sure of it for classes
        // that forget to call the base.
        object->m_state = 0;
        object->setNode(nullptr);
        // Freeing the last of the dense list leaves the rest where it was;
        // any other slot has the last one swapped into its place.
        if (handle.index() + 1u != m_objects.usedCount())
            m_inSlotOrder = false;
        m_objects.releaseId(handle.index());
    }

    void update(u32 phase, u32 first, u32 end) override {
        // Only an update can change what the walk depends on: it may free
        // components of this pool (which swap-removes them from the dense
        // list and lowers the used count), add some, or size the pools again
        // (a level loaded from inside it), which moves the arrays. So the
        // bound, the arrays and the order are read again after each update
        // call and nowhere else; for a class whose update the compiler sees
        // whole and can tell leaves the pool alone, those reads fold away.
        // The pool builds objects of C itself and of no class derived from
        // it, so C's update is the one a virtual call would reach: it is
        // called directly, which lets the compiler inline it into the walk.
        const u32* ids = m_objects.idData();
        C* objects = m_objects.data();
        u32 generation = m_objects.generation();
        u32 limit = end < m_objects.usedCount() ? end : m_objects.usedCount();
        u32 position = first;
        // While the dense list is in slot order, position p holds slot p:
        // the records are walked in place, without the list between them.
        if (m_inSlotOrder) {
#pragma GCC unroll 4
            for (; position < limit; ++position) {
                C& object = objects[position];
                prefetchAhead(objects, position + prefetchDistance, limit, nullptr);
                if (object.m_state != 1)
                    continue;
                object.C::update(phase);
                if (m_objects.generation() != generation) [[unlikely]] {
                    ids = m_objects.idData();
                    objects = m_objects.data();
                    generation = m_objects.generation();
                }
                limit = end < m_objects.usedCount() ? end : m_objects.usedCount();
                // The update freed something out of order: the list walks on.
                if (!m_inSlotOrder) [[unlikely]] {
                    ++position;
                    break;
                }
            }
        }
#pragma GCC unroll 4
        for (; position < limit; ++position) {
            C& object = objects[ids[position]];
            prefetchAhead(objects, position + prefetchDistance, limit, ids);
            if (object.m_state != 1)
                continue;
            object.C::update(phase);
            if (m_objects.generation() != generation) [[unlikely]] {
                ids = m_objects.idData();
                objects = m_objects.data();
                generation = m_objects.generation();
            }
            limit = end < m_objects.usedCount() ? end : m_objects.usedCount();
        }
    }

    // A class whose update reads memory of its own elsewhere (a renderer
    // its node's bounds for the camera test) says so with prefetchNode: the
    // walk asks for that memory a few components ahead, so it has arrived
    // by the time the update reads it. The component itself is asked for
    // twice as far ahead, so that reading its node pointer does not wait
    // either.
    static constexpr u32 prefetchDistance = 8;
    static void prefetchAhead(const C* objects, u32 position, u32 limit, const u32* ids) {
        if constexpr (requires(const C& c) { c.prefetchNode(); }) {
            if (position < limit)
                objects[ids ? ids[position] : position].prefetchNode();
            const u32 further = position + prefetchDistance;
            if (further < limit) {
                const char* record = reinterpret_cast<const char*>(objects + (ids ? ids[further] : further));
                for (std::size_t offset = 0; offset < sizeof(C); offset += 64)
                    __builtin_prefetch(record + offset);
            }
        }
    }

    void init(u32 capacity) override {
        if (capacity > maxCapacity) {
            TUL_LOG_ERROR("component pool %s: capacity %u cut to %u", C::s_componentType.className, capacity,
                          maxCapacity);
            capacity = maxCapacity;
        }
        m_objects.init(capacity);
        m_inSlotOrder = true;
        if (capacity > 0 && m_objects.at(0).getType() != &C::s_componentType)
            TUL_LOG_ERROR("component class %s does not pass its own type record to its base",
                          C::s_componentType.className);
    }

    std::vector<Component*> getAll() override {
        std::vector<Component*> out;
        appendAll(out);
        return out;
    }

    void appendAll(std::vector<Component*>& out) override {
        const u32 used = m_objects.usedCount();
        if (out.capacity() < out.size() + used)
            out.reserve(out.size() + used);
        for (u32 position = 0; position < used; ++position)
            out.push_back(&m_objects.at(m_objects.idAt(position)));
    }

    bool isValid(PoolHandle handle) const override {
        return handle.index() < m_objects.capacity() && handle.serial() != 0 &&
               m_objects.at(handle.index()).handle().serial() == handle.serial();
    }

    Component::Def* createDef(const Component::Def* source) const override {
        using D = typename C::Def;
        if (source)
            return new D(*static_cast<const D*>(source));
        return new D();
    }

    void readDefXml(const TiXmlElement* element, Component::Def* def) const override {
        Component::readDefXmlOfType(C::s_componentType, element, def);
    }

    void writeDefXml(const Component::Def* def, TiXmlElement* element) const override {
        Component::writeDefXmlOfType(C::s_componentType, def, element);
    }

private:
    ObjectPool<C> m_objects;
    u32 m_serial = 0;
    // Whether the dense list is still in slot order (position p holds slot
    // p), as a fresh pool hands its slots out until something but the last
    // is freed. The list changes only through allocate, free and init.
    bool m_inSlotOrder = true;
};

} // namespace TUL
