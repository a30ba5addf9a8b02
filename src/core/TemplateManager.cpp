// The template registry: loading template files in passes, derivation by
// "ref", the instance records and saving per scope. Instantiation lives in
// NodeTemplate.cpp and ComponentTemplate.cpp.
#include "core/TemplateManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <tinyxml.h>

#include "componentsystem/ComponentManager.h"
#include "core/EditorView.h"
#include "core/TemplateDetail.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"

namespace TUL {

namespace TemplateDetail {

bool isNodeElement(const TiXmlElement* element) { return element && std::strcmp(element->Value(), "node") == 0; }

// The text is trimmed and interned in the level table, so the symbol is good only until
// Symbol::clearLevelTable(), unless its text is fixed. An attribute that is missing reads as null,
// which interns to the empty symbol.
Symbol attributeSymbol(const TiXmlElement* element, const char* attribute) {
    return element ? Symbol(element->Attribute(attribute)) : Symbol();
}

const PropertyBase* nodeDefProperty(const char* name) {
    const PropertyBase* property = PropertyManager::instance().findProperty("Node::Def", name);
    return property && property->typeCode != 0 ? property : nullptr;
}

bool isNodeDefProperty(const PropertyBase* property) {
    return property && std::strcmp(property->ownerClass.c_str(), "Node::Def") == 0;
}

// Looks the property's name up in the type again and compares pointers, so a property of another
// type that merely shares the name is refused.
bool isComponentDefProperty(const PropertyBase* property, Symbol typeName) {
    return property && property->typeCode != 0 &&
           ComponentManager::findDefProperty(typeName, property->name.c_str()) == property;
}

// FixedSymbol::find never interns, so unknown element names from a file don't pile up in the fixed
// table. The match is exact, without trimming, and a name that is interned but has no component
// pool counts as no type.
FixedSymbol concreteComponentType(const char* elementName) {
    const FixedSymbol type = elementName ? FixedSymbol::find(elementName) : FixedSymbol();
    if (type.empty() || !ComponentManager::getPool(type))
        return FixedSymbol();
    return type;
}

void reportMissingComponent(const char* elementName, Node* node) {
    char text[2048];
    std::snprintf(text, sizeof text, "Component %s does not exist!", elementName ? elementName : "");
    // The text goes through "%s" because the element name comes from a file: a percent sign in it
    // must not be read as a format.
    TUL_LOG_ERROR("%s", text);
    EditorView::current().notifyNode(2, text, node);
}

// "name" is reported through the result instead of the record, since writeTemplateAttributes()
// writes a name that isn't the default whether or not it is an override. Attributes that match no
// Node::Def property are skipped.
bool readNodeOverrides(const TiXmlElement* element, void* def, TemplateInstanceRecord& record) {
    bool named = false;
    if (!element)
        return named;
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const PropertyBase* property = nodeDefProperty(attribute->Name());
        if (!property)
            continue;
        property->fromText(def, attribute->Value());
        if (std::strcmp(attribute->Name(), "name") == 0)
            named = true;
        else
            record.overrides.insert(property);
    }
    return named;
}

// Unlike readNodeOverrides(), this records "name" as an override too when the type has such a
// property. The definition must already hold the base's values, as only the attributes present are
// changed.
void readComponentOverrides(const TiXmlElement* element, FixedSymbol typeName, void* def,
                            TemplateInstanceRecord& record) {
    if (!element)
        return;
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const PropertyBase* property = ComponentManager::findDefProperty(typeName, attribute->Name());
        if (!property || property->typeCode == 0)
            continue;
        record.overrides.insert(property);
        property->fromText(def, attribute->Value());
    }
}

