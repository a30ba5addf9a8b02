#pragma once
// The text form that names a node, a component of a node, or a property of
// either:
//
//   nodePath [ ':' ComponentType [ '(' componentName ')' ] ] [ '/' property ]
//
// The node path is a full name (optionally led by one '.', which is
// dropped), empty (the context node), or begins with a keyword: "owner"
// (the context node), "parent" (its parent; each directly following
// ".parent" one more level up) or "root" (its topmost ancestor). A keyword
// counts only when the next character is not a name character, so
// "ownerX", "parent_2" and "root-1" are plain names.
//
// The operations are stateless. Text results are unbounded strings; the
// Symbol forms intern the result and give the empty symbol for a text that
// can't be a symbol (longer than 1023 characters), so such a text names no
// node rather than a cut one.
//
// Named events have their own path form (see EventManager.h).
#include <string>
#include <string_view>
#include "core/Symbol.h"

namespace TUL {

class Component;
class Node;

namespace PropertyPath {

// ---- Builders --------------------------------------------------------------
// The node's full name.
std::string ofNode(const Node* node);
// The node's full name, ':', the component's type name, and '(' name ')'
// when the component has a name.
std::string ofComponent(const Component* component);
std::string ofComponentProperty(const Component* component, const char* propertyName);
std::string ofNodeProperty(const Node* node, const char* propertyName);
Symbol ofNodeSymbol(const Node* node);
Symbol ofComponentSymbol(const Component* component);
Symbol ofComponentPropertySymbol(const Component* component, const char* propertyName);
Symbol ofNodePropertySymbol(const Node* node, const char* propertyName);

// ---- Splitters ---------------------------------------------------------------
// Drops one leading '.', then cuts before the last ':' or, without one,
// before the last '/'.
std::string nodePath(std::string_view path);
// After the first ':' up to the last '(' that follows it, else up to the
// first '/' after the ':' or the end; empty without ':'.
std::string componentType(std::string_view path);
// Between the first '(' and the first ')' after it (the rest when none
// follows); empty without '('.
std::string componentName(std::string_view path);
// After the last '/'; empty without '/'.
std::string propertyName(std::string_view path);
// Before the last '(', else before the last '/', else the whole text.
std::string ownerPath(std::string_view path);
Symbol nodePathSymbol(std::string_view path);
FixedSymbol componentTypeSymbol(std::string_view path);
Symbol componentNameSymbol(std::string_view path);
FixedSymbol propertyNameSymbol(std::string_view path);

// Splitters of the editor's property inspector.
// Before the first ':'; the whole path without ':'.
std::string splitNode(std::string_view path);
// Before the last '/'; the whole path without '/'.
std::string splitOwner(std::string_view path);
// After the last '/'; empty without '/'.
std::string splitProperty(std::string_view path);
// Between the first '(' and the last ')'; empty unless both occur in that order.
std::string splitComponentName(std::string_view path);
// After the first ':' up to the last '/' when it follows the ':', else to
// the end; empty without ':'.
std::string splitComponentType(std::string_view path);

// ---- Resolution and checks ---------------------------------------------------
// Turns a relative path into an absolute one against the context node. A
// relative path keeps its component and property parts; an absolute one
// (and any path without a context node) is reduced to its node part. A
// parent chain that runs past the root falls back to the text after the
// last keyword read, taken as an absolute node path. Null path: "".
std::string resolve(const Node* context, const char* path);
// As resolve, but false when a relative form starts at a node whose full
// name could not be formed (too long to be a symbol): such a path names no
// node. Node::findRelative looks nodes up this way.
bool tryResolve(const Node* context, const char* path, std::string& out);

// Every character a name character or '.'; true for "".
bool isValidNodePath(const char* text);
// Every character a name character or one of "().:/"; true for "".
bool isValidPropertyPath(const char* text);

} // namespace PropertyPath
} // namespace TUL
