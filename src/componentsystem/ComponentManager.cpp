#include "componentsystem/ComponentManager.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "componentsystem/ComponentPool.h"
#include "componentsystem/StartupCallbacks.h"
#include "componentsystem/UpdatePhase.h"
#include "components/rendering/RenderBase2D.h"
#include "core/Node.h"
#include "core/PropertyPath.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRevision.h"
#include "platform/Logger.h"
#include "utils/RecentLookups.h"

namespace TUL {
namespace {

// Changes whenever a type is entered by name or the names are forgotten:
// what a type name found before may be found otherwise after.
u64 typesRevision = 0;

struct Tables {
    std::vector<TypeEntry> typeTable;
    std::map<Symbol, ComponentType*> typesByName;
    std::multimap<i32, PhaseEntry> phaseTable;
    std::vector<TypeEntry> renderTypes;
    // Per type id: whether the type is one of renderTypes.
    std::vector<bool> isRenderType;
    // Per type id: the owner name of the type's Def properties ("Random::Def").
    std::vector<FixedSymbol> defOwners;
    u32 nextTypeId = 0;
    // The phase table flattened for the frame loop, one list per phase bit,
    // in the table's order, of the types that have a pool: walking the
    // multimap and asking each pool for its id pool through a virtual call
    // cost about as much per frame as updating a thousand components.
    // Rebuilt on first use after a registration or a shutdown.
    struct PhaseRun {
        PhaseEntry* entry;
        ComponentPoolBase* pool;
        const IdPool* ids;
    };
    std::array<std::vector<PhaseRun>, 31> phaseRuns;
    bool phaseRunsStale = true;
};

// Created on first use: registrations run from the init list, after every
// static initialiser, but tools may ask before.
Tables& tables() {
    static Tables* instance = new Tables();
    return *instance;
}

// The class name without a namespace qualification.
const char* plainName(const char* className) {
    if (!className)
        return "";
    const char* colon = std::strrchr(className, ':');
    return colon ? colon + 1 : className;
}

bool isRoot(const ComponentType* record) { return !record || record == &Component::s_componentType; }

void announce(const char* format, u32 id, Symbol name) {
    // Registration runs before the log file opens: the lines go to standard
    // output, once.
    std::printf(format, static_cast<int>(id), name.c_str());
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

u32 addType(ComponentType& type, ComponentPoolBase* pool, u32 phaseMask) {
    Tables& t = tables();
    type.name = FixedSymbol(plainName(type.className));
    type.parentName = isRoot(type.parentRecord) ? Symbol() : Symbol(FixedSymbol(plainName(type.parentRecord->className)));
    type.id = t.nextTypeId;
    t.typesByName.emplace(type.name, &type);
    ++typesRevision;
    for (u32 bit = 0; bit <= 30; ++bit) {
        if (phaseMask & (1u << bit)) {
            PhaseEntry entry;
            entry.typeId = type.id;
            t.phaseTable.emplace(static_cast<i32>(1u << bit), entry);
        }
    }
    t.typeTable.push_back(TypeEntry{&type, pool});
    t.phaseRunsStale = true;
    t.defOwners.push_back(FixedSymbol(std::string(type.name.c_str()) + "::Def"));
    ++t.nextTypeId;
    return type.id;
}

// The registered record of a type's base class, or null for a root type.
const ComponentType* componentManagerParentOf(const ComponentType* type) {
    if (!type || isRoot(type->parentRecord))
        return nullptr;
    return type->parentRecord;
}

} // namespace

namespace ComponentRegistration {
bool queueOnce(bool& queued, void (*callback)()) {
    if (!queued) {
        addInitCallback(callback);
        queued = true;
    }
    return true;
}
} // namespace ComponentRegistration

namespace ComponentManager {

// ---- Registration and lifecycle ---------------------------------------------

void registerType(ComponentType& type, ComponentPoolBase* pool, u32 phaseMask) {
    const u32 id = addType(type, pool, phaseMask);
    announce("registered type %d (%s)", id, type.name);
}

void registerAbstractType(ComponentType& type) {
    const u32 id = addType(type, nullptr, 0);
    announce("registered abstract type %d (%s)", id, type.name);
}

void setUpdatePeriod(u32 typeId, u32 phase, f32 period) {
    if (phase > UpdatePhase::lastFixedPhase)
        return;
    auto range = tables().phaseTable.equal_range(static_cast<i32>(phase));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.typeId == typeId)
            it->second.period = period;
}

void init() {
    Tables& t = tables();
    for (TypeEntry& entry : t.typeTable) {
        ComponentType* type = entry.type;
        if (type->parentName.empty())
            continue;
        type->parentId = typeIdOrNone(type->parentName);
        if (type->parentId == ComponentType::noId)
            TUL_LOG_ERROR("component type %s names the unregistered base %s", type->name.c_str(),
                          type->parentName.c_str());
    }
    t.renderTypes.clear();
    t.isRenderType.assign(t.typeTable.size(), false);
    const u32 renderBase = typeIdOrNone(Symbol(FixedSymbol("RenderBase2D")));
    if (renderBase == ComponentType::noId)
        return;
    for (const TypeEntry& entry : t.typeTable) {
        if (entry.pool && isSubtypeOf(entry.type->id, renderBase, false)) {
            t.renderTypes.push_back(entry);
            t.isRenderType[entry.type->id] = true;
        }
    }
}

namespace {

// Room for a pool expected to hold `count` components: twice the count, so
// a level that grew a little in the editor still fits, and at least 100.
u32 capacityFor(u32 count) {
    const u32 doubled = count > 0x7FFFFFFFu ? 0xFFFFFFFFu : 2u * count;
    return doubled > 100u ? doubled : 100u;
}

} // namespace

void initPools() {
    Tables& t = tables();
    for (TypeEntry& entry : t.typeTable) {
        if (!entry.pool)
            continue;
        entry.pool->init(capacityFor(entry.pool->idPool().expectedCount()));
    }
    for (auto& phase : t.phaseTable)
        phase.second.carry = 0.0f;
}

void setExpectedCount(u32 typeId, u32 count) {
    if (ComponentPoolBase* pool = getPool(typeId))
        pool->idPool().setExpectedCount(count);
}

bool makeRoomFor(u32 typeId, u32 count) {
    ComponentPoolBase* pool = getPool(typeId);
    if (!pool || pool->idPool().usedCount() != 0)
        return false;
    // More than a handle can address is cut (and reported) by the pool.
    const u32 capacity = capacityFor(count);
    if (std::min(capacity, ComponentPoolBase::maxCapacity) <= pool->idPool().capacity())
        return false;
    pool->init(capacity);
    return true;
}

void shutdown() {
    Tables& t = tables();
    for (TypeEntry& entry : t.typeTable) {
        delete entry.pool;
        entry.pool = nullptr;
    }
    t.typesByName.clear();
    ++typesRevision;
    t.phaseTable.clear();
    t.phaseRunsStale = true;
    t.renderTypes.clear();
    t.isRenderType.clear();
}

namespace {

// The list of a phase: its bit's position.
std::size_t phaseSlot(i32 phase) { return static_cast<std::size_t>(std::countr_zero(static_cast<u32>(phase))); }

void rebuildPhaseRuns(Tables& t) {
    for (auto& runs : t.phaseRuns)
        runs.clear();
    // Entries of one key keep their insertion order in the multimap.
    for (auto& [phase, entry] : t.phaseTable) {
        if (entry.typeId >= t.typeTable.size())
            continue;
        ComponentPoolBase* pool = t.typeTable[entry.typeId].pool;
        if (!pool)
            continue;
        t.phaseRuns[phaseSlot(phase)].push_back(
            Tables::PhaseRun{&entry, pool, &pool->idPool()});
    }
    t.phaseRunsStale = false;
}

} // namespace

void update(i32 phase) {
    Tables& t = tables();
    // Types are filed under single phase bits 0 to 30 alone.
    if (phase <= 0 || !std::has_single_bit(static_cast<u32>(phase)))
        return;
    if (t.phaseRunsStale)
        rebuildPhaseRuns(t);
    // A period given as the f32 nearest to 1/180 s (slightly above it) also
    // means every step.
    const f64 everyStep = static_cast<f64>(static_cast<f32>(1.0 / 180.0));
    const bool fixedPhase = phase <= static_cast<i32>(UpdatePhase::lastFixedPhase);
    const auto& runs = t.phaseRuns[phaseSlot(phase)];
    // Indexed, not iterated: nothing an update does adds to the list, but a
    // registration from inside one would rebuild it.
    for (std::size_t i = 0; i < runs.size() && !t.phaseRunsStale; ++i) {
        const Tables::PhaseRun run = runs[i];
        const u32 count = run.ids->usedCount();
        if (count == 0)
            continue;
        PhaseEntry& entry = *run.entry;
        ComponentPoolBase* pool = run.pool;
        const f64 period = static_cast<f64>(entry.period);
        if (!fixedPhase || !(period > everyStep)) {
            pool->update(static_cast<u32>(phase), 0, count);
            continue;
        }
        // Each step updates the share of the pool that brings every
        // component round once per period, continuing where the previous
        // step stopped and wrapping around the dense list.
        const f32 share = static_cast<f32>(static_cast<f64>(count) * (1.0 / 180.0) / period);
        const f32 s = share + entry.carry;
        if (s < static_cast<f32>(count)) {
            pool->update(static_cast<u32>(phase), static_cast<u32>(entry.carry), static_cast<u32>(s));
            entry.carry = s;
        } else {
            const f32 h = s - static_cast<f32>(count);
            pool->update(static_cast<u32>(phase), static_cast<u32>(entry.carry), count);
            pool->update(static_cast<u32>(phase), 0, static_cast<u32>(h));
            entry.carry = h;
        }
    }
}

void refreshRenderTransforms() {
    for (const TypeEntry& entry : tables().renderTypes) {
        if (!entry.pool)
            continue;
        const IdPool& ids = entry.pool->idPool();
        const u32 used = ids.usedCount();
        // Inactive renderers are refreshed too: they may be shown again
        // before their node changes next.
        for (u32 position = 0; position < used; ++position) {
            auto* renderer = static_cast<RenderBase2D*>(entry.pool->at(static_cast<u16>(ids.idAt(position))));
            const Node* node = renderer ? renderer->getNode() : nullptr;
            if (node && node->changedThisFrame())
                renderer->refreshRenderTransform();
        }
    }
}

void refreshRenderTransforms(Node* const* changed, std::size_t count) {
    const Tables& t = tables();
    if (t.renderTypes.empty())
        return;
    // Whichever is shorter: the renderers, each asking its node, or the
    // changed nodes, each asking its components. Both refresh the same
    // renderers, and a refresh depends on nothing but its own node.
    std::size_t renderers = 0;
    for (const TypeEntry& entry : t.renderTypes)
        if (entry.pool)
            renderers += entry.pool->idPool().usedCount();
    if (renderers <= count) {
        refreshRenderTransforms();
        return;
    }
    for (Node* const* it = changed; it != changed + count; ++it) {
        const Node* node = *it;
        if (!node->changedThisFrame())
            continue;
        for (Component* component : node->components()) {
            const u32 typeId = component->getType()->id;
            if (typeId < t.isRenderType.size() && t.isRenderType[typeId] && component->getNode() == node)
                static_cast<RenderBase2D*>(component)->refreshRenderTransform();
        }
    }
}

// ---- Types ------------------------------------------------------------------

ComponentType* findType(Symbol name) {
    if (name.empty())
        return nullptr;
    const auto& byName = tables().typesByName;
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

u32 getTypeId(Symbol name) { return typeIdOrNone(name); }

u32 typeIdOrNone(Symbol name) {
    const ComponentType* type = findType(name);
    return type ? type->id : ComponentType::noId;
}

bool isRegisteredType(Symbol name) { return findType(name) != nullptr; }

bool isAbstract(u32 typeId) {
    const Tables& t = tables();
    return typeId < t.typeTable.size() && t.typeTable[typeId].pool == nullptr;
}

bool isSubtypeOf(u32 typeId, u32 baseTypeId, bool includeSelf) {
    if (includeSelf && typeId == baseTypeId)
        return true;
    const ComponentType* type = getType(typeId);
    for (const ComponentType* parent = componentManagerParentOf(type); parent; parent = componentManagerParentOf(parent))
        if (parent->id == baseTypeId)
            return true;
    return false;
}

bool checkRequiredComponents(u32 typeId, const Node* node, std::vector<Symbol>* missing) {
    if (!node)
        return false;
    bool complete = true;
    for (const ComponentType* type = getType(typeId); type; type = componentManagerParentOf(type)) {
        for (Symbol required : type->requiredTypes) {
            const u32 requiredId = typeIdOrNone(required);
            bool present = false;
            for (const Component* component : node->components())
                if (component && isSubtypeOf(component->getType()->id, requiredId, true))
                    present = true;
            if (!present) {
                complete = false;
                if (missing)
                    missing->push_back(required);
            }
        }
    }
    return complete;
}

bool isDirectSubtype(Symbol typeName, Symbol parentName, bool includeSelf) {
    const ComponentType* type = findType(typeName);
    if (!type)
        return false;
    return type->parentName == parentName || (includeSelf && typeName == parentName);
}

const std::vector<TypeEntry>& typeTable() { return tables().typeTable; }
const std::map<Symbol, ComponentType*>& typesByName() { return tables().typesByName; }
const std::multimap<i32, PhaseEntry>& phaseTable() { return tables().phaseTable; }
const std::vector<TypeEntry>& renderTypes() { return tables().renderTypes; }

ComponentType* getType(u32 typeId) {
    const Tables& t = tables();
    return typeId < t.typeTable.size() ? t.typeTable[typeId].type : nullptr;
}

Symbol getTypeName(u32 typeId) {
    const ComponentType* type = getType(typeId);
    return type ? type->name : Symbol();
}

u32 typeCount() { return static_cast<u32>(tables().typeTable.size()); }

ComponentPoolBase* getPool(u32 typeId) {
    const Tables& t = tables();
    return typeId < t.typeTable.size() ? t.typeTable[typeId].pool : nullptr;
}

ComponentPoolBase* getPool(Symbol typeName) { return getPool(typeIdOrNone(typeName)); }

u32 usedCount(u32 typeId) {
    const ComponentPoolBase* pool = getPool(typeId);
    return pool ? pool->idPool().usedCount() : 0u;
}

u32 highWater(u32 typeId) {
    const ComponentPoolBase* pool = getPool(typeId);
    return pool ? pool->idPool().highWater() : 0u;
}

std::vector<Component*> getAllComponents(u32 typeId) {
    ComponentPoolBase* pool = getPool(typeId);
    return pool ? pool->getAll() : std::vector<Component*>();
}

void setAllActive(u32 typeId, bool active) {
    for (Component* component : getAllComponents(typeId))
        component->applyActive(active);
}

bool isValidHandle(Symbol typeName, PoolHandle handle) {
    const ComponentPoolBase* pool = getPool(typeName);
    return pool && pool->isValid(handle);
}

void freeByHandle(Symbol typeName, PoolHandle handle) {
    if (ComponentPoolBase* pool = getPool(typeName))
        pool->free(handle);
}

void appendAllComponents(std::vector<Component*>& out, Symbol typeName) {
    if (ComponentPoolBase* pool = getPool(typeName))
        pool->appendAll(out);
}

void writeDefXml(Symbol typeName, const Component::Def* def, TiXmlElement* element) {
    if (const ComponentPoolBase* pool = getPool(typeName))
        pool->writeDefXml(def, element);
}

// ---- Components by handle, id or name ---------------------------------------

Component* getComponent(PoolHandle handle) {
    ComponentPoolBase* pool = getPool(static_cast<u32>(handle.typeId()));
    return pool ? pool->get(handle) : nullptr;
}

Component* getComponentIfValid(u32 typeId, PoolHandle handle) {
    ComponentPoolBase* pool = getPool(typeId);
    return pool && pool->isValid(handle) ? pool->get(handle) : nullptr;
}

Component* createComponent(u32 typeId, Node* node, const Component::Def* def) {
    ComponentPoolBase* pool = getPool(typeId);
    if (!pool) {
        TUL_LOG_ERROR("can't create a component of type %u (%s): no pool", typeId, getTypeName(typeId).c_str());
        return nullptr;
    }
    return pool->allocate(def, node);
}

Component* createComponent(u32 typeId, PoolHandle node, const Component::Def* def) {
    Node* owner = nullptr;
    if (!node.isNull()) {
        // A component made for a node that is gone would belong to nobody.
        owner = Node::get(node);
        if (!owner) {
            TUL_LOG_ERROR("can't create a component of type %s for a node that no longer exists",
                          getTypeName(typeId).c_str());
            return nullptr;
        }
    }
    return createComponent(typeId, owner, def);
}

Component* createComponentByName(Symbol typeName, PoolHandle node, const Component::Def* def) {
    return createComponent(typeIdOrNone(typeName), node, def);
}

void destroyComponent(u32 typeId, PoolHandle handle) {
    if (ComponentPoolBase* pool = getPool(typeId))
        pool->free(handle);
}

void freeComponents(const std::vector<Component*>& list) {
    while (!list.empty()) {
        const std::size_t before = list.size();
        Component* component = list.back();
        ComponentPoolBase* pool = component ? getPool(component->getType()->id) : nullptr;
        if (pool)
            pool->free(component->handle());
        // A component that freeing did not detach (no pool, already free)
        // would keep the loop going forever.
        if (list.size() == before) {
            if (component && component->getNode())
                component->setNode(nullptr);
            if (list.size() == before) {
                TUL_LOG_ERROR("component list holds an entry that can't be freed");
                return;
            }
        }
    }
}

void getComponents(std::vector<Component*>& out, u32 typeId) {
    if (ComponentPoolBase* pool = getPool(typeId))
        pool->appendAll(out);
}

Component::Def* createDef(Symbol typeName, const Component::Def* source) {
    const ComponentPoolBase* pool = getPool(typeName);
    return pool ? pool->createDef(source) : nullptr;
}

void readDefXml(Symbol typeName, const TiXmlElement* element, Component::Def* def) {
    if (const ComponentPoolBase* pool = getPool(typeName))
        pool->readDefXml(element, def);
}

// ---- Searches in a list of components ---------------------------------------

Component* findComponent(u32 typeId, const std::vector<Component*>& list) {
    for (Component* component : list)
        if (component && component->getType()->id == typeId)
            return component;
    return nullptr;
}

Component* findComponentOfBaseType(u32 baseTypeId, const std::vector<Component*>& list) {
    for (Component* component : list)
        if (component && isSubtypeOf(component->getType()->id, baseTypeId, true))
            return component;
    return nullptr;
}

Component* findComponentByTypeName(Symbol typeName, const std::vector<Component*>& list) {
    if (typeName.empty())
        return nullptr;
    for (Component* component : list)
        if (component && component->getType()->name == typeName)
            return component;
    return nullptr;
}

Component* findComponentByName(Symbol name, const std::vector<Component*>& list) {
    if (name.empty())
        return nullptr;
    for (Component* component : list)
        if (component && component->name() == name)
            return component;
    return nullptr;
}

void collectComponentsOfType(std::vector<Component*>& out, u32 typeId, const std::vector<Component*>& list) {
    for (Component* component : list)
        if (component && component->getType()->id == typeId)
            out.push_back(component);
}

void collectComponentsOfBaseType(std::vector<Component*>& out, u32 baseTypeId,
                                 const std::vector<Component*>& list) {
    for (Component* component : list)
        if (component && isSubtypeOf(component->getType()->id, baseTypeId, true))
            out.push_back(component);
}

Component* findComponentByPath(Node* from, const char* path, bool pathHasNode) {
    if (!path)
        return nullptr;
    Node* node = from;
    if (pathHasNode)
        node = Node::findRelative(from, Symbol(path));
    if (!node)
        return nullptr;
    // Names that were never interned name no type and no component.
    const FixedSymbol typeName = FixedSymbol::find(PropertyPath::componentType(path).c_str());
    if (typeName.empty())
        return nullptr;
    const u32 typeId = typeIdOrNone(typeName);
    if (typeId == ComponentType::noId)
        return nullptr;
    const std::string instance = PropertyPath::componentName(path);
    // Without an instance name the first component of exactly that type
    // answers, as findComponent does.
    if (instance.empty())
        return findComponent(typeId, node->components());
    const Symbol name = Symbol::find(instance.c_str());
    if (name.empty())
        return nullptr;
    for (Component* component : node->components())
        if (component && component->getType()->id == typeId && component->name() == name)
            return component;
    return nullptr;
}

// ---- Properties of component types ------------------------------------------

namespace {

// The property registered under owner, separator and name joined (what
// PropertyManager::findProperty and findDefPropertyOf look up), the path
// formed on the stack: every attribute of every component of a level is
// looked up this way.
PropertyBase* findJoined(const char* owner, const char* separator, const char* name) {
    const PropertyManager& pm = PropertyManager::instance();
    const std::size_t ownerLength = std::strlen(owner);
    const std::size_t separatorLength = std::strlen(separator);
    const std::size_t nameLength = std::strlen(name);
    char path[512];
    if (ownerLength + separatorLength + nameLength >= sizeof path) {
        const std::string joined = std::string(owner) + separator + name;
        return pm.findPropertyByPath(FixedSymbol::find(joined.c_str()));
    }
    std::memcpy(path, owner, ownerLength);
    std::memcpy(path + ownerLength, separator, separatorLength);
    std::memcpy(path + ownerLength + separatorLength, name, nameLength + 1);
    return pm.findPropertyByPath(FixedSymbol::find(path));
}

// The definition property found lately for each pair of a type name and a
// property name, each then looked up along the type's bases once instead
// of at every component. Both the property registry and the type names
// only ever count up, so their sum changes whenever either does.
using RecentDefProperties = RecentLookups<PropertyBase*, 80>;

RecentDefProperties& recentDefProperties() {
    static RecentDefProperties recent;
    return recent;
}

} // namespace

PropertyBase* findProperty(Symbol typeName, const char* propertyName) {
    const ComponentType* type = findType(typeName);
    if (!type || !propertyName)
        return nullptr;
    for (const ComponentType* owner = type; owner; owner = componentManagerParentOf(owner))
        if (PropertyBase* property = findJoined(owner->name.c_str(), ".", propertyName))
            return property;
    return findJoined("Component", ".", propertyName);
}

PropertyBase* findDefProperty(Symbol typeName, const char* propertyName) {
    auto lookUp = [&]() -> PropertyBase* {
        const PropertyBase* live = findProperty(typeName, propertyName);
        return live ? findJoined(live->ownerClass.c_str(), "::Def.", live->name.c_str()) : nullptr;
    };
    if (typeName.empty() || !propertyName)
        return lookUp();
    RecentDefProperties& recent = recentDefProperties();
    PropertyBase* property = nullptr;
    const std::string_view typeText(typeName.c_str()), nameText(propertyName);
    if (recent.find(PropertyRevision::current() + typesRevision, typeText, nameText, property))
        return property;
    property = lookUp();
    recent.keep(typeText, nameText, property);
    return property;
}

void getDefProperties(std::vector<PropertyBase*>& out, Symbol typeName) {
    const ComponentType* type = findType(typeName);
    if (!type)
        return;
    const Tables& t = tables();
    const PropertyManager& pm = PropertyManager::instance();
    std::vector<FixedSymbol> owners;
    owners.push_back(FixedSymbol("Component::Def"));
    for (const ComponentType* owner = type; owner; owner = componentManagerParentOf(owner))
        if (owner->id < t.defOwners.size())
            owners.push_back(t.defOwners[owner->id]);
    u32 total = 0;
    for (FixedSymbol owner : owners)
        total += pm.countClassProperties(owner);
    out.reserve(out.size() + total);
    for (FixedSymbol owner : owners)
        pm.getClassProperties(out, owner);
}

void getProperties(std::vector<PropertyBase*>& out, Symbol typeName) {
    const ComponentType* type = findType(typeName);
    if (!type)
        return;
    const PropertyManager& pm = PropertyManager::instance();
    std::vector<FixedSymbol> owners;
    for (const ComponentType* owner = type; owner; owner = componentManagerParentOf(owner))
        owners.push_back(FixedSymbol(owner->name));
    owners.push_back(FixedSymbol("Component"));
    u32 total = 0;
    for (FixedSymbol owner : owners)
        total += pm.countClassProperties(owner);
    out.reserve(out.size() + total);
    for (FixedSymbol owner : owners)
        pm.getClassProperties(out, owner);
}

} // namespace ComponentManager
} // namespace TUL