// Without a record, each value that differs from its default is written. With one, only overrides
// and the name are. A name is set on the element but leaves the result false, so a caller can tell
// an element that carries nothing else.
bool writeTemplateAttributes(const std::vector<PropertyBase*>& properties, const void* def,
                             const TemplateInstanceRecord* record, TiXmlElement* element) {
    bool written = false;
    std::string text;
    for (const PropertyBase* property : properties) {
        if (property->typeCode == 0 || !property->serialisable)
            continue;
        const bool isName = std::strcmp(property->name.c_str(), "name") == 0;
        if (record && !isName && record->overrides.count(property) == 0)
            continue;
        // An override equal to the default must still be written, as the base may hold something
        // else: if the default is 1, the base says 5 and the derived template goes back to 1,
        // leaving the attribute out would load 5 next time. A default name is left out in both
        // cases.
        if (property->isDefault(def)) {
            if (!record || isName)
                continue;
            written = true;
        } else if (!isName) {
            written = true;
        }
        property->toText(def, text);
        element->SetAttribute(property->name.c_str(), text.c_str());
    }
    return written;
}

} // namespace TemplateDetail

using namespace TemplateDetail;

// ---- Templates ------------------------------------------------------------------

TemplateBase::~TemplateBase() { TemplateManager::instance().forgetTemplate(this); }

// Writes nothing and reports that nothing was written; TemplateManager::save() calls save()
// through the base pointer and ignores the result.
bool TemplateBase::save(TiXmlNode* /*parent*/) const { return false; }

// ---- Manager ----------------------------------------------------------------------

TemplateManager& TemplateManager::instance() {
    // Never destroyed, because the destructor of every template calls back into the manager,
    // however late it runs.
    static TemplateManager* manager = new TemplateManager();
    return *manager;
}

// Called once for each node or component template about to be built. The first request past the
// budget sets m_budgetSpent, which makes load() drop the template being parsed and end its loop.
bool TemplateManager::takePart() {
    // Templates built outside a load (the editor's) are the user's own.
    if (!m_loading)
        return true;
    if (m_partsLeft == 0) {
        m_budgetSpent = true;
        return false;
    }
    --m_partsLeft;
    return true;
}

// Runs one pass over sibling elements. The result counts unresolved references, not templates, and
// leaves out templates that are already registered, so repeated passes see it fall as bases get
// loaded. The part budget is shared by all passes of a scope: what earlier ones used is taken off
// first and the new total is stored at the end.
u32 TemplateManager::load(const TiXmlElement* first, Symbol scope) {
    u32 unresolved = 0;
    const u32 partsOfScope = m_partsOfScope[scope.c_str()];
    m_partsLeft = partsOfScope < partsPerLoad ? partsPerLoad - partsOfScope : 0;
    m_budgetSpent = false;
    m_loading = true;
    for (const TiXmlElement* element = first; element && !m_budgetSpent; element = element->NextSiblingElement()) {
        // An element without "templateName" gives the empty symbol, so only the first such
        // template can be registered.
        const Symbol name = attributeSymbol(element, "templateName");
        // The first template of a name wins, also across scopes and passes.
        if (m_templates.count(name) != 0 || m_tooDeepNames.count(name) != 0)
            continue;
        if (!isNodeElement(element))
            continue;
        // References are checked before anything is built. A template that refers to itself,
        // directly or from a child, is never registered at this point, so it stays unresolved
        // instead of recursing.
        const u32 count = countUnresolved(element);
        if (count > 0) {
            // Left for a later pass, when what it refers to may be loaded;
            // kept as read, in case it never is.
            unresolved += count;
            // Stores a copy of the element, so it doesn't depend on the document that was read.
            // try_emplace keeps the first copy when a later pass meets the same name again.
            m_unloaded[scope.c_str()].try_emplace(name.c_str(), *element);
            continue;
        }
        m_tooDeep = false;
        // Remembered so that a dropped template gives its parts back: with 10 parts left, a
        // template that takes 4 and then nests too deep leaves 10 for the next one.
        const u32 partsBefore = m_partsLeft;
        NodeTemplate* templ = parseNodeTemplate(element, getNodeTemplate(attributeSymbol(element, "ref")));
        if (m_tooDeep || m_budgetSpent)
            m_partsLeft = partsBefore; // what is left out holds no parts
        if (m_tooDeep && !m_budgetSpent) {
            TUL_LOG_ERROR("template %s in scope %s is not loaded: with the templates it refers to it nests deeper "
                          "than %u levels",
                          name.c_str(), scope.c_str(), maxTemplateDepth);
            // Later passes skip the name, so the template is neither parsed nor reported again
            // until clear().
            m_tooDeepNames.insert(name);
            delete templ;
            continue;
        }
        if (m_budgetSpent) {
            // The insert succeeds once per scope, so further passes that run out of parts again
            // don't repeat the message.
            if (m_spentScopes.insert(scope.c_str()).second)
                TUL_LOG_ERROR("template %s and the templates after it in scope %s are not loaded: "
                              "a load builds at most %u template parts",
                              name.c_str(), scope.c_str(), partsPerLoad);
            delete templ;
            break;
        }
        templ->scope = scope;
        templ->loadedScope = scope;
        // Registered only after the whole tree was built, so getTemplate() never gives a partial
        // template and a base is always registered before what derives from it. The copy kept for
        // saving is then dropped for this scope.
        m_templates[name] = templ;
        if (auto kept = m_unloaded.find(scope.c_str()); kept != m_unloaded.end())
            kept->second.erase(name.c_str());
    }
    // From here on takePart() grants every request again, so templates built outside a load don't
    // use up the scope's budget.
    m_loading = false;
    m_partsOfScope[scope.c_str()] = partsPerLoad - m_partsLeft;
    return unresolved;
}

