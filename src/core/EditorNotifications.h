#pragma once
// Stand-in for the editor's notification list: rows of text with a level
// (0 note, 1 warning, 2 error) and optionally the node that selecting the
// row selects. Replaced by the editor when it lands.
#include <string>
#include <vector>
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;

namespace EditorNotifications {

struct Entry {
    u32 level = 0;
    std::string text;
    PoolHandle node;
};

void notifyNode(u32 level, const char* text, Node* node);
const std::vector<Entry>& entries();
void clear();

} // namespace EditorNotifications
} // namespace TUL
