#include "core/TemplateManager.h"

namespace TUL {

bool TemplateBase::save(TiXmlNode* /*parent*/) const { return false; }

ComponentTemplate::~ComponentTemplate() { delete def; }

NodeTemplate::~NodeTemplate() {
    for (ComponentTemplate* component : components)
        delete component;
    for (NodeTemplate* child : children)
        delete child;
}

// Replaced by the template writers.
bool ComponentTemplate::save(TiXmlNode* /*parent*/) const { return false; }
bool NodeTemplate::save(TiXmlNode* /*parent*/) const { return false; }

bool TemplateManager::isInstance(const void* object) const {
    const InstanceRecord* record = getInstanceInfo(object);
    return record && record->templ && !record->templ->name.empty();
}

TemplateManager& TemplateManager::instance() {
    static TemplateManager* manager = new TemplateManager();
    return *manager;
}

TemplateManager::InstanceRecord* TemplateManager::getInstanceInfo(const void* object) const {
    auto found = m_records.find(object);
    return found == m_records.end() ? nullptr : found->second;
}

void TemplateManager::addInstance(const void* object, InstanceRecord* record) {
    if (!object || !record)
        return;
    auto found = m_records.find(object);
    if (found != m_records.end()) {
        if (found->second != record)
            delete found->second;
        found->second = record;
        return;
    }
    m_records.emplace(object, record);
}

void TemplateManager::removeInstance(const void* object) {
    auto found = m_records.find(object);
    if (found == m_records.end())
        return;
    delete found->second;
    m_records.erase(found);
}

bool TemplateManager::isOverridden(const void* object, const PropertyBase* property) const {
    const InstanceRecord* record = getInstanceInfo(object);
    return record && record->overrides.count(property) != 0;
}

void TemplateManager::setOverridden(const void* object, const PropertyBase* property, bool overridden) {
    InstanceRecord* record = getInstanceInfo(object);
    if (!record)
        return;
    if (overridden)
        record->overrides.insert(property);
    else
        record->overrides.erase(property);
}

void TemplateManager::clear() {
    for (auto& entry : m_records)
        delete entry.second;
    m_records.clear();
}

} // namespace TUL