// Writes the registered templates of the scope together with the elements kept by load().
// Templates are chosen by their current scope, not by loadedScope.
void TemplateManager::save(TiXmlNode* parent, Symbol scope) const {
    if (!parent)
        return;
    std::vector<const TemplateBase*> ofScope;
    for (const auto& entry : m_templates)
        if (entry.second && entry.second->scope == scope)
            ofScope.push_back(entry.second);
    // The templates that never loaded go back as they were read, among the
    // others in the order of their names.
    std::vector<std::pair<const char*, const TiXmlElement*>> entries;
    // A null element marks a registered template, which is written from its values; the others
    // carry the element to copy. The name pointers are borrowed, so no template may go before the
    // loop below ends.
    for (const TemplateBase* templ : ofScope)
        entries.emplace_back(templ->name.c_str(), nullptr);
    if (auto kept = m_unloaded.find(scope.c_str()); kept != m_unloaded.end())
        for (const auto& [name, element] : kept->second) {
            // A kept element is left out only if a template of its name now belongs to this scope.
            // When the name was loaded from another scope, this scope's element is still written,
            // so its file keeps it.
            const TemplateBase* loaded = getTemplate(Symbol(name.c_str()));
            if (!loaded || loaded->scope != scope)
                entries.emplace_back(name.c_str(), &element);
        }
    // Byte order of the names, so files don't change with symbol addresses.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.first, b.first) < 0;
    });
    for (const auto& [name, element] : entries) {
        if (!element) {
            // Relies on each template being stored under its own name, as load() does, since the
            // sort keeps names and not templates.
            getTemplate(Symbol(name))->save(parent);
            continue;
        }
        std::string refs;
        // Checked against what is registered now, so the list can be empty if the missing bases
        // were loaded after the last pass; the message then says "a template".
        collectUnloadedRefs(element, refs);
        TUL_LOG_ERROR("template %s in scope %s was never loaded: it refers to %s, which never loaded (missing, or "
                      "referring back to it); it is saved as it was read",
                      name, scope.c_str(), refs.empty() ? "a template" : refs.c_str());
        parent->InsertEndChild(*element);
    }
}

// Appends to the list in the form 'a', 'b', going through the element and its nested nodes, each
// name once.
void TemplateManager::collectUnloadedRefs(const TiXmlElement* element, std::string& out) const {
    if (!element)
        return;
    const char* ref = element->Attribute("ref");
    // The search includes the quotes, so a name that is part of a longer one is still listed:
    // 'door' isn't found inside 'doorway'.
    if (ref && *ref && !getNodeTemplate(Symbol(ref)) && out.find(std::string("'") + ref + "'") == std::string::npos)
        out += (out.empty() ? "'" : ", '") + std::string(ref) + "'";
    for (const TiXmlElement* child = element->FirstChildElement("node"); child;
         child = child->NextSiblingElement("node"))
        collectUnloadedRefs(child, out);
}

