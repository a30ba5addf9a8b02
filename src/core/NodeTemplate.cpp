// Node templates: instantiation into live nodes and writing a template back
// as a "node" element.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <tinyxml.h>
#include <vector>

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/TemplateDetail.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "utils/XmlUtils.h"

namespace TUL {

using namespace TemplateDetail;

namespace {

// The name a node was given on creation, or the empty symbol when it is
// named by its handle.
Symbol givenName(const Node* node) {
    if (node->def() && !node->def()->name.empty())
        return node->def()->name;
    char number[24];
    std::snprintf(number, sizeof number, "%" PRIu64, node->handle().value());
    return std::strcmp(node->name().c_str(), number) == 0 ? Symbol() : node->name();
}

} // namespace

NodeTemplate::~NodeTemplate() {
    for (ComponentTemplate* component : components)
        delete component;
    for (NodeTemplate* child : children)
        delete child;
}

Node* NodeTemplate::instantiate(const char* nodeName, Symbol scope) {
    Node* node = NodeUtils::createNode(nodeName, scope);
    if (!node)
        return nullptr;
    applyTo(node, nullptr, scope);
    return node;
}

void NodeTemplate::applyTo(Node* node, const TiXmlElement* element, Symbol scope) {
    if (!node)
        return;
    TemplateManager& manager = TemplateManager::instance();

    // A stub of an object deleted from the instance: no children, no
    // components. It keeps its name and the deletion marker (as its only
    // override), so saving writes the stub back and the template's object
    // stays deleted.
    if (element && element->Attribute("deleted") && std::strcmp(element->Attribute("deleted"), "true") == 0) {
        auto* stub = new Node::Def();
        stub->name = attributeSymbol(element, "name");
        stub->deleted = true;
        node->setDef(stub);
        node->applyDef(*stub);
        auto* record = new TemplateManager::InstanceRecord();
        record->templ = this;
        record->kind = 0;
        if (const PropertyBase* deleted = nodeDefProperty("deleted"))
            record->overrides.insert(deleted);
        manager.addInstance(node, record);
        return;
    }

    // Children: the template's, with the element's children matched by name
    // and the element's new ones in their places.
    for (const auto& pair : manager.mergeChildren(this, element)) {
        const Symbol childName = pair.second ? pair.second->def.name : attributeSymbol(pair.first, "name");
        Node* child = Node::create(childName.get(), scope);
        if (!child)
            continue;  // the full pool has reported itself
        node->addChild(child->handle());
        if (pair.second)
            pair.second->applyTo(child, pair.first, scope);
        else
            child->loadFromXml(pair.first, scope);
    }

    // Definition: the root template's values, then each template's
    // overrides from the root outwards, so what no template overrides
    // follows the root template as it is now.
    TemplateManager::Chain chain;
    const auto* root = static_cast<const TemplateBase*>(manager.getRootTemplate(static_cast<TemplateBase*>(this), &chain));
    const NodeTemplate* rootTemplate = this;
    if (root->kind == 1)
        rootTemplate = static_cast<const NodeTemplate*>(root);
    else
        chain.clear();
    auto* def = new Node::Def(rootTemplate->def);
    for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry) {
        const auto* link = static_cast<const NodeTemplate*>(static_cast<const TemplateBase*>(entry->first));
        for (const PropertyBase* property : entry->second->overrides)
            if (isNodeDefProperty(property))
                property->copy(&link->def, def);
    }

    auto* record = new TemplateManager::InstanceRecord();
    record->templ = this;
    record->kind = 0;
    const bool namedByElement = readNodeOverrides(element, def, *record);
    // A template without a name of its own keeps the name the node was
    // created with (game code instantiating by name).
    if (def->name.empty() && !namedByElement)
        def->name = givenName(node);

    node->setDef(def);
    node->applyDef(*def);
    manager.addInstance(node, record);

    // Components: the template's, each with the element's values for it,
    // then the element's own extra components.
    std::map<const ComponentTemplate*, const TiXmlElement*> matches;
    std::vector<const TiXmlElement*> extras;
    if (element)
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
            manager.matchComponent(this, child, matches, extras);
    for (ComponentTemplate* componentTemplate : components) {
        Component* component = node->addComponentByName(componentTemplate->typeName, nullptr);
        if (!component) {
            TUL_LOG_ERROR("component %s of template %s could not be added to %s", componentTemplate->typeName.c_str(),
                          name.c_str(), node->name().c_str());
            continue;
        }
        auto matched = matches.find(componentTemplate);
        componentTemplate->applyTo(component, matched == matches.end() ? nullptr : matched->second);
    }
    for (const TiXmlElement* extra : extras) {
        const FixedSymbol type = concreteComponentType(extra->Value());
        if (type.empty()) {
            reportMissingComponent(extra->Value(), node);
            continue;
        }
        if (Component* component = node->addComponentByName(type, nullptr))
            component->loadDef(extra);
    }

    node->initialize(nullptr);
}

void NodeTemplate::getInstances(std::vector<const void*>& out, bool recursive) const {
    out.insert(out.end(), instances.begin(), instances.end());
    if (!recursive)
        return;
    for (const TemplateBase* templ : derived)
        if (templ && templ->kind == 1)
            static_cast<const NodeTemplate*>(templ)->getInstances(out, true);
}

bool NodeTemplate::save(TiXmlNode* parent) const {
    if (!parent)
        return false;
    auto* element = new TiXmlElement("node");
    if (!name.empty())
        element->SetAttribute("templateName", name.c_str());

    const TemplateManager::InstanceRecord* record =
        TemplateManager::instance().getInstanceInfo(static_cast<const TemplateBase*>(this));
    bool written = record == nullptr;
    // Only a template entered under its name is a "ref": a part of another
    // template (a template pasted into a base as a child keeps its
    // "templateName") is found again by its place, and a "ref" to it would
    // name no template at the next load.
    if (record && record->templ && !record->templ->name.empty()) {
        written = true;
        if (TemplateManager::instance().getTemplate(record->templ->name) == record->templ)
            element->SetAttribute("ref", record->templ->name.c_str());
    }

    std::vector<PropertyBase*> properties;
    PropertyManager::instance().getClassProperties(properties, FixedSymbol("Node::Def"));
    if (writeTemplateAttributes(properties, &def, record, element))
        written = true;

    if (saveSiblings(element, children, [](const NodeTemplate* child) { return SavedSibling{"node", child->def.name}; },
                     [&](const NodeTemplate* child) { return child->save(element) ? 1 : 0; }))
        written = true;
    const auto componentName = [](const ComponentTemplate* component) {
        return SavedSibling{component->typeName.c_str(), component->def ? component->def->name : Symbol()};
    };
    if (saveSiblings(element, components, componentName,
                     [&](const ComponentTemplate* component) { return component->save(element) ? 1 : 0; }))
        written = true;

    return XmlUtils::appendOrDiscard(parent, element, written);
}

} // namespace TUL
