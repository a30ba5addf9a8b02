#pragma once
// The editor's node operations: edits made the way an author makes them.
// Each transform edit keeps the node's definition and its template
// overrides in step with the live node, moves the node's physics body
// along, can record an undo entry, and sends a node event
// ("onPositionEdited" and its siblings) that editor panels and components
// listen to.
//
// Two flags run through the transform edits:
//   updateDef   also write the node's definition (when it has one) and mark
//               the property as a template override of the node
//   recordUndo  push an undo entry for the edit before applying it
// The actions that undo an edit call the same operation without undo.
//
//   NodeUtils::moveTo(node, V2f(3, 4), true, true);   // one undoable move
//   UndoManager::instance().snap();                   // closes the step
//
// The operations live in NodeUtils.cpp (transform, property and node
// edits), NodeUtilsTransform.cpp (apply transform) and NodeUtilsLayers.cpp
// (layers, colours, depth order, tags, queries and the deviation report).
// Main thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "core/Layer.h"
#include "core/MathTypes.h"
#include "core/Node.h"
#include "core/Rect2f.h"
#include "core/Symbol.h"

namespace TUL {
class Camera2D;
class Component;
class PropertyBase;
} // namespace TUL

namespace TUL::NodeUtils {

// ---- Transform edits ----------------------------------------------------------
// A node with a physics body and a parent is moved by its body while the
// game runs: moveTo, rotateTo and shearTo refuse it (nothing changes) unless
// the editor has paused the engine. scaleTo keeps its new scale then but
// neither moves the body nor sends its event. While the animation tool is
// the current tool, updateDef is taken as false.
void moveTo(Node* node, const V2f& position, bool updateDef, bool recordUndo);
void rotateTo(Node* node, bool updateDef, bool recordUndo, f32 radians);
void scaleTo(Node* node, const V2f& scale, bool updateDef, bool recordUndo);
void shearTo(Node* node, const V2f& shear, bool updateDef, bool recordUndo);
// No undo, no refusal, no body step.
void setPivot(Node* node, const V2f& pivot, bool updateDef);
// setPivot on every node of the subtree that has no joint.
void setPivotRecursive(Node* node, const V2f& pivot, bool updateDef);
// Every node of the subtree without a joint gets the centre of its world
// bounds as its pivot (with updateDef).
void centerPivots(Node* node);
// Rotation 0, scale (1, 1), shear (0, 0) with updateDef and without undo;
// a template instance keeps overrides only where its template differs.
void resetTransform(Node* node);
// "onScaleEdited" to the node and every descendant, parents first.
void sendScaleEdited(Node* node);

// ---- Property edits from text ---------------------------------------------------
// An editor edit of a node property. With a definition and its property the
// transform properties go through the transform edits (with updateDef and
// undo); others are set on the node and the definition as one undoable
// "Set Property" entry. Without them it is a component-style edit on the
// node. Each accepted edit closes its undo step.
void setProperty(PropertyBase* liveProperty, Node* node, PropertyBase* defProperty, Node::Def* def,
                 const char* text);
// An editor edit of a property of any object: an undoable "Set Property"
// entry (the step stays open). Read-only properties and names or paths
// with characters they can't hold are ignored.
void setComponentProperty(PropertyBase* property, Component* component, const char* text);
void setComponentProperty(PropertyBase* property, Node* node, const char* text);
// The definition form for a component and its own definition (ownDef):
// the live value and the definition are set as one undoable "Set Property"
// entry and the step is closed, so one undo takes back both. Without a
// definition or its property it is the live edit above, step closed too.
void setComponentProperty(PropertyBase* liveProperty, Component* component, PropertyBase* defProperty, void* def,
                          const char* text);

// ---- Nodes and components -------------------------------------------------------
// A new root node in the scope with the default definition applied and a
// default definition of its own (holding the name and the scope); a
// non-empty name is given to the node. Null when the node pool is full.
Node* createNode(const char* name, Symbol scope);
// A node made from the named node template, named templateName + "_001"
// (or the next free name) in scope "level", under the parent (or a new
// root). Null for an unknown template, or when a physical node would go
// under a parent without a body (the editor is notified and the node is
// destroyed).
Node* instantiateTemplate(const char* templateName, Node* parent);
// A deep copy of the live subtree: same values and components, default
// definitions (holding the names), no template record. The copy is in no
// parent and no root list; the caller places it.
Node* copy(Node* node);
// A component of the type with a fresh default definition, raised to the
// scene's current stage; null when it can't be made.
Component* addComponent(Node* node, u32 typeId);
void removeComponent(Node* node, Component* component);
// The path itself when no node is registered under it, else the first free
// "_%03d" form after its trailing number ("Rock_009" gives "Rock_010",
// "Bush" gives "Bush_001", "Box7" gives "Box_008").
// While the editor is on, a "_%03d" form that a node reference of the level
// still names (see nodeReferences) is passed over too: a node deleted and a
// new one placed must not bind the old joint or fixture to it. For a new
// node (`newNode`) placed while the level runs in the editor, a free path
// that a reference names counts as taken as well.
Symbol makeUniqueName(Symbol path, bool newNode = false);
// A node the editor has just put under a parent (Add Node, a placed
// template, a paste into a group) was named as a root: under the parent it
// takes no path a reference still names either, and is renamed past it.
void nameAsPlaced(Node* node);

// The level's references to nodes by name: the "bodyA", "bodyB" and
// "anchorNode" of joints and the "pathNode" of fixtures, with the node and
// component that hold each, and whether the name finds its node now.
struct NodeReference {
    std::string holder;    // the holding node's full name
    std::string property;  // "<component type>.<property>"
    std::string name;      // the name referred to
    bool found = false;
};
std::vector<NodeReference> nodeReferences();

// The editor's one-step edits that put a node in or change what it is made
// of (Add Node, Add Component, a placed template): `edit` runs between a
// record of `before` (the nodes it changes; none for a new node) and one of
// what it returns (the nodes standing after it), and the two become one
// undo step, as a delete or a paste is. What edit returns may be null.
Node* recordAsOneStep(const std::vector<Node*>& before, const std::function<Node*()>& edit);

// ---- Apply transform ------------------------------------------------------------
// Clears rotation, scale and shear from a subtree: children, paths and
// bodies absorb them so that everything keeps its place in the world. With
// bodiesOnly only nodes with a body (and the applied node) are reset;
// nodes without one are re-expressed relative to the applied node's parent.
// A node below a non-uniform scale or a shear is applied through its
// highest such ancestor. The engine is paused while it runs and left as it
// was.
void applyTransform(Node* node, bool bodiesOnly);
// The passes of applyTransform, exposed for the editor tools.
void bakeTransform(Node* node, Node* context, bool bodiesOnly);
void bakePaths(Node* node, Node* context, bool bodiesOnly);
void centerOnChildren(Node* node, bool bodiesOnly);
// applyTransform (bodiesOnly false) on the node when its transform is not
// uniform, else on each child's subtree.
void applyTransformToNonUniform(Node* node);
// Scale axes that differ (beyond float epsilon) or any shear.
bool hasNonUniformTransform(Node* node);
// The node nearest the root, from this one up, with a non-uniform
// transform; null when there is none.
Node* findNonUniformAncestor(Node* node);

// What the first pass of apply transform remembers of a node for the
// second: the centre of its baked path and its pivot (in the context's
// space for path nodes, in world space for re-expressed ones).
struct SavedPivot {
    V2f pathOffset{0.0f, 0.0f};
    V2f pivot{0.0f, 0.0f};
};
// Filled and read during one apply transform; empty between them.
std::map<Node*, SavedPivot>& savedPivots();

// ---- Layers, colours, depth order ----------------------------------------------
// Gives the node's root the layer and resets every node below it to "none".
void setLayer(Node* node, Layer::Value layer);
// Every descendant's own and definition layer becomes "none" (overridden).
void resetChildLayers(Node* node);
// The camera that draws the node's layer (its root's when the node has
// none); null when no camera does.
Camera2D* cameraForNode(Node* node);
// Every renderer of the subtree gets the depth, at most 15.
void setLayerZ(Node* node, f32 z);
// Every renderer of the subtree gets the blend colour, or just its alpha.
void setBlendColor(Node* node, const color4f& color);
void setAlpha(Node* node, f32 alpha);
// The node's renderers, then those of each child without a body, recursively.
void collectRenderers(Node* node, std::vector<Component*>& out);
// Orders the nodes (and, recursively, their children) by the smallest
// renderer depth of each subtree; equal depths end up in reverse of their
// order before. Returns the smallest depth (0 for no nodes).
f32 sortByDepth(std::vector<Node*>& nodes);

// ---- Tags and queries ---------------------------------------------------------------
// The bit the tag enumeration gives the name; 0 for a name it doesn't know.
u64 tagBit(FixedSymbol tag);
u64 tagMask(const std::vector<FixedSymbol>& tags);
// The union of the nodes' world bounds; a zero rectangle for no nodes.
Rect2f getBounds(const std::vector<Node*>& nodes);
// Activates the direct child of that name, deactivates the others; returns
// the named child (null when there is none).
Node* selectChild(Node* node, const char* name);

// ---- Definition deviation report ------------------------------------------------------
// A component property whose live value differs from its definition.
struct Deviation {
    std::string nodePath;
    std::string defText;
    std::string liveText;
};
// Keyed by the live property's path ("Class.name"), in byte order; equal
// keys in the order they were found.
using Deviations = std::multimap<std::string, Deviation>;
Deviations& deviations();
// Collects the deviations of every persistent root node of scope "level"
// and logs and prints each as "property - node: definition -> live".
void reportDefDeviations();
// The deviations of the node's components and, recursively, its children.
void collectDefDeviations(Node* node);

} // namespace TUL::NodeUtils