// Must run before Symbol::clearLevelTable(), as load() takes the template names and map keys from
// level symbols. missingTemplates is left as it is; its names are fixed symbols.
void TemplateManager::clear() {
    m_tooDeepNames.clear();
    m_unloaded.clear();
    m_partsOfScope.clear();
    m_spentScopes.clear();
    // Records first: the templates' destructors then find nothing to forget,
    // and no record outlives the template it names.
    for (auto& entry : m_records)
        delete entry.second;
    m_records.clear();
    // The map is emptied by the swap before any template is deleted, so nothing that looks a
    // template up during a destructor gets one that is already gone.
    std::map<Symbol, TemplateBase*> templates;
    templates.swap(m_templates);
    for (auto& entry : templates)
        delete entry.second;
}

TemplateBase* TemplateManager::getTemplate(Symbol name) const {
    auto found = m_templates.find(name);
    return found == m_templates.end() ? nullptr : found->second;
}

NodeTemplate* TemplateManager::getNodeTemplate(Symbol name) const {
    // A template loaded without a name sits under the empty symbol. Without this test every
    // element lacking a "ref" would derive from it.
    if (name.empty())
        return nullptr;
    TemplateBase* templ = getTemplate(name);
    // The kind is tested before the cast: 1 marks a node template and 0 a component template, and
    // asking for the wrong one gives null.
    return templ && templ->kind == 1 ? static_cast<NodeTemplate*>(templ) : nullptr;
}

ComponentTemplate* TemplateManager::getComponentTemplate(Symbol name) const {
    TemplateBase* templ = getTemplate(name);
    return templ && templ->kind == 0 ? static_cast<ComponentTemplate*>(templ) : nullptr;
}

// ---- Instance records ------------------------------------------------------------

TemplateManager::InstanceRecord* TemplateManager::getInstanceInfo(const void* object) const {
    auto found = m_records.find(object);
    return found == m_records.end() ? nullptr : found->second;
}

bool TemplateManager::isInstance(const void* object) const {
    const InstanceRecord* record = getInstanceInfo(object);
    // A record whose template has no name doesn't count, such as one for a nested part without a
    // "templateName" of its own. Such objects still have their overrides tracked.
    return record && record->templ && !record->templ->name.empty();
}

bool TemplateManager::isOverridden(const void* object, const PropertyBase* property) const {
    const InstanceRecord* record = getInstanceInfo(object);
    return record && record->overrides.count(property) != 0;
}

// Ignored for objects without a record, so only what follows a template can have overrides. The
// property's value isn't touched.
void TemplateManager::setOverridden(const void* object, const PropertyBase* property, bool overridden) {
    InstanceRecord* record = getInstanceInfo(object);
    if (!record || !property)
        return;
    if (overridden)
        record->overrides.insert(property);
    else
        record->overrides.erase(property);
}

// The manager owns a stored record and deletes it when the object or its template goes. For kind 2
// the object must be passed as a TemplateBase pointer, because the void pointer is cast straight
// back to that type here and in getRootTemplate().
void TemplateManager::addInstance(const void* object, InstanceRecord* record) {
    if (!object || !record)
        return;
    InstanceRecord* previous = getInstanceInfo(object);
    // Adding the same record again must stop here: removeInstance() below would delete the very
    // record that is being added.
    if (previous == record)
        return;
    // One record per object: the old one goes with its template entries.
    if (previous)
        removeInstance(object);
    // emplace leaves an existing entry alone, so the previous record has to be gone by now or the
    // new one would be lost.
    m_records.emplace(object, record);
    if (!record->templ)
        return;
    if (record->kind == 2)
        record->templ->derived.push_back(static_cast<TemplateBase*>(const_cast<void*>(object)));
    else
        record->templ->instances.push_back(object);
}

