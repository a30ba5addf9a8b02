#pragma once
// One manager per resource kind, all built on this template. A manager does
// not scan folders: the scene load hands it definitions by name
// (addDefinition) and then one refresh brings the loaded set in line with
// them. New names are created, names defined again stay loaded (their scope
// follows the new definition and reload runs), names no longer defined are
// unloaded unless persistent. Persistent built-ins are left alone. A private copy that a kind makes at run time
// for one owner (isOwnedCopy) is left to that owner. Lookups fall back to
// the kind's default name.
//
// A concrete manager derives from ResourceManager<T> (T derives from
// Resource and names its definition record T::Definition), implements
// create, and adds init, parseDefinition and saveDefinitions of its own:
//
//   class WidgetManager : public ResourceManager<Widget> {
//   public:
//       static WidgetManager& instance();
//       Widget* create(FixedSymbol name, const Widget::Definition& definition) override {
//           auto widget = std::make_unique<Widget>(definition);
//           if (!widget->load()) return nullptr;
//           return add(name, std::move(widget));
//       }
//   };
//
// Both maps are ordered by symbol identity (pointer order), which is also
// the order refresh walks them in. Main thread only.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include "core/Symbol.h"
#include "platform/Logger.h"
#include "resources/Resource.h"

namespace TUL {

template <class T, class D = typename T::Definition>
class ResourceManager {
public:
    using Definition = D;
    using ResourceMap = std::map<FixedSymbol, T*>;
    using DefinitionMap = std::map<FixedSymbol, D*>;

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Frees the stored definitions. Loaded resources are not deleted here:
    // the engine clears every manager at shutdown while GL and the other
    // managers are still there.
    virtual ~ResourceManager() { deleteDefinitions(); }

    // Applies the definitions added since the last refresh, then forgets them.
    virtual void refresh();

    // The resource of that name, else the default resource, else null.
    virtual T* get(FixedSymbol name) const {
        if (T* found = find(name)) {
            return found;
        }
        return find(m_defaultName);
    }
    // For callers that know the name is loaded; null when it is not.
    virtual T* getUnchecked(FixedSymbol name) const { return find(name); }
    // The resource of that name or null; no fallback.
    virtual T* find(FixedSymbol name) const {
        auto found = m_resources.find(name);
        return found == m_resources.end() ? nullptr : found->second;
    }
    // Engine shutdown and test tear-down: everything goes.
    virtual void clear() { unloadAll(); }
    // Unloads every resource, persistent ones included. Definitions and the
    // default name stay.
    virtual void unloadAll() {
        while (!m_resources.empty()) {
            unload(m_resources.begin()->first);
        }
    }
    // Stores the definition under the name unless one is stored already
    // since the last refresh: the first definition of a name wins. Returns
    // whether it was stored; a refused definition is freed here.
    virtual bool addDefinition(FixedSymbol name, std::unique_ptr<D> definition) {
        if (!definition || m_definitions.count(name) != 0) {
            return false;
        }
        m_definitions.emplace(name, definition.release());
        return true;
    }
    // Builds the resource, registers it under the name (add) and returns it;
    // null when the kind can't build it. The definition stays the caller's.
    virtual T* create(FixedSymbol name, const D& definition) = 0;
    // A loaded resource was defined again. The definition dies when refresh
    // ends: keep no pointer to it.
    virtual void reload(FixedSymbol /*name*/, const D& /*definition*/) {}
    // Deletes the resource of that name and returns the position after its
    // entry; a name that is not loaded changes nothing (end() is returned).
    virtual typename ResourceMap::iterator unload(FixedSymbol name) {
        auto found = m_resources.find(name);
        if (found == m_resources.end()) {
            return m_resources.end();
        }
        T* resource = found->second;
        auto next = m_resources.erase(found);
        delete resource;
        return next;
    }

    // Whether the resource is one the engine made for itself (the editor's
    // skin and font, a bundle's entries): persistent, and declared by no
    // resource file. It keeps its own (empty) scope whatever a level's
    // resource file says of its name.
    static bool isBuiltIn(T& resource) { return resource.isPersistent() && resource.definition()->scope.empty(); }

    // Whether the resource is a private copy made at run time for one owner
    // (a drawing component's material instance). No resource file defines
    // it and its owner holds a plain pointer to it until it unloads it, so
    // refresh neither unloads it nor applies a definition of its name to it.
    virtual bool isOwnedCopy(const T& /*resource*/) const { return false; }

    FixedSymbol defaultName() const { return m_defaultName; }
    void setDefaultName(FixedSymbol name) { m_defaultName = name; }
    const ResourceMap& resources() const { return m_resources; }
    const DefinitionMap& definitions() const { return m_definitions; }

    // The loaded resources whose definition has this scope, in byte order of
    // their names: the order resource files are written in.
    std::vector<T*> resourcesOfScope(FixedSymbol scope) const {
        std::vector<T*> out;
        for (const auto& [name, resource] : m_resources) {
            if (resource->definition()->scope == scope) {
                out.push_back(resource);
            }
        }
        std::sort(out.begin(), out.end(),
                  [](T* a, T* b) { return std::strcmp(a->name().c_str(), b->name().c_str()) < 0; });
        return out;
    }

protected:
    // Names the resource and enters it in the map; returns it. A name that
    // is taken keeps its resource and the new one is deleted (null returned).
    T* add(FixedSymbol name, std::unique_ptr<T> resource) {
        if (!resource || m_resources.count(name) != 0) {
            return nullptr;
        }
        resource->setName(name);
        T* raw = resource.release();
        m_resources.emplace(name, raw);
        return raw;
    }

    ResourceMap m_resources;
    DefinitionMap m_definitions;
    FixedSymbol m_defaultName;

private:
    void deleteDefinitions() {
        for (auto& [name, definition] : m_definitions) {
            delete definition;
        }
        m_definitions.clear();
    }
};

template <class T, class D>
void ResourceManager<T, D>::refresh() {
    for (auto it = m_resources.begin(); it != m_resources.end();) {
        if (it->second->isPersistent() || isOwnedCopy(*it->second) || m_definitions.count(it->first) != 0) {
            ++it;
            continue;
        }
        const FixedSymbol name = it->first;
        TUL_LOG_PART("Unloading %s", name.c_str());
        it = unload(name);
        TUL_LOG(" - done");
    }
    for (const auto& [name, definition] : m_definitions) {
        T* loaded = find(name);
        if (!loaded) {
            TUL_LOG_PART("Loading %s", name.c_str());
            create(name, *definition);
            TUL_LOG(" - done");
            continue;
        }
        if (isOwnedCopy(*loaded)) {
            // Replacing it would leave its owner with a deleted object.
            TUL_LOG("%s is a private copy in use: its definition is not applied", name.c_str());
            continue;
        }
        if (isBuiltIn(*loaded)) {
            // It belongs to no level: taking a level's scope would have every
            // later save of that scope write it into its resource file.
            TUL_LOG("%s is built in: a resource file's definition of it is not applied", name.c_str());
            continue;
        }
        loaded->definition()->scope = definition->scope;
        reload(name, *definition);
    }
    deleteDefinitions();
}

} // namespace TUL
