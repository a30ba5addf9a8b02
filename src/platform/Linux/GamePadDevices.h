#pragma once
// Game pads among the Linux input devices. A small procedural module: it
// scans the input device folder for nodes that look like game pads, opens
// each on a reader thread of its own and hands what happens to the main
// thread as queued events named by text identifiers. Everything is in
// device terms: the device's own button and axis numbers, axis values
// normalised to -1 .. 1, time stamps from the kernel's event time. Slots,
// button layouts and the game are the game-pad handler's business.
//
//   PadEventDispatcher* hub = padGetHub();
//   hub->addListener(hub, padInternEventId(GAMEPAD_EVENT_DEVICE_ATTACHED), onAttached, context);
//   padStartup();           // the first scan attaches what is plugged in
//   ... every frame: padDrainEvents(); now and then padScanDevices();
//
// Threads: the main thread calls every entry point; reader threads only
// queue events and write their device's button and axis arrays (read them
// through padDeviceButtonDown and padDeviceAxisValue). Listeners always run
// on the main thread: attach during the scan, everything else during the
// drain.
#include <sys/stat.h>
#include <sys/types.h>
#include <cstddef>
#include <cstdint>

#define GAMEPAD_EVENT_DEVICE_ATTACHED "GAMEPAD_EVENT_DEVICE_ATTACHED"
#define GAMEPAD_EVENT_DEVICE_REMOVED "GAMEPAD_EVENT_DEVICE_REMOVED"
#define GAMEPAD_EVENT_BUTTON_DOWN "GAMEPAD_EVENT_BUTTON_DOWN"
#define GAMEPAD_EVENT_BUTTON_UP "GAMEPAD_EVENT_BUTTON_UP"
#define GAMEPAD_EVENT_AXIS_MOVED "GAMEPAD_EVENT_AXIS_MOVED"

// Base of the module's heap objects that dispose of themselves. The base
// disposal frees the block only when `owned` is set.
struct PadDisposable {
    uint8_t owned;
    void (*dispose)(void* self);
};

// Returns true when the event was handled.
typedef bool (*PadEventHandler)(void* owner, const char* eventId, void* eventData, void* context);

struct PadListener {
    const char* eventId;  // interned (padInternEventId)
    PadEventHandler handler;
    void* context;
};

struct PadEventDispatcher {
    PadDisposable base;
    void* owner;  // the PadDevice, or null for the hub
    uint64_t listenerCount;
    uint64_t listenerCapacity;
    PadListener* listeners;
    // Appends a listener (duplicates allowed); eventId must be interned.
    void (*addListener)(PadEventDispatcher* self, const char* eventId, PadEventHandler handler, void* context);
    // Removes the first listener with all three values equal.
    void (*removeListener)(PadEventDispatcher* self, const char* eventId, PadEventHandler handler, void* context);
    // Calls every listener of the (interned) eventId in registration order;
    // true when any of them returned true. Listeners may add or remove
    // listeners meanwhile.
    bool (*dispatch)(PadEventDispatcher* self, const char* eventId, void* eventData);
};

struct PadDeviceInternal;

struct PadDevice {
    uint32_t id;  // from a counter that starts at 0 with padStartup; never reused meanwhile
    char* name;   // the kernel's name, or the node's path
    int32_t vendorId;
    int32_t productId;
    uint32_t axisCount;
    uint32_t buttonCount;
    // Written by the reader thread, read by the main thread: go through
    // padDeviceAxisValue and padDeviceButtonDown.
    float* axisValues;
    uint8_t* buttonDown;
    PadEventDispatcher* dispatcher;
    PadDeviceInternal* internal;
};

struct PadButtonEvent {
    PadDevice* device;
    double timeStamp;  // seconds
    uint32_t button;   // the device's button index
    uint8_t down;
};

struct PadAxisEvent {
    PadDevice* device;
    double timeStamp;
    uint32_t axis;  // the device's axis index
    float value;    // -1 .. 1
};

// The system calls the module makes; tests replace them to serve pipes as
// device nodes. `folder` is the folder that is scanned ("/dev/input").
struct PadSystemCalls {
    const char* folder;
    int (*statPath)(const char* path, struct stat* out);
    int (*openPath)(const char* path, int flags);
    // The evdev queries (EVIOCGBIT, EVIOCGNAME, EVIOCGID, EVIOCGABS).
    int (*query)(int fd, unsigned long request, void* argument);
    ssize_t (*readFd)(int fd, void* buffer, size_t size);
    int (*closeFd)(int fd);
};

// The real calls on "/dev/input".
const PadSystemCalls* padDefaultSystemCalls();
// Takes effect at the next padStartup; null restores the real calls. Not
// while the module runs.
void padSetSystemCalls(const PadSystemCalls* calls);

// Creates the locks and runs the first scan; a second call does nothing.
void padStartup();
// Opens the game pads that appeared or changed since the previous scan
// began; the attach listeners run inside it.
void padScanDevices();
// Delivers every queued event on the calling thread; nothing from inside a
// drain or before padStartup. A device's removal is its last event; the
// device record is freed right after it has been delivered.
void padDrainEvents();
uint32_t padGetDeviceCount();
// The device at that list position (positions move down when a device
// leaves), or null.
PadDevice* padGetDevice(uint32_t position);
// The dispatcher of attach and removal events; exists from the first call.
PadEventDispatcher* padGetHub();
// The table's copy of the text (added when missing); null for null.
const char* padInternEventId(const char* eventId);
// Stops and joins every reader, frees every device, pending event and the
// hub, and returns the module to its state before padStartup. No lock is
// held while a reader is waited for.
void padShutdown();

// A device's button and axis states (false and 0 outside its counts).
bool padDeviceButtonDown(const PadDevice* device, uint32_t button);
float padDeviceAxisValue(const PadDevice* device, uint32_t axis);

// The normalised value of a raw axis reading: minimum -1, maximum 1.
float padNormaliseAxis(int32_t raw, int32_t minimum, int32_t maximum);
// Whether a folder entry names an event node ("event" and digits only).
bool padIsEventNodeName(const char* name);