// Undoes addInstance(): takes the object out of the map and out of both lists of its template,
// then deletes the record. Objects without a record are ignored, so calling it twice does no harm.
void TemplateManager::removeInstance(const void* object) {
    auto found = m_records.find(object);
    if (found == m_records.end())
        return;
    InstanceRecord* record = found->second;
    m_records.erase(found);
    if (TemplateBase* templ = record->templ) {
        auto& instances = templ->instances;
        instances.erase(std::remove(instances.begin(), instances.end(), object), instances.end());
        // A derived template that goes must not stay listed in its base.
        auto& derived = templ->derived;
        derived.erase(std::remove(derived.begin(), derived.end(), static_cast<const TemplateBase*>(object)),
                      derived.end());
    }
    delete record;
}

// Drops the records of the node, its components and everything below it. It walks the live tree,
// so it has to run while the children and components still exist.
void TemplateManager::removeInstanceRecursive(Node* node) {
    if (!node)
        return;
    removeInstance(node);
    for (const Component* component : node->components())
        removeInstance(component);
    for (Node* child : node->children())
        removeInstanceRecursive(child);
}

// Follows the records from the object to the template that derives from nothing. For an object
// made from D, which derives from B, the chain gets the object with its record to D, then D with
// its record to B, and B is returned. An object without a record is returned itself, with nothing
// added to the chain.
const void* TemplateManager::getRootTemplate(const void* object, Chain* chain) const {
    const void* current = object;
    // Records only ever point at templates that existed before the object,
    // so a chain can't loop; the bound guards against records set by hand.
    std::size_t steps = 0;
    while (const InstanceRecord* record = getInstanceInfo(current)) {
        if (!record->templ || ++steps > m_records.size())
            break;
        if (chain)
            chain->emplace_back(current, const_cast<InstanceRecord*>(record));
        current = static_cast<const TemplateBase*>(record->templ);
    }
    return current;
}

// Called from the destructor of TemplateBase, while the name and the lists are still alive. First
// the template leaves its own base, then the records of all that was made or derived from it are
// deleted.
void TemplateManager::forgetTemplate(const TemplateBase* templ) {
    if (!templ)
        return;
    removeInstance(templ);
    // Objects made from a template that goes stop following it; their values
    // stay as they are.
    std::vector<const void*> users(templ->instances.begin(), templ->instances.end());
    users.insert(users.end(), templ->derived.begin(), templ->derived.end());
    for (const void* user : users) {
        auto found = m_records.find(user);
        // A listed object may have no record any more, as when clear() has deleted them all first,
        // and a record that names another template must stay.
        if (found == m_records.end() || found->second->templ != templ)
            continue;
        if (found->second->kind == 2) {
            // A derived template that still has its record is alive, as its own destructor would
            // have removed the record, so its name can be read.
            const TemplateBase* orphan = static_cast<const TemplateBase*>(user);
            TUL_LOG_ERROR("template %s lost its base template %s", orphan->name.c_str(), templ->name.c_str());
        }
        delete found->second;
        m_records.erase(found);
    }
}

// ---- Parsing ------------------------------------------------------------------------

TemplateManager::InstanceRecord& TemplateManager::recordDerived(TemplateBase* templ, TemplateBase* base) {
    auto* record = new InstanceRecord();
    record->templ = base;
    record->kind = 2;
    // The record belongs to the manager from here on; the reference returned stays valid until the
    // template or its base goes, or another record replaces it.
    addInstance(templ, record);
    return *record;
}

// Counts the references in the element and its nested nodes that name no registered node template,
// and keeps missingTemplates up to date on the way. An element with a missing "ref" and two
// children, one of them with a missing "ref", gives 2. The same missing name counts each time it
// is used.
u32 TemplateManager::countUnresolved(const TiXmlElement* element) {
    if (!element)
        return 0;
    u32 count = 0;
    const Symbol ref = attributeSymbol(element, "ref");
    if (ref.empty() || getNodeTemplate(ref)) {
        if (!ref.empty())
            missingTemplates.erase(ref);
    } else {
        // Kept across scene unloads, so the name must outlive the level's
        // symbol table.
        missingTemplates.insert(FixedSymbol(ref));
        count = 1;
    }
    for (const TiXmlElement* child = element->FirstChildElement("node"); child;
         child = child->NextSiblingElement("node"))
        count += countUnresolved(child);
    return count;
}

