#pragma once
// The base of everything a level draws or reads by name: textures, atlases,
// fonts, materials, shaders, animations, force grids, language tables and
// sounds. A resource is owned by the manager of its kind (ResourceManager.h)
// and shared by name; users look it up and hold plain pointers, never owning
// it. Names, scopes and paths are fixed symbols so that they outlive the
// level symbols cleared at every scene unload.
#include "core/Symbol.h"

namespace TUL {

class Resource {
public:
    // What a resource file says about one resource. Each kind derives its
    // own record with its fields (a file path at least); records are plain
    // and copied by value, and a resource keeps a copy of the one it was
    // created from.
    struct Definition {
        // The scope whose resource file declared the resource ("global",
        // "project", an environment or "level"); empty for built-ins.
        FixedSymbol scope;
    };

    Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    virtual ~Resource() = default;

    // The resource's own copy of its definition. The manager writes only the
    // scope through it.
    virtual Definition* definition() = 0;

    // The name its manager registered it under (empty until then).
    FixedSymbol name() const { return m_name; }
    void setName(FixedSymbol name) { m_name = name; }

    // A persistent resource survives every refresh, defined or not. Kinds
    // that own other resources extend this to mark those too.
    bool isPersistent() const { return m_persistent; }
    virtual void setPersistent(bool persistent) { m_persistent = persistent; }

private:
    FixedSymbol m_name;
    bool m_persistent = false;
};

} // namespace TUL
