/*
 * Collects notification rows in one list for the whole program, which grows until clear empties
 * it; a row keeps its node as a handle, not a pointer.
 */
#include "core/EditorNotifications.h"
#include "core/Node.h"

namespace TUL::EditorNotifications {
namespace {
std::vector<Entry>& list() {
    static std::vector<Entry> rows;
    return rows;
}
} // namespace

void notifyNode(u32 level, const char* text, Node* node) {
    Entry entry;
    entry.level = level;
    entry.text = text ? text : "";
    if (node)
        entry.node = node->handle();
    list().push_back(std::move(entry));
}

const std::vector<Entry>& entries() { return list(); }
void clear() { list().clear(); }

} // namespace TUL::EditorNotifications
