#pragma once
// Helpers shared by the template sources and the node loader; not for use
// elsewhere.
#include <set>
#include <string>
#include <tinyxml.h>
#include <vector>
#include "core/Symbol.h"

namespace TUL {
class Node;
class PropertyBase;
struct TemplateInstanceRecord;

namespace TemplateDetail {

bool isNodeElement(const TiXmlElement* element);
// The attribute as a symbol; the empty symbol when it (or the element) is missing.
Symbol attributeSymbol(const TiXmlElement* element, const char* attribute);
// The "Node::Def" property of that name when it has a value, else null.
const PropertyBase* nodeDefProperty(const char* name);
// Whether the property reads a Node::Def (so it may be used on one).
bool isNodeDefProperty(const PropertyBase* property);
// Whether the property is a definition property of the component type.
bool isComponentDefProperty(const PropertyBase* property, Symbol typeName);
// The registered concrete component type named like the element; the empty
// symbol when there is none.
FixedSymbol concreteComponentType(const char* elementName);
// "Component %s does not exist!" to the log and the editor's notifications
// (at most 2047 characters, as the editor shows them).
void reportMissingComponent(const char* elementName, Node* node);
// Reads the element's "Node::Def" attributes into the definition; each but
// "name" becomes an override of the record. Whether "name" was among them.
bool readNodeOverrides(const TiXmlElement* element, void* def, TemplateInstanceRecord& record);
// Reads the element's definition attributes of the component type into the
// definition, each an override of the record.
void readComponentOverrides(const TiXmlElement* element, FixedSymbol typeName, void* def,
                            TemplateInstanceRecord& record);
// Sets the template's values on its element: a template of its own writes
// what differs from the defaults, a derived one (with its record) its name
// and what it overrides. Whether anything but the name was written.
bool writeTemplateAttributes(const std::vector<PropertyBase*>& properties, const void* def,
                             const TemplateInstanceRecord* record, TiXmlElement* element);

// How a child node or component is written: its element name and "name".
struct SavedSibling {
    const char* elementName;
    Symbol name;
};

// Saves the children (nodes or components) in order; save(item) gives -1
// for an item not saved at all, 0 for one that left no element, 1 for one
// written. Children pair with a template's parts by element and name, in
// order: an unchanged part that leaves no element while a later sibling of
// its element and name is written would let that sibling take its place at
// the next load, so the part gets a bare element of its own. Whether
// anything was written.
template <class Item, class Describe, class Save>
bool saveSiblings(TiXmlElement* element, const std::vector<Item*>& items, Describe describe, Save save) {
    struct Outcome {
        std::string key;
        SavedSibling sibling;
        bool tried = false;
        TiXmlNode* written = nullptr;
    };
    std::vector<Outcome> outcomes;
    bool any = false;
    for (Item* item : items) {
        if (!item)
            continue;
        Outcome outcome{{}, describe(item)};
        outcome.key = std::string(outcome.sibling.elementName ? outcome.sibling.elementName : "") + '\n' +
                      outcome.sibling.name.c_str();
        const int result = save(item);
        outcome.tried = result >= 0;
        if (result > 0) {
            outcome.written = element->LastChild();
            any = true;
        }
        outcomes.push_back(std::move(outcome));
    }
    std::set<std::string> writtenLater;
    TiXmlNode* next = nullptr;
    for (auto outcome = outcomes.rbegin(); outcome != outcomes.rend(); ++outcome) {
        if (outcome->written) {
            writtenLater.insert(outcome->key);
            next = outcome->written;
        } else if (outcome->tried && next && writtenLater.count(outcome->key) != 0) {
            TiXmlElement bare(outcome->sibling.elementName);
            if (!outcome->sibling.name.empty())
                bare.SetAttribute("name", outcome->sibling.name.c_str());
            next = element->InsertBeforeChild(next, bare);
        }
    }
    return any;
}

} // namespace TemplateDetail
} // namespace TUL