// Builds a template and everything below it. Without a base the element alone defines it; with
// one, the element may be null, which gives a derived copy that overrides nothing. Calls itself
// for the children, with the base's matching child as their base.
NodeTemplate* TemplateManager::parseNodeTemplate(const TiXmlElement* element, NodeTemplate* base) {
    auto* templ = new NodeTemplate();
    if (element)
        templ->name = attributeSymbol(element, "templateName");
    // Past the nesting bound or the budget the template stays empty: load()
    // drops it whole. The bound also keeps this recursion within the stack.
    if (m_parseDepth >= maxTemplateDepth) {
        // Tested before takePart(), so a node past the bound costs no part. The flag stays set
        // while the outer calls finish, and load() reads it after the root returns.
        m_tooDeep = true;
        return templ;
    }
    if (!takePart())
        return templ;
    // Lowers the depth again on every way out, so siblings start at the same depth and the next
    // template starts where this one did.
    struct Nesting {
        u32& depth;
        explicit Nesting(u32& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(m_parseDepth);

    if (!base) {
        if (!element)
            return templ;
        // Gets no record, so there are no overrides to track: saving compares such a template with
        // the defaults instead.
        Node::readDefAttributes(templ->def, element);
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (isNodeElement(child)) {
                templ->children.push_back(parseNodeTemplate(child, getNodeTemplate(attributeSymbol(child, "ref"))));
            } else if (ComponentTemplate* component = parseComponentTemplate(child, nullptr)) {
                templ->components.push_back(component);
            }
        }
        return templ;
    }

    // A derived template: the base's children merged with the element's,
    // the base's values with the element's attributes as overrides.
    for (const auto& pair : mergeChildren(base, element)) {
        // A child paired with one of the base's children derives from that child, and its own
        // "ref" is not used. Only a child that is new here can name a base through "ref".
        NodeTemplate* childBase = pair.second ? pair.second : getNodeTemplate(attributeSymbol(pair.first, "ref"));
        templ->children.push_back(parseNodeTemplate(pair.first, childBase));
    }

    // The copy comes first, as the attributes are laid over it; the other way round it would wipe
    // them out.
    templ->def = base->def;
    readNodeOverrides(element, &templ->def, recordDerived(templ, base));

    std::map<const ComponentTemplate*, const TiXmlElement*> matches;
    std::vector<const TiXmlElement*> extras;
    if (element)
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
            matchComponent(base, child, matches, extras);
    // Every component of the base gets a derived one, in the base's order, even when the element
    // doesn't mention it. Elements that matched none follow after them as components of their own.
    for (ComponentTemplate* baseComponent : base->components) {
        auto matched = matches.find(baseComponent);
        ComponentTemplate* component =
            parseComponentTemplate(matched == matches.end() ? nullptr : matched->second, baseComponent);
        if (component)
            templ->components.push_back(component);
    }
    for (const TiXmlElement* extra : extras)
        if (ComponentTemplate* component = parseComponentTemplate(extra, nullptr))
            templ->components.push_back(component);
    return templ;
}

// Gives null when the budget is spent, the type is unknown or no definition can be made, and
// callers leave the component out. With a base, the type comes from the base and the element,
// which may be null, only supplies overrides.
ComponentTemplate* TemplateManager::parseComponentTemplate(const TiXmlElement* element, ComponentTemplate* base) {
    if (!takePart())
        return nullptr;
    if (!base) {
        if (!element)
            return nullptr;
        const FixedSymbol type = concreteComponentType(element->Value());
        Component::Def* def = type.empty() ? nullptr : ComponentManager::createDef(type, nullptr);
        if (!def) {
            reportMissingComponent(element->Value(), nullptr);
            return nullptr;
        }
        def->typeName = type;
        ComponentManager::readDefXml(type, element, def);
        auto* templ = new ComponentTemplate();
        templ->typeName = type;
        templ->def = def;
        return templ;
    }

    Component::Def* def = ComponentManager::createDef(base->typeName, base->def);
    if (!def) {
        TUL_LOG_ERROR("component template of type %s has no definition", base->typeName.c_str());
        return nullptr;
    }
    def->typeName = base->typeName;
    auto* templ = new ComponentTemplate();
    templ->typeName = base->typeName;
    templ->def = def;
    readComponentOverrides(element, templ->typeName, def, recordDerived(templ, base));
    return templ;
}

// Each pair holds an element, a child of the base, or both. A null element stands for a child
// inherited unchanged, a null template for a child that only the element adds.
TemplateManager::ChildPairs TemplateManager::mergeChildren(const NodeTemplate* templ,
                                                           const TiXmlElement* element) const {
    // The elements of each name in document order: each template child takes
    // the first element of its name not taken yet, so siblings of one name
    // pair up in order and no element is bound to two template parts (nor
    // two elements to one).
    std::vector<const TiXmlElement*> nodeElements;
    std::map<Symbol, std::list<const TiXmlElement*>> byName;
    if (element) {
        for (const TiXmlElement* child = element->FirstChildElement("node"); child;
             child = child->NextSiblingElement("node")) {
            nodeElements.push_back(child);
            byName[attributeSymbol(child, "name")].push_back(child);
        }
    }

    // A list keeps the positions of matched pairs valid while unmatched
    // elements are inserted between them.
    using PairList = std::list<std::pair<const TiXmlElement*, NodeTemplate*>>;
    PairList pairs;
    std::map<const TiXmlElement*, PairList::iterator> matchedAt;
    if (templ) {
        for (NodeTemplate* child : templ->children) {
            if (!child)
                continue;
            // Children without a name pair up as well, since a missing "name" and an unset one are
            // both the empty symbol.
            auto found = byName.find(child->def.name);
            if (found != byName.end() && !found->second.empty()) {
                const TiXmlElement* match = found->second.front();
                found->second.pop_front();
                matchedAt[match] = pairs.emplace(pairs.end(), match, child);
            } else {
                pairs.emplace_back(nullptr, child);
            }
        }
    }

    // Unmatched elements keep their document order and follow the matched
    // element before them.
    PairList::iterator cursor = pairs.begin();
    // With base children A and B and the elements X, B, Y, the list starts as A, B. X goes in
    // before the start, the match of B moves the cursor behind it, and Y lands there: X, A, B, Y.
    // Matched children keep the base's order, whatever the order of their elements.
    for (const TiXmlElement* child : nodeElements) {
        auto matched = matchedAt.find(child);
        if (matched != matchedAt.end()) {
            cursor = std::next(matched->second);
        } else {
            // Inserts before the cursor, which doesn't move, so several unmatched elements in a
            // row stay in document order.
            pairs.emplace(cursor, child, nullptr);
        }
    }
    return ChildPairs(pairs.begin(), pairs.end());
}

// Called for the child elements in document order, which decides who gets which component. An
// element goes to the first component of its type and name still free, otherwise to the extras;
// node elements are left to mergeChildren().
void TemplateManager::matchComponent(const NodeTemplate* templ, const TiXmlElement* element,
                                     std::map<const ComponentTemplate*, const TiXmlElement*>& matches,
                                     std::vector<const TiXmlElement*>& extras) const {
    if (!element || isNodeElement(element))
        return;
    const Symbol name = attributeSymbol(element, "name");
    if (templ) {
        for (const ComponentTemplate* component : templ->components) {
            if (!component || component->typeName.empty() ||
                std::strcmp(component->typeName.c_str(), element->Value()) != 0)
                continue;
            const Symbol defName = component->def ? component->def->name : Symbol();
            // A template already matched keeps its first element; a second
            // element of the same type and name takes the next one, so no
            // element's values are dropped.
            if (defName == name && matches.count(component) == 0) {
                // With two components of one type and name in the base, the first such element
                // takes the first, the second takes the second, and a third becomes an extra.
                matches.emplace(component, element);
                return;
            }
        }
    }
    extras.push_back(element);
}

} // namespace TUL
