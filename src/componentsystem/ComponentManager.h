#pragma once
// The registry of component types and the driver of their per-phase
// updates. It has no instance: process-wide tables and free functions.
//
// Every component class registers one type record and one pool while the
// engine's init list runs; type ids follow registration order (never
// stored in files). The frame loop calls update() once per phase; in the
// fixed-step phases (1 to 16) a type may spread its pool over several steps
// by an update period, so each step updates only a share of the pool.
#include <map>
#include <vector>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentType.h"
#include "componentsystem/UpdatePhase.h"
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

class TiXmlElement;

namespace TUL {

class ComponentPoolBase;
class Node;
class PropertyBase;

struct PhaseEntry {
    u32 typeId = 0;
    // Seconds in which every live component is updated once; -1 = every step.
    f32 period = -1.0f;
    // Dense position where the next spread update starts.
    f32 carry = 0.0f;
};

struct TypeEntry {
    ComponentType* type = nullptr;
    ComponentPoolBase* pool = nullptr;  // null for abstract types
};

namespace ComponentManager {

// ---- Registration and lifecycle ---------------------------------------------
// Gives the type the next id, files it by name and in the phases of the
// mask (bits 0 to 30), and prints "registered type %d (%s)".
void registerType(ComponentType& type, ComponentPoolBase* pool, u32 phaseMask);
// The same without pool and phases; prints "registered abstract type %d (%s)".
void registerAbstractType(ComponentType& type);
// Spreads the type's updates in a fixed-step phase (1 to 16) over `period`
// seconds of game time; later phases ignore it. A period of 1/180 s or
// less means every step.
void setUpdatePeriod(u32 typeId, u32 phase, f32 period);
// Resolves parent ids and collects the render types. Once, after the init
// list has run; running it again rebuilds the same tables.
void init();
// Sizes every pool to max(100, 2 x its expected count) and restarts every
// spread at position 0.
void initPools();
void setExpectedCount(u32 typeId, u32 count);
// Sizes the type's pool for `count` components as initPools sizes it for
// its expected count (max(100, 2 x count)), when it has less room and holds
// no component yet. Whether it was sized again.
bool makeRoomFor(u32 typeId, u32 count);
// Deletes every pool with its components and empties the name, phase and
// render tables (the type table keeps its entries).
void shutdown();
// Runs the phase's update for every type registered for it.
void update(i32 phase);
// Copies layer and world transform of changed nodes into their renderers:
// every renderer of every pool is looked at.
void refreshRenderTransforms();
// The same for the renderers of the listed nodes only (the frame's list of
// changed nodes): the frame's node pass costs what changed.
void refreshRenderTransforms(Node* const* changed, std::size_t count);

// ---- Types ------------------------------------------------------------------
ComponentType* findType(Symbol name);
// Unchecked: the name must be registered (0xFFFF otherwise).
u32 getTypeId(Symbol name);
u32 typeIdOrNone(Symbol name);
bool isRegisteredType(Symbol name);
bool isAbstract(u32 typeId);
bool isSubtypeOf(u32 typeId, u32 baseTypeId, bool includeSelf);
bool isDirectSubtype(Symbol typeName, Symbol parentName, bool includeSelf);
// Appends to `missing` (when given) every required type the node lacks.
bool checkRequiredComponents(u32 typeId, const Node* node, std::vector<Symbol>* missing);

const std::vector<TypeEntry>& typeTable();
const std::map<Symbol, ComponentType*>& typesByName();
const std::multimap<i32, PhaseEntry>& phaseTable();
const std::vector<TypeEntry>& renderTypes();
// The type record of an id (null beyond the table) and its name.
ComponentType* getType(u32 typeId);
Symbol getTypeName(u32 typeId);
u32 typeCount();
// The type's pool; null for abstract or unknown types.
ComponentPoolBase* getPool(u32 typeId);
ComponentPoolBase* getPool(Symbol typeName);
u32 usedCount(u32 typeId);
u32 highWater(u32 typeId);
std::vector<Component*> getAllComponents(u32 typeId);
void setAllActive(u32 typeId, bool active);
bool isValidHandle(Symbol typeName, PoolHandle handle);
void freeByHandle(Symbol typeName, PoolHandle handle);
void appendAllComponents(std::vector<Component*>& out, Symbol typeName);
void writeDefXml(Symbol typeName, const Component::Def* def, TiXmlElement* element);

// ---- Components by handle, id or name ---------------------------------------
Component* getComponent(PoolHandle handle);
Component* getComponentIfValid(u32 typeId, PoolHandle handle);
// Allocates a component of the type attached to the node (null handle: no
// node). Null for an abstract or unknown type or a full pool.
Component* createComponent(u32 typeId, PoolHandle node, const Component::Def* def);
Component* createComponent(u32 typeId, Node* node, const Component::Def* def);
Component* createComponentByName(Symbol typeName, PoolHandle node, const Component::Def* def);
void destroyComponent(u32 typeId, PoolHandle handle);
// Frees the list's last component until the list is empty. The list is a
// node's component list: freeing detaches the component, which removes it.
void freeComponents(const std::vector<Component*>& list);
void getComponents(std::vector<Component*>& out, u32 typeId);
// A new Def of the type (a copy of source, or the defaults); null for an
// abstract or unknown type.
Component::Def* createDef(Symbol typeName, const Component::Def* source);
void readDefXml(Symbol typeName, const TiXmlElement* element, Component::Def* def);

// ---- Searches in a list of components ---------------------------------------
Component* findComponent(u32 typeId, const std::vector<Component*>& list);
Component* findComponentOfBaseType(u32 baseTypeId, const std::vector<Component*>& list);
Component* findComponentByTypeName(Symbol typeName, const std::vector<Component*>& list);
Component* findComponentByName(Symbol name, const std::vector<Component*>& list);
void collectComponentsOfType(std::vector<Component*>& out, u32 typeId, const std::vector<Component*>& list);
void collectComponentsOfBaseType(std::vector<Component*>& out, u32 baseTypeId,
                                 const std::vector<Component*>& list);
// The component a path such as "a.b:Type(name)" names, seen from `from`.
// With pathHasNode the node part is resolved first. An empty instance name
// takes the first component of exactly that type, as findComponent does.
Component* findComponentByPath(Node* from, const char* path, bool pathHasNode);

// ---- Properties of component types ------------------------------------------
// The live property under the type's name, an ancestor's, or "Component".
PropertyBase* findProperty(Symbol typeName, const char* propertyName);
// The Def twin of the live property of that name: a Def property is found
// only when a live property of the same name exists.
PropertyBase* findDefProperty(Symbol typeName, const char* propertyName);
// "Component::Def"'s properties, then the type's Def, then each ancestor's.
void getDefProperties(std::vector<PropertyBase*>& out, Symbol typeName);
// The type's live properties, each ancestor's, then "Component"'s.
void getProperties(std::vector<PropertyBase*>& out, Symbol typeName);

} // namespace ComponentManager

// Registration behind the macros below.
namespace ComponentRegistration {
template <class C> void registerConcrete(u32 phaseMask);
template <class C> void registerAbstract() {
    ComponentManager::registerAbstractType(C::s_componentType);
    C::registerProperties();
}
// Adds the callback to the init list unless `queued` is set; sets it.
bool queueOnce(bool& queued, void (*callback)());
} // namespace ComponentRegistration

} // namespace TUL

