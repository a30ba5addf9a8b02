#pragma once
// Helpers shared by the template sources and the node loader; not for use
// elsewhere.
#include <vector>
#include "core/Symbol.h"

class TiXmlElement;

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

} // namespace TemplateDetail
} // namespace TUL
