/*
 * Writes a row's text into a template's definition, then carries it on to the objects made from
 * that template. The definition comes first and is written even when nothing can be passed on.
 * Each recorded instance that does not override the property then gets the text twice, in its own
 * definition if it has one and in its live value. Reading uses the template's definition alone.
 */
#include "ui/tulved/examiner/TemplateNodeController.h"

#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace Gwen::Controllers {

void TemplateNodeController::setValueText(const std::string& text) {
    if (!defProperty || !def) return;
    defProperty->fromText(def, text.c_str());
    const bool nodeTemplate_ = nodeTemplate && nodeTemplate->kind == 1;
    TUL::PropertyBase* live = nodeTemplate_
                                  ? TUL::PropertyManager::instance().findProperty("Node", defProperty->name.c_str())
                                  : TUL::ComponentManager::findProperty(ownerClass, defProperty->name.c_str());
    // By now the definition holds the new text; a read-only property, or one with no runtime
    // counterpart, only stops the pass over the instances.
    if (!live || defProperty->readOnly || !nodeTemplate) return;
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    // The list may hold objects that have gone since; only those the
    // template manager still keeps a record of are written.
    const std::vector<const void*> instances = nodeTemplate->instances;
    for (const void* instance : instances) {
        if (!templates.getInstanceInfo(instance) || templates.isOverridden(instance, defProperty)) continue;
        void* object = const_cast<void*>(instance);
        // The instance pointer is untyped, so the cast has to follow the template's kind.
        void* ownDef = nodeTemplate_ ? static_cast<void*>(static_cast<TUL::Node*>(object)->def())
                                     : static_cast<void*>(static_cast<TUL::Component*>(object)->ownDef());
        if (ownDef) defProperty->fromText(ownDef, text.c_str());
        live->fromText(object, text.c_str());
    }
}

std::string TemplateNodeController::getValueText() {
    std::string text;
    if (defProperty && def) defProperty->toText(def, text);
    return text;
}

} // namespace Gwen::Controllers
