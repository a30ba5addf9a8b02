// The "node" element: loading a node tree from it, making definition trees
// of live subtrees, and writing live nodes and definition trees back.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "core/Node.h"
#include "core/EditorView.h"
#include "core/NodePhysicsLink.h"
#include "core/TemplateDetail.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "utils/CompactXml.h"
#include "utils/MathUtils.h"
#include "utils/XmlUtils.h"

namespace TUL {

using TemplateDetail::SavedSibling;
using TemplateDetail::saveSiblings;

namespace {

constexpr u32 errorLevel = 2;

bool isTrue(const char* text) { return text && std::strcmp(text, "true") == 0; }

// Editor messages are formatted into a bounded buffer, as the editor shows
// them.
void notifyError(Node* node, const char* format, const char* a, const char* b = nullptr) {
    char message[2048];
    std::snprintf(message, sizeof message, format, a ? a : "", b ? b : "");
    TUL_LOG_ERROR("%s", message);
    EditorView::current().notifyNode(errorLevel, message, node);
}

std::vector<PropertyBase*> defProperties() {
    // Asked each time: the property manager may be cleared and refilled
    // (engine shutdown, tests), and a kept list would dangle.
    std::vector<PropertyBase*> list;
    PropertyManager::instance().getClassProperties(list, FixedSymbol("Node::Def"));
    return list;
}

// Sets the definition attributes (never "name"), in registration order;
// `write` decides each. Whether any was set.
template <class Decide> bool writeDefAttributes(const Node::Def& def, TiXmlElement* element, Decide write) {
    bool any = false;
    std::string text;
    for (const PropertyBase* property : defProperties()) {
        if (property->typeCode == ValueType::None || !property->serialisable)
            continue;
        if (std::strcmp(property->name.c_str(), "name") == 0)
            continue;
        if (!write(property))
            continue;
        property->toText(&def, text);
        element->SetAttribute(property->name.c_str(), text.c_str());
        any = true;
    }
    return any;
}

// A "node" element with the name and, for an instance, its template.
TiXmlElement* newNodeElement(Symbol name, const TemplateInstanceRecord* record) {
    auto* element = new TiXmlElement("node");
    if (!name.empty())
        element->SetAttribute("name", name.c_str());
    // A part of a template that kept a "templateName" of its own (a template
    // pasted into another) is found by its place, not by a "ref".
    if (record && record->templ && !record->templ->name.empty() &&
        TemplateManager::instance().getTemplate(record->templ->name) == record->templ)
        element->SetAttribute("ref", record->templ->name.c_str());
    return element;
}

// A copy of an instance record for another object made from the same
// template (a definition tree made from a live instance).
void copyInstanceRecord(const void* from, const void* to) {
    TemplateManager& templates = TemplateManager::instance();
    const TemplateInstanceRecord* record = templates.getInstanceInfo(from);
    if (!record)
        return;
    auto* copy = new TemplateInstanceRecord(*record);
    templates.addInstance(to, copy);
}

// Body-carrying descendants below a node, not below another body: they are
// simulated in world space and follow no parent transform while physics runs.
void collectChildBodies(Node* node, NodePhysicsLink* link, std::vector<Node*>& out) {
    for (Node* child : node->children()) {
        if (link->hasBody(child))
            out.push_back(child);
        else
            collectChildBodies(child, link, out);
    }
}

} // namespace

// ---- Loading ------------------------------------------------------------------

namespace {

// The two forms a node element is loaded from: TinyXML's, and the compact
// tree a level file is read into. The loader below reads both alike; what
// takes TinyXML elements only (templates, elements kept verbatim) gets one
// made from the compact element.
class TinyElement {
public:
    explicit TinyElement(const TiXmlElement* element) : m_element(element) {}
    explicit operator bool() const { return m_element != nullptr; }
    const char* name() const { return m_element->Value(); }
    const char* attribute(const char* name) const { return m_element->Attribute(name); }
    TinyElement firstChild(const char* name = nullptr) const {
        return TinyElement(name ? m_element->FirstChildElement(name) : m_element->FirstChildElement());
    }
    TinyElement next(const char* name = nullptr) const {
        return TinyElement(name ? m_element->NextSiblingElement(name) : m_element->NextSiblingElement());
    }
    void readDefAttributes(Node::Def& def) const { Node::readDefAttributes(def, m_element); }
    void loadComponentDef(Component& component) const { component.loadDef(m_element); }
    const TiXmlElement* tinyXml(std::unique_ptr<TiXmlElement>& /*holder*/) const { return m_element; }

private:
    const TiXmlElement* m_element;
};

class CompactElement {
public:
    CompactElement(const CompactXml& xml, u32 element) : m_xml(&xml), m_element(element) {}
    explicit operator bool() const { return m_element != CompactXml::none; }
    const char* name() const { return m_xml->name(m_element); }
    const char* attribute(const char* name) const { return m_xml->attribute(m_element, name); }
    CompactElement firstChild(const char* name = nullptr) const {
        return CompactElement(*m_xml, m_xml->firstChildElement(m_element, name));
    }
    CompactElement next(const char* name = nullptr) const {
        return CompactElement(*m_xml, m_xml->nextSiblingElement(m_element, name));
    }
    void readDefAttributes(Node::Def& def) const {
        Node::readDefAttributes(def, m_xml->attributes(m_element), m_xml->attributeCount(m_element));
    }
    void loadComponentDef(Component& component) const {
        component.loadDef(m_xml->attributes(m_element), m_xml->attributeCount(m_element));
    }
    const TiXmlElement* tinyXml(std::unique_ptr<TiXmlElement>& holder) const {
        holder = m_xml->toTinyXml(m_element);
        return holder.get();
    }

private:
    const CompactXml* m_xml;
    u32 m_element;
};

// A non-empty attribute value, else null.
template <class Element> const char* attributeOrNull(const Element& element, const char* name) {
    const char* value = element.attribute(name);
    return value && value[0] ? value : nullptr;
}

} // namespace

Node* Node::createFromXml(const TiXmlElement* element, Symbol scope) {
    if (!element) {
        TUL_LOG_ERROR("no element to create a node from");
        return nullptr;
    }
    Node* node = create(element->Attribute("name"), scope);
    if (!node)
        return nullptr; // the full pool has reported itself
    node->loadFromXml(element, scope);
    return node;
}

Node* Node::createFromCompact(const CompactXml& xml, u32 element, Symbol scope) {
    if (element == CompactXml::none) {
        TUL_LOG_ERROR("no element to create a node from");
        return nullptr;
    }
    Node* node = create(xml.attribute(element, "name"), scope);
    if (!node)
        return nullptr; // the full pool has reported itself
    node->loadElement(CompactElement(xml, element), scope);
    return node;
}

Node* Node::createFromTemplate(const char* templateName, const char* nodeName, Symbol scope) {
    NodeTemplate* templ = TemplateManager::instance().getNodeTemplate(Symbol::find(templateName ? templateName : ""));
    Node* node = create(nodeName, scope);
    if (!node)
        return nullptr;
    if (!templ) {
        TUL_LOG_ERROR("template %s not found (requested for %s)", templateName ? templateName : "",
                      nodeName ? nodeName : "");
        return node;
    }
    templ->applyTo(node, nullptr, scope);
    return node;
}

void Node::loadFromXml(const TiXmlElement* element, Symbol scope) {
    if (element)
        loadElement(TinyElement(element), scope);
}

template <class Element> void Node::loadElement(const Element& element, Symbol scope) {
    // An instance of a template: the template builds the node.
    if (const char* ref = attributeOrNull(element, "ref")) {
        std::unique_ptr<TiXmlElement> holder;
        const TiXmlElement* tiny = element.tinyXml(holder);
        if (NodeTemplate* templ = TemplateManager::instance().getNodeTemplate(Symbol::find(ref))) {
            templ->applyTo(this, tiny, scope);
            return;
        }
        notifyError(this, "template %s not found (reqested by %s)", ref, element.attribute("name"));
        // The node stays empty and uninitialised, but keeps the element, so
        // saving the level writes the reference back instead of dropping the
        // object while its template is missing.
        auto* def = new Def();
        def->name = Symbol(element.attribute("name"));
        def->verbatim = holder ? holder.release() : static_cast<TiXmlElement*>(tiny->Clone());
        setDef(def);
        return;
    }

    // A stub for an object deleted from a template: it keeps only its name
    // and the marker, which saving writes back so the object stays deleted.
    if (isTrue(element.attribute("deleted"))) {
        auto* def = new Def();
        def->name = Symbol(element.attribute("name"));
        def->deleted = true;
        setDef(def);
        applyDef(*def);
        return;
    }

    for (Element childElement = element.firstChild("node"); childElement; childElement = childElement.next("node")) {
        Node* child = create(childElement.attribute("name"), scope);
        if (!child)
            continue; // the full pool has reported itself
        addChild(child->handle());
        child->loadElement(childElement, scope);
    }

    auto* def = new Def();
    element.readDefAttributes(*def);
    setDef(def);
    applyDef(*def);

    // Older level files gave a node its pivot as a plain child named
    // "pivot". A "pivot" with components or children of its own is an
    // object of the level like any other and stays.
    const Symbol pivotName = Symbol::find("pivot");
    Node* pivotChild = pivotName.empty() ? nullptr : findChild(pivotName, false);
    if (pivotChild && (!pivotChild->components().empty() || !pivotChild->children().empty()))
        pivotChild = nullptr;
    if (pivotChild) {
        setPivot(pivotChild->position());
        m_def->pivot = pivotChild->position();
        removeChild(pivotChild->handle());
        // Destroyed now rather than in the next node pass: a node waiting
        // there would still point at this node as its parent, so a scene
        // unloaded before that pass would skip it and leave it in the pool.
        // It was never initialised, so nothing but the pool knows it.
        pivotChild->destroyNow(false);
    }

    for (Element componentElement = element.firstChild(); componentElement;
         componentElement = componentElement.next()) {
        const char* typeText = componentElement.name();
        if (std::strcmp(typeText, "node") == 0)
            continue;
        // Abstract types have no pool: nothing of them can be made either.
        const FixedSymbol typeName = TemplateDetail::concreteComponentType(typeText);
        if (typeName.empty()) {
            TemplateDetail::reportMissingComponent(typeText, this);
            continue;
        }
        Component* component = addComponentByName(typeName, nullptr);
        if (!component)
            continue; // its full pool has reported itself
        const char* ref = attributeOrNull(componentElement, "ref");
        ComponentTemplate* templ =
            ref ? TemplateManager::instance().getComponentTemplate(Symbol::find(ref)) : nullptr;
        // Component templates are not entered by name, so a "ref" finds
        // none: the element is then read as a plain component.
        if (templ) {
            std::unique_ptr<TiXmlElement> holder;
            templ->applyTo(component, componentElement.tinyXml(holder));
        } else {
            componentElement.loadComponentDef(*component);
        }
    }

    initialize(nullptr);
}

// ---- Definition trees -------------------------------------------------------------

Node::Def* Node::createDef(bool settlePhysics) {
    NodePhysicsLink* link = settlePhysics ? nodePhysicsLink() : nullptr;
    std::vector<Node*> childBodies;
    bool unmirrored = false;
    const bool settles = link && link->hasBody(this);
    if (settles) {
        unmirrored = link->unmirrorAnimationControllers();
        if (unmirrored)
            link->stepWorld(1.0f / 180.0f);
        setPosition(link->bodyPosition(this));
        setRotation(link->bodyAngle(this));
        // Child bodies are stored relative to their parents.
        collectChildBodies(this, link, childBodies);
        for (Node* child : childBodies) {
            M23f world = child->worldTransform();
            M33f local = child->m_parent->getInverseWorldTransform() * MathUtils::m33FromM23(world);
            child->setUseParentTransform(true);
            child->setLocalTransformM33f(local);
        }
    }

    auto* def = new Def();
    storeInDef(*def);
    def->scope = m_scope;
    if (m_def && m_def->verbatim)
        def->verbatim = static_cast<TiXmlElement*>(m_def->verbatim->Clone());
    copyInstanceRecord(this, def);

    for (Node* child : m_children)
        def->children.push_back(child->createDef(false));

    for (Component* component : m_components) {
        if (component->noSave())
            continue;
        Component::Def* componentDef = component->createDef();
        if (!componentDef)
            continue; // a class without a definition of its own
        componentDef->typeName = component->getType()->name;
        copyInstanceRecord(component, componentDef);
        def->components.push_back(componentDef);
    }

    if (settles) {
        for (Node* child : childBodies) {
            M23f world = child->m_parent->worldTransform();
            child->applyLocalTransform(world);
            child->setUseParentTransform(false);
            child->setLocalTransform(world);
        }
        if (unmirrored)
            link->remirrorAnimationControllers();
    }
    return def;
}

// ---- Writing ----------------------------------------------------------------------

bool Node::save(TiXmlNode* parent, bool ignoreTemplate, bool nested) {
    if (!parent)
        return false;
    if (!m_def) {
        // Only a node whose template reference could not be resolved lacks
        // one, and that node keeps its element instead.
        TUL_LOG_ERROR("node %s has no definition and is not saved", m_fullName.c_str());
        return false;
    }
    if (m_def->verbatim) {
        parent->InsertEndChild(*m_def->verbatim);
        return true;
    }

    TemplateManager& templates = TemplateManager::instance();
    const TemplateInstanceRecord* record = ignoreTemplate ? nullptr : templates.getInstanceInfo(this);
    auto* element = newNodeElement(m_def->name, record);

    // Only an unchanged part of a template instance may leave no trace: a
    // node of its own (an extra child of an instance) is always written.
    bool written = !nested || !record;
    const bool childrenNested = record != nullptr;
    const auto nodeName = [](const Node* child) {
        return SavedSibling{"node", child->m_def ? child->m_def->name : Symbol()};
    };
    if (saveSiblings(element, m_children, nodeName, [&](Node* child) {
            if (child->m_scope != m_scope)
                return -1;
            return child->save(element, ignoreTemplate && !templates.isInstance(child), childrenNested) ? 1 : 0;
        }))
        written = true;
    const auto componentName = [](const Component* component) {
        return SavedSibling{component->getType()->name.c_str(), component->name()};
    };
    if (saveSiblings(element, m_components, componentName,
                     [&](Component* component) { return component->saveXml(element, ignoreTemplate) ? 1 : 0; }))
        written = true;

    const bool anyAttribute = writeDefAttributes(*m_def, element, [&](const PropertyBase* property) {
        return record ? record->overrides.count(property) != 0 : !property->isDefault(m_def);
    });
    if (anyAttribute)
        written = true;

    return XmlUtils::appendOrDiscard(parent, element, written);
}

bool Node::Def::save(TiXmlNode* parent, bool ignoreTemplate, bool nested) const {
    if (!parent)
        return false;
    if (verbatim) {
        parent->InsertEndChild(*verbatim);
        return true;
    }

    TemplateManager& templates = TemplateManager::instance();
    const TemplateInstanceRecord* record = ignoreTemplate ? nullptr : templates.getInstanceInfo(this);
    auto* element = newNodeElement(name, record);

    bool written = !nested || !record;
    if (saveSiblings(element, children, [](const Def* child) { return SavedSibling{"node", child->name}; },
                     [&](const Def* child) { return child->save(element, ignoreTemplate, record != nullptr) ? 1 : 0; }))
        written = true;
    const auto componentName = [](const Component::Def* component) {
        return SavedSibling{component->typeName.c_str(), component->name};
    };
    if (saveSiblings(element, components, componentName, [&](const Component::Def* component) {
            const TemplateInstanceRecord* componentRecord =
                ignoreTemplate ? nullptr : templates.getInstanceInfo(component);
            return component->writeXml(element, componentRecord, true) ? 1 : 0;
        }))
        written = true;

    // An instance writes what differs from its template, anything else what
    // differs from the defaults.
    const Def* templateDef = nullptr;
    if (record && record->templ && record->templ->kind == 1)
        templateDef = &static_cast<const NodeTemplate*>(record->templ)->def;
    const bool anyAttribute = writeDefAttributes(*this, element, [&](const PropertyBase* property) {
        return templateDef ? !property->equals(this, templateDef) : !property->isDefault(this);
    });
    if (anyAttribute)
        written = true;

    return XmlUtils::appendOrDiscard(parent, element, written);
}

void Node::saveRoots(TiXmlNode* parent, Symbol scope, bool persistentOnly) {
    // Saving writes nothing into the tree, but copy anyway: the list is
    // the engine's and a component's save must not disturb this walk.
    const std::vector<Node*> roots = rootNodes();
    for (Node* root : roots) {
        if (!root || root->m_scope != scope)
            continue;
        const bool persistentLevelRoot = root->m_persistent && !scope.empty() && scope == Sym::level;
        if (persistentLevelRoot == persistentOnly)
            root->save(parent, false, false);
    }
}

} // namespace TUL
