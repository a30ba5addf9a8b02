#pragma once
// What the node-editing sources share among themselves (not for callers).
#include "core/Node.h"

namespace TUL {
class Box2dBody;
}

namespace TUL::NodeUtils::Detail {

// The node's physics body (exact type), or null.
Box2dBody* bodyOf(const Node* node);
// Whether the node has a component of the registered type name (or, with
// includeDerived, of a type derived from it); false for unknown names.
bool hasComponentOfType(const Node* node, const char* typeName, bool includeDerived);
// Marks or unmarks the "Node::Def" property as a template override of the
// node (nothing for a node without template record).
void markOverridden(Node* node, const char* defPropertyName, bool overridden);

} // namespace TUL::NodeUtils::Detail