#include "componentsystem/ComponentPool.h"

template <class C> void TUL::ComponentRegistration::registerConcrete(u32 phaseMask) {
    C::s_pool = new ComponentPool<C>();
    ComponentManager::registerType(C::s_componentType, C::s_pool, phaseMask);
    C::registerProperties();
}

#define TUL_COMPONENT_CONCAT2(a, b) a##b
#define TUL_COMPONENT_CONCAT(a, b) TUL_COMPONENT_CONCAT2(a, b)

// Put in the class's source file (in the class's namespace). The static
// initialiser queues the class's registration on the engine's init list
// once, however many files refer to it.
#define TUL_REGISTER_ABSTRACT_COMPONENT(ClassName)                                                   \
    constinit ::TUL::ComponentType ClassName::s_componentType(#ClassName, &ClassName::BaseClass::s_componentType); \
    void ClassName::registerComponentType() { ::TUL::ComponentRegistration::registerAbstract<ClassName>(); } \
    bool ClassName::registerComponentTypeOnce() {                                                  \
        static bool queued = false;                                                                \
        return ::TUL::ComponentRegistration::queueOnce(queued, &ClassName::registerComponentType); \
    }                                                                                              \
    [[maybe_unused]] static const bool TUL_COMPONENT_CONCAT(s_registered_, ClassName) =           \
        ClassName::registerComponentTypeOnce();

#define TUL_REGISTER_COMPONENT(ClassName, phaseMask)                                                 \
    constinit ::TUL::ComponentType ClassName::s_componentType(#ClassName, &ClassName::BaseClass::s_componentType); \
    ::TUL::ComponentPool<ClassName>* ClassName::s_pool = nullptr;                                  \
    void ClassName::registerComponentType() {                                                      \
        ::TUL::ComponentRegistration::registerConcrete<ClassName>(phaseMask);                      \
    }                                                                                              \
    bool ClassName::registerComponentTypeOnce() {                                                  \
        static bool queued = false;                                                                \
        return ::TUL::ComponentRegistration::queueOnce(queued, &ClassName::registerComponentType); \
    }                                                                                              \
    [[maybe_unused]] static const bool TUL_COMPONENT_CONCAT(s_registered_, ClassName) =           \
        ClassName::registerComponentTypeOnce();
