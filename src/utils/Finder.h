#pragma once
// The editor's name-search index: one entry per material, node, template,
// component and property path of the running level, searched with a fuzzy,
// case-insensitive subsequence match. Free functions over one global index
// (no object); main thread only.
//
//   std::vector<Finder::Result> found;
//   u32 matches = Finder::search("door", ":/", found, 50);
//   // found: the best 50 (lowest score first); matches: all of them
//
// The index is emptied at every level change (clear) and rebuilt whole from
// the live scene by the first search afterwards; until then additions and
// removals are dropped. Once built, the editor keeps it up to date with
// addNode, removeNode and updateNode.
//
// Scoring (lower is better): the text's length, plus for each query
// character found (in order, from the position of the previous one) its
// position / 4 and, after the first, the distance to the previous position
// plus one; an exact match scores its length. With excludedChars each of
// those characters that the query lacks skips the entries holding it and
// takes one off the score of the others. Equal scores are separated by
// raising the later entry's score by one; scores over 999 are dropped.
#include <string>
#include <vector>
#include "core/Types.h"

namespace TUL {
class Component;
class Node;
} // namespace TUL

namespace TUL::Finder {

enum class Kind : i32 {
    Material = 0,   // a material's name, shown as "[M] "
    Node = 1,       // a node's full name, "[N] "
    Template = 2,   // a template's name, "[T] "
    Component = 3,  // a component's path, "[C] "
    Property = 4,   // a node or component property's path, "[P] "
};

struct Result {
    Kind kind = Kind::Material;
    // The entry's text in its own case.
    std::string text;
    // The match's score (lower is better).
    i32 score = 0;
};

// Engine start-up: nothing to do.
void init();
// Engine shutdown: clear.
void shutdown();
// Frees every entry and marks the index stale (rebuilt by the next search).
void clear();
// Marks the index stale without freeing anything.
void disable();

// Inserts an entry (a null text is the empty entry, which matches nothing).
void addEntry(const char* text, Kind kind);
void addMaterial(const char* name);
void addTemplate(const char* name);
void addComponent(const Component* component);
void addNodeProperty(const Node* node, const char* propertyName);
void addComponentProperty(const Component* component, const char* propertyName);
// The node, its serialisable node properties, its components and their
// properties; ignored while the index is stale. A node already listed is
// listed once, with what it holds now (its subtree's entries stay).
void addNode(const Node* node);
// The node, component and property entries of the node and its subtree:
// the full name itself and texts that continue it with '.', ':' or '/'
// (another node whose name merely begins the same way stays); ignored
// while the index is stale.
void removeNode(const Node* node);
void updateNode(const Node* node);

// Builds the index from the live scene: materials, templates, nodes with
// their properties, components with theirs.
void rebuild();
// Rebuilds the flat list that searches walk.
void refreshList();

// Whether an entry of that kind begins with the text or is its beginning.
bool contains(const char* text, Kind kind);

// Fills `out` (emptied first) with the best matches in ascending score, at
// most maxResults of them (0: no limit); returns how many matched. A query
// beginning with '*' searches templates only. The texts "Find" and
// "filter" are no query.
u32 search(const char* query, const char* excludedChars, std::vector<Result>& out, u32 maxResults);

// State, for the editor's status and for tests.
bool isIndexStale();
u32 entryCount();

} // namespace TUL::Finder
