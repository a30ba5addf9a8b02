// Component templates: a component type with a definition, part of a node
// template. Applying one gives a component its definition from the root of
// the template chain plus the chain's overrides.
#include <tinyxml.h>
#include <vector>

#include "componentsystem/ComponentManager.h"
#include "core/TemplateDetail.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "platform/Logger.h"
#include "utils/XmlUtils.h"

namespace TUL {

using namespace TemplateDetail;

ComponentTemplate::~ComponentTemplate() {
    delete def;
    def = nullptr;
}

void ComponentTemplate::applyTo(Component* component, const TiXmlElement* element) {
    if (!component)
        return;
    TemplateManager& manager = TemplateManager::instance();
    const ComponentType* type = component->getType();
    // The definition is read as the component's own type: any other would
    // be read through the wrong layout.
    if (!type || type->name != typeName || !def) {
        TUL_LOG_ERROR("component template of type %s can't be applied to a component of type %s",
                      typeName.c_str(), type ? type->name.c_str() : "(none)");
        return;
    }

    TemplateManager::Chain chain;
    const auto* root = static_cast<const TemplateBase*>(manager.getRootTemplate(static_cast<TemplateBase*>(this), &chain));
    const ComponentTemplate* rootTemplate = this;
    if (root->kind == 0 && static_cast<const ComponentTemplate*>(root)->typeName == typeName &&
        static_cast<const ComponentTemplate*>(root)->def)
        rootTemplate = static_cast<const ComponentTemplate*>(root);
    else
        chain.clear();

    Component::Def* own = ComponentManager::createDef(typeName, rootTemplate->def);
    if (!own) {
        TUL_LOG_ERROR("no definition for component type %s", typeName.c_str());
        return;
    }
    // From the root outwards: each template's overrides win over its base.
    for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry) {
        const auto* link = static_cast<const ComponentTemplate*>(static_cast<const TemplateBase*>(entry->first));
        for (const PropertyBase* property : entry->second->overrides)
            if (isComponentDefProperty(property, typeName))
                property->copy(link->def, own);
    }

    auto* record = new TemplateManager::InstanceRecord();
    record->templ = this;
    record->kind = 1;
    readComponentOverrides(element, typeName, own, *record);
    own->typeName = typeName;
    component->readDef(own, true);
    component->setOwnDef(own);
    manager.addInstance(component, record);
}

bool ComponentTemplate::save(TiXmlNode* parent) const {
    if (!parent || typeName.empty() || !def)
        return false;
    const TemplateManager::InstanceRecord* record =
        TemplateManager::instance().getInstanceInfo(static_cast<const TemplateBase*>(this));
    // A derived part that changes nothing leaves no trace.
    if (record && record->overrides.empty())
        return false;

    std::vector<PropertyBase*> properties;
    ComponentManager::getDefProperties(properties, typeName);
    auto* element = new TiXmlElement(typeName.c_str());
    const bool written = writeTemplateAttributes(properties, def, record, element) || record == nullptr;
    return XmlUtils::appendOrDiscard(parent, element, written);
}

} // namespace TUL
