#pragma once
// What the node-editing sources share among themselves (not for callers).
#include <vector>
#include "core/Node.h"

namespace TUL {
class Box2dBody;
class PropertyBase;
} // namespace TUL

namespace TUL::NodeUtils::Detail {

// The node's physics body (exact type), or null.
Box2dBody* bodyOf(const Node* node);
// Whether the node has a component of the registered type name (or, with
// includeDerived, of a type derived from it); false for unknown names.
bool hasComponentOfType(const Node* node, const char* typeName, bool includeDerived);
// Marks or unmarks the "Node::Def" property as a template override of the
// node (nothing for a node without template record or a null property).
// The transform and layer properties are kept in Node::defPropertyHandles().
void markOverridden(Node* node, const PropertyBase* defProperty, bool overridden);

// The handles of the node's children, for walks that run listeners or
// component code, which may restructure the tree on the way.
std::vector<PoolHandle> childHandles(const Node* node);

} // namespace TUL::NodeUtils::Detail
