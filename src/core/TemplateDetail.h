#pragma once
// Helpers shared by the template sources; not for use elsewhere.
#include "core/Symbol.h"

class TiXmlElement;

namespace TUL {
class Node;
class PropertyBase;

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
// "Component %s does not exist!" to the log and the editor's notifications.
void reportMissingComponent(const char* elementName, Node* node);

} // namespace TemplateDetail
} // namespace TUL
