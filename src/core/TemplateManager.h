#pragma once
// STAND-IN for the template manager: only the instance records that the
// component model reads (which properties an object made from a template
// overrides, and the template's own definition). Replaced by the real
// templates (loading, derivation, instantiation, saving) when they land.
#include <map>
#include <set>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {

class PropertyBase;

class TemplateBase {
public:
    virtual ~TemplateBase() = default;
    // 0 component template, 1 node template.
    u32 kind = 0;
    Symbol name;
};

class ComponentTemplate : public TemplateBase {
public:
    ComponentTemplate() { kind = 0; }
    ~ComponentTemplate() override { delete def; }
    FixedSymbol typeName;
    // Owned.
    Component::Def* def = nullptr;
};

// What an object made from a template remembers of it.
struct TemplateInstanceRecord {
    // The template the object was made from.
    TemplateBase* templ = nullptr;
    // The properties the object changed relative to its template.
    std::set<const PropertyBase*> overrides;
    // 0 node instance, 1 component instance, 2 derived template.
    u32 kind = 0;
};

class TemplateManager {
public:
    using InstanceRecord = TemplateInstanceRecord;

    static TemplateManager& instance();

    InstanceRecord* getInstanceInfo(const void* object) const;
    // Files the record under the object (owned from then on; an older
    // record of the object is deleted).
    void addInstance(const void* object, InstanceRecord* record);
    // Forgets the object's record, if any.
    void removeInstance(const void* object);
    bool isOverridden(const void* object, const PropertyBase* property) const;
    void setOverridden(const void* object, const PropertyBase* property, bool overridden);
    // Deletes every record.
    void clear();

private:
    TemplateManager() = default;
    std::map<const void*, InstanceRecord*> m_records;
};

} // namespace TUL
