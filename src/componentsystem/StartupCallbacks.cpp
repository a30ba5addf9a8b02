#include "componentsystem/StartupCallbacks.h"

#include <vector>

namespace TUL {
namespace {

// Plain pointers, null until the first function is added: static
// initialisers of other files may call in before this file's own statics
// would have been constructed, and a null pointer is constant-initialised.
std::vector<StartupCallback>* g_initList = nullptr;
std::vector<StartupCallback>* g_shutdownList = nullptr;

void append(std::vector<StartupCallback>*& list, StartupCallback callback) {
    if (!callback)
        return;
    if (!list)
        list = new std::vector<StartupCallback>();
    list->push_back(callback);
}

void runList(std::vector<StartupCallback>*& list) {
    if (!list)
        return;
    // The size is read again after every call: a callback may append more.
    // Calls go through the index, never an iterator, since appending may
    // move the storage.
    for (std::size_t i = 0; i < list->size(); ++i) {
        StartupCallback callback = (*list)[i];
        callback();
    }
    delete list;
    list = nullptr;
}

} // namespace

void addInitCallback(StartupCallback callback) { append(g_initList, callback); }
void addShutdownCallback(StartupCallback callback) { append(g_shutdownList, callback); }
void runInitCallbacks() { runList(g_initList); }
void runShutdownCallbacks() { runList(g_shutdownList); }
unsigned pendingInitCallbacks() { return g_initList ? static_cast<unsigned>(g_initList->size()) : 0u; }
unsigned pendingShutdownCallbacks() { return g_shutdownList ? static_cast<unsigned>(g_shutdownList->size()) : 0u; }

} // namespace TUL
