#pragma once
// The two process-wide callback lists. Every source file that defines a
// component class (or another reflected class) adds its registration
// function to the init list from its static initialisation, before main
// runs; the engine runs the list once during start-up, when the property
// manager and the component manager are ready to take the registrations.
// The shutdown list is the mirror image, run once near the end of shutdown.
//
// Main thread only (static initialisation and engine start-up/shutdown).

namespace TUL {

using StartupCallback = void (*)();

// Creates the list on first use and appends the function. A null function
// is ignored.
void addInitCallback(StartupCallback callback);
void addShutdownCallback(StartupCallback callback);

// Calls every function of the list in the order added. A function added
// while the list runs is run in the same pass, after the ones before it.
// The list is deleted afterwards, so a second run does nothing.
void runInitCallbacks();
void runShutdownCallbacks();

// Number of functions waiting in each list (0 once it has run).
unsigned pendingInitCallbacks();
unsigned pendingShutdownCallbacks();

} // namespace TUL
