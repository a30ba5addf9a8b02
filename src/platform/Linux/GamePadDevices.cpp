#include "platform/Linux/GamePadDevices.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int keyCodeFirst = 256;
constexpr int keyCodeCount = 512;  // key codes 256 .. 767
constexpr int axisCodeCount = 64;
// Query buffers: larger than what the kernel fills.
constexpr size_t eventTypeBytes = 228;
constexpr size_t keyBitBytes = 6116;
constexpr size_t axisBitBytes = 484;
constexpr size_t nameBytes = 128;


struct QueueEntry {
    PadEventDispatcher* dispatcher;
    const char* eventId;  // the literal
    void* eventData;
};

}  // namespace

// A pad's axis as the kernel describes it. Outside the unnamed namespace,
// since the device record (declared in the header) holds it.
struct PadAxisInfo {
    int32_t value, minimum, maximum, fuzz, flat, resolution;
};

struct PadDeviceInternal {
    pthread_t thread;
    bool threadStarted;
    int fd;
    char* path;
    int32_t buttonIndexOfCode[keyCodeCount];
    int32_t axisIndexOfCode[axisCodeCount];
    PadAxisInfo axisInfo[axisCodeCount];
};

namespace {

int realStat(const char* path, struct stat* out) { return stat(path, out); }
int realOpen(const char* path, int flags) { return open(path, flags); }
int realQuery(int fd, unsigned long request, void* argument) { return ioctl(fd, request, argument); }
ssize_t realRead(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }
int realClose(int fd) { return close(fd); }

const PadSystemCalls realCalls = {"/dev/input", realStat, realOpen, realQuery, realRead, realClose};

// Module state. Only the main thread changes `initialised`, `draining`,
// `calls`, the hub and the scan bookkeeping.
const PadSystemCalls* requestedCalls = &realCalls;
const PadSystemCalls* calls = &realCalls;
bool initialised = false;
bool draining = false;
pthread_mutex_t deviceListLock;
pthread_mutex_t eventQueueLock;
PadDevice** deviceList = nullptr;
uint32_t deviceCount = 0;
QueueEntry* eventQueue = nullptr;
uint32_t queueCount = 0;
uint32_t queueCapacity = 0;
PadEventDispatcher* hub = nullptr;
time_t previousScanTime = 0;
uint32_t nextDeviceId = 0;
// Written once by padShutdown: every reader polls its read end and leaves.
int wakePipe[2] = {-1, -1};

pthread_mutex_t idTableLock = PTHREAD_MUTEX_INITIALIZER;
char** idTable = nullptr;
uint32_t idCount = 0;
uint32_t idCapacity = 0;

void initRecursiveLock(pthread_mutex_t* lock) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

char* gamePadDevicesCopyText(const char* text) {
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(malloc(length + 1));
    memcpy(copy, text, length + 1);
    return copy;
}

bool testBit(const unsigned char* bits, int bit) { return (bits[bit / 8] >> (bit % 8)) & 1; }

// ---- Disposables and dispatchers ------------------------------------------

void disposeBase(void* self) {
    if (static_cast<PadDisposable*>(self)->owned) free(self);
}

void dispatcherAddListener(PadEventDispatcher* self, const char* eventId, PadEventHandler handler, void* context) {
    if (self->listenerCount == self->listenerCapacity) {
        self->listenerCapacity *= 2;
        self->listeners =
            static_cast<PadListener*>(realloc(self->listeners, self->listenerCapacity * sizeof(PadListener)));
    }
    self->listeners[self->listenerCount++] = PadListener{eventId, handler, context};
}

void dispatcherRemoveListener(PadEventDispatcher* self, const char* eventId, PadEventHandler handler,
                              void* context) {
    for (uint64_t i = 0; i < self->listenerCount; ++i) {
        const PadListener& entry = self->listeners[i];
        if (entry.eventId == eventId && entry.handler == handler && entry.context == context) {
            memmove(&self->listeners[i], &self->listeners[i + 1],
                    (self->listenerCount - i - 1) * sizeof(PadListener));
            --self->listenerCount;
            return;
        }
    }
}

bool dispatcherDispatch(PadEventDispatcher* self, const char* eventId, void* eventData) {
    // A copy, so listeners may add or remove listeners while it runs.
    const uint64_t count = self->listenerCount;
    if (count == 0) return false;
    PadListener* copy = static_cast<PadListener*>(malloc(count * sizeof(PadListener)));
    memcpy(copy, self->listeners, count * sizeof(PadListener));
    bool handled = false;
    for (uint64_t i = 0; i < count; ++i) {
        if (copy[i].eventId == eventId) handled = copy[i].handler(self->owner, eventId, eventData, copy[i].context) || handled;
    }
    free(copy);
    return handled;
}

void disposeDispatcher(void* self) {
    free(static_cast<PadEventDispatcher*>(self)->listeners);
    disposeBase(self);
}

PadEventDispatcher* createDispatcher(void* owner) {
    PadEventDispatcher* dispatcher = static_cast<PadEventDispatcher*>(malloc(sizeof(PadEventDispatcher)));
    dispatcher->base.owned = 0;
    dispatcher->base.dispose = disposeDispatcher;
    dispatcher->owner = owner;
    dispatcher->listenerCount = 0;
    dispatcher->listenerCapacity = 1;
    dispatcher->listeners = static_cast<PadListener*>(malloc(sizeof(PadListener)));
    dispatcher->addListener = dispatcherAddListener;
    dispatcher->removeListener = dispatcherRemoveListener;
    dispatcher->dispatch = dispatcherDispatch;
    dispatcher->base.owned = 1;
    return dispatcher;
}

// ---- Devices ----------------------------------------------------------------

// Frees a device whose reader has ended or is about to end (it does nothing
// after its last queueing or after seeing the wake pipe).
void disposeDevice(PadDevice* device) {
    PadDeviceInternal* internal = device->internal;
    if (internal->threadStarted) pthread_join(internal->thread, nullptr);
    device->dispatcher->base.dispose(device->dispatcher);
    calls->closeFd(internal->fd);
    free(internal->path);
    free(internal);
    free(device->name);
    free(device->axisValues);
    free(device->buttonDown);
    free(device);
}

void releaseEventData(const QueueEntry& entry) {
    if (strcmp(entry.eventId, GAMEPAD_EVENT_DEVICE_REMOVED) == 0) {
        disposeDevice(static_cast<PadDevice*>(entry.eventData));
    } else {
        free(entry.eventData);
    }
}

void queueEvent(PadEventDispatcher* dispatcher, const char* eventId, void* eventData) {
    pthread_mutex_lock(&eventQueueLock);
    if (queueCount == queueCapacity) {
        queueCapacity = queueCapacity == 0 ? 1 : queueCapacity * 2;
        eventQueue = static_cast<QueueEntry*>(realloc(eventQueue, queueCapacity * sizeof(QueueEntry)));
    }
    eventQueue[queueCount++] = QueueEntry{dispatcher, eventId, eventData};
    pthread_mutex_unlock(&eventQueueLock);
}

// Takes the device out of the list; false when it was not listed (the
// shutdown took it first and disposes of it).
bool unlistDevice(PadDevice* device) {
    pthread_mutex_lock(&deviceListLock);
    bool found = false;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < deviceCount; ++i) {
        if (deviceList[i] == device) {
            found = true;
        } else {
            deviceList[kept++] = deviceList[i];
        }
    }
    deviceCount = kept;
    pthread_mutex_unlock(&deviceListLock);
    return found;
}

void storeAxis(PadDevice* device, uint32_t axis, float value) {
    std::atomic_ref<float>(device->axisValues[axis]).store(value, std::memory_order_relaxed);
}

void storeButton(PadDevice* device, uint32_t button, uint8_t down) {
    std::atomic_ref<uint8_t>(device->buttonDown[button]).store(down, std::memory_order_relaxed);
}

double eventTime(const input_event& event) {
    return static_cast<double>(event.input_event_sec) + static_cast<double>(event.input_event_usec) * 1e-6;
}

void handleEvent(PadDevice* device, const input_event& event) {
    PadDeviceInternal* internal = device->internal;
    if (event.type == EV_ABS) {
        if (event.code >= axisCodeCount) return;
        const int32_t index = internal->axisIndexOfCode[event.code];
        if (index < 0) return;
        const PadAxisInfo& info = internal->axisInfo[event.code];
        PadAxisEvent* record = static_cast<PadAxisEvent*>(malloc(sizeof(PadAxisEvent)));
        record->device = device;
        record->timeStamp = eventTime(event);
        record->axis = static_cast<uint32_t>(index);
        const float value = padNormaliseAxis(event.value, info.minimum, info.maximum);
        record->value = value;
        // Once queued, the record belongs to the drain.
        queueEvent(device->dispatcher, GAMEPAD_EVENT_AXIS_MOVED, record);
        storeAxis(device, static_cast<uint32_t>(index), value);
    } else if (event.type == EV_KEY) {
        if (event.code < keyCodeFirst || event.code >= keyCodeFirst + keyCodeCount) return;
        const int32_t index = internal->buttonIndexOfCode[event.code - keyCodeFirst];
        if (index < 0) return;
        // The kernel's auto-repeat (2) counts as a further press.
        const uint8_t down = event.value != 0 ? 1 : 0;
        PadButtonEvent* record = static_cast<PadButtonEvent*>(malloc(sizeof(PadButtonEvent)));
        record->device = device;
        record->timeStamp = eventTime(event);
        record->button = static_cast<uint32_t>(index);
        record->down = down;
        queueEvent(device->dispatcher, down ? GAMEPAD_EVENT_BUTTON_DOWN : GAMEPAD_EVENT_BUTTON_UP, record);
        storeButton(device, static_cast<uint32_t>(index), down);
    }
}

// Waits for the device or the wake pipe; false when the reader must stop
// without a removal (shutdown).
bool waitForInput(int fd) {
    pollfd watched[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    for (;;) {
        const int ready = poll(watched, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return true;  // the read reports the failure
        if (watched[1].revents != 0) return false;
        return true;
    }
}

void* readDevice(void* argument) {
    PadDevice* device = static_cast<PadDevice*>(argument);
    const int fd = device->internal->fd;
    input_event event;
    for (;;) {
        if (!waitForInput(fd)) return nullptr;
        const ssize_t got = calls->readFd(fd, &event, sizeof(event));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // A pipe may hand over part of a record; complete it.
        size_t have = static_cast<size_t>(got);
        while (have < sizeof(event)) {
            const ssize_t more = calls->readFd(fd, reinterpret_cast<char*>(&event) + have, sizeof(event) - have);
            if (more < 0 && errno == EINTR) continue;
            if (more <= 0) break;
            have += static_cast<size_t>(more);
        }
        if (have < sizeof(event)) break;
        handleEvent(device, event);
    }
    // Unplugged or broken. The device leaves the list before its removal is
    // queued: a drain that disposes of it must never find it listed, and a
    // new device at the same address must not be taken out by this reader.
    if (unlistDevice(device)) queueEvent(padGetHub(), GAMEPAD_EVENT_DEVICE_REMOVED, device);
    return nullptr;
}

bool alreadyListed(const char* path) {
    for (uint32_t i = 0; i < deviceCount; ++i) {
        if (strcmp(deviceList[i]->internal->path, path) == 0) return true;
    }
    return false;
}

bool looksLikeGamePad(int fd, unsigned char* keyBits, unsigned char* axisBits) {
    unsigned char typeBits[eventTypeBytes];
    memset(typeBits, 0, sizeof(typeBits));
    memset(keyBits, 0, keyBitBytes);
    memset(axisBits, 0, axisBitBytes);
    if (calls->query(fd, EVIOCGBIT(0, eventTypeBytes), typeBits) < 0) return false;
    if (calls->query(fd, EVIOCGBIT(EV_KEY, keyBitBytes), keyBits) < 0) return false;
    if (calls->query(fd, EVIOCGBIT(EV_ABS, axisBitBytes), axisBits) < 0) return false;
    return testBit(typeBits, EV_KEY) && testBit(typeBits, EV_ABS) && testBit(axisBits, ABS_X) &&
           testBit(axisBits, ABS_Y) &&
           (testBit(keyBits, BTN_TRIGGER) || testBit(keyBits, BTN_A) || testBit(keyBits, BTN_1));
}

void openDevice(const char* path, int fd, unsigned char* keyBits, unsigned char* axisBits) {
    PadDevice* device = static_cast<PadDevice*>(calloc(1, sizeof(PadDevice)));
    device->id = nextDeviceId++;
    device->dispatcher = createDispatcher(device);
    deviceList = static_cast<PadDevice**>(realloc(deviceList, (deviceCount + 1) * sizeof(PadDevice*)));
    deviceList[deviceCount++] = device;

    PadDeviceInternal* internal = static_cast<PadDeviceInternal*>(calloc(1, sizeof(PadDeviceInternal)));
    device->internal = internal;
    internal->fd = fd;
    internal->path = gamePadDevicesCopyText(path);
    for (int32_t& index : internal->buttonIndexOfCode) index = -1;
    for (int32_t& index : internal->axisIndexOfCode) index = -1;

    char name[nameBytes];
    memset(name, 0, sizeof(name));
    const int nameLength = calls->query(fd, EVIOCGNAME(sizeof(name)), name);
    name[sizeof(name) - 1] = '\0';
    device->name = gamePadDevicesCopyText(nameLength > 0 && name[0] != '\0' ? name : path);
    input_id id;
    memset(&id, 0, sizeof(id));
    if (calls->query(fd, EVIOCGID, &id) >= 0) {
        device->vendorId = id.vendor;
        device->productId = id.product;
    }

    memset(keyBits, 0, keyBitBytes);
    memset(axisBits, 0, axisBitBytes);
    calls->query(fd, EVIOCGBIT(EV_KEY, keyBitBytes), keyBits);
    calls->query(fd, EVIOCGBIT(EV_ABS, axisBitBytes), axisBits);
    for (int code = 0; code < axisCodeCount; ++code) {
        if (!testBit(axisBits, code)) continue;
        input_absinfo info;
        memset(&info, 0, sizeof(info));
        if (calls->query(fd, EVIOCGABS(code), &info) < 0) continue;
        internal->axisInfo[code] =
            PadAxisInfo{info.value, info.minimum, info.maximum, info.fuzz, info.flat, info.resolution};
        if (info.minimum != info.maximum) internal->axisIndexOfCode[code] = static_cast<int32_t>(device->axisCount++);
    }
    for (int code = keyCodeFirst; code < keyCodeFirst + keyCodeCount; ++code) {
        if (testBit(keyBits, code))
            internal->buttonIndexOfCode[code - keyCodeFirst] = static_cast<int32_t>(device->buttonCount++);
    }
    device->axisValues = static_cast<float*>(calloc(device->axisCount + 1, sizeof(float)));
    device->buttonDown = static_cast<uint8_t*>(calloc(device->buttonCount + 1, 1));

    PadEventDispatcher* hubDispatcher = padGetHub();
    hubDispatcher->dispatch(hubDispatcher, padInternEventId(GAMEPAD_EVENT_DEVICE_ATTACHED), device);
    internal->threadStarted = pthread_create(&internal->thread, nullptr, readDevice, device) == 0;
}

}  // namespace

const PadSystemCalls* padDefaultSystemCalls() { return &realCalls; }

void padSetSystemCalls(const PadSystemCalls* replacement) { requestedCalls = replacement ? replacement : &realCalls; }

bool padIsEventNodeName(const char* name) {
    int number = 0;
    int length = -1;
    if (sscanf(name, "event%d%n", &number, &length) != 1) return false;
    return length >= 0 && static_cast<size_t>(length) == strlen(name);
}

float padNormaliseAxis(int32_t raw, int32_t minimum, int32_t maximum) {
    // 64-bit differences: a range as wide as the 32-bit numbers overflows.
    const int64_t offset = static_cast<int64_t>(raw) - minimum;
    const int64_t range = static_cast<int64_t>(maximum) - minimum;
    return static_cast<float>(offset) / static_cast<float>(range) * 2.0f - 1.0f;
}

void padStartup() {
    if (initialised) return;
    calls = requestedCalls;
    initRecursiveLock(&deviceListLock);
    initRecursiveLock(&eventQueueLock);
    if (pipe2(wakePipe, O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
    initialised = true;
    padScanDevices();
}

void padScanDevices() {
    if (!initialised) return;
    pthread_mutex_lock(&deviceListLock);
    const time_t scanTime = time(nullptr);
    DIR* folder = opendir(calls->folder);
    if (folder) {
        unsigned char* keyBits = static_cast<unsigned char*>(malloc(keyBitBytes));
        unsigned char* axisBits = static_cast<unsigned char*>(malloc(axisBitBytes));
        while (dirent* entry = readdir(folder)) {
            if (!padIsEventNodeName(entry->d_name)) continue;
            char path[4096];
            snprintf(path, sizeof(path), "%s/%s", calls->folder, entry->d_name);
            struct stat status;
            if (calls->statPath(path, &status) != 0) continue;
            if (status.st_mtime < previousScanTime) continue;
            if (alreadyListed(path)) continue;
            const int fd = calls->openPath(path, O_RDONLY);
            if (fd < 0) continue;
            if (!looksLikeGamePad(fd, keyBits, axisBits)) {
                calls->closeFd(fd);
                continue;
            }
            openDevice(path, fd, keyBits, axisBits);
        }
        free(keyBits);
        free(axisBits);
        closedir(folder);
    }
    previousScanTime = scanTime;
    pthread_mutex_unlock(&deviceListLock);
}

void padDrainEvents() {
    if (!initialised || draining) return;
    draining = true;
    pthread_mutex_lock(&eventQueueLock);
    // Listeners on this thread may queue more; they come in this drain.
    for (uint32_t i = 0; i < queueCount; ++i) {
        const QueueEntry entry = eventQueue[i];
        entry.dispatcher->dispatch(entry.dispatcher, padInternEventId(entry.eventId), entry.eventData);
        releaseEventData(entry);
    }
    queueCount = 0;
    pthread_mutex_unlock(&eventQueueLock);
    draining = false;
}

uint32_t padGetDeviceCount() {
    if (!initialised) return 0;
    pthread_mutex_lock(&deviceListLock);
    const uint32_t count = deviceCount;
    pthread_mutex_unlock(&deviceListLock);
    return count;
}

PadDevice* padGetDevice(uint32_t position) {
    if (!initialised) return nullptr;
    pthread_mutex_lock(&deviceListLock);
    PadDevice* device = position < deviceCount ? deviceList[position] : nullptr;
    pthread_mutex_unlock(&deviceListLock);
    return device;
}

PadEventDispatcher* padGetHub() {
    // Created by the main thread before start-up (the client registers its
    // listeners first), so readers only ever read the pointer.
    if (!hub) hub = createDispatcher(nullptr);
    return hub;
}

const char* padInternEventId(const char* eventId) {
    if (!eventId) return nullptr;
    pthread_mutex_lock(&idTableLock);
    if (!idTable) {
        idCapacity = 1;
        idTable = static_cast<char**>(malloc(sizeof(char*)));
    }
    for (uint32_t i = 0; i < idCount; ++i) {
        if (strcmp(idTable[i], eventId) == 0) {
            const char* found = idTable[i];
            pthread_mutex_unlock(&idTableLock);
            return found;
        }
    }
    if (idCount == idCapacity) {
        idCapacity *= 2;
        idTable = static_cast<char**>(realloc(idTable, idCapacity * sizeof(char*)));
    }
    char* copy = gamePadDevicesCopyText(eventId);
    idTable[idCount++] = copy;
    pthread_mutex_unlock(&idTableLock);
    return copy;
}

void padShutdown() {
    if (!initialised) return;
    // Wake every reader; the pipe stays readable, so none blocks again.
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        while (write(wakePipe[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    // Take the listed devices out under the lock; a reader that ends
    // meanwhile finds itself unlisted and queues nothing.
    pthread_mutex_lock(&deviceListLock);
    PadDevice** listed = deviceList;
    const uint32_t listedCount = deviceCount;
    deviceList = nullptr;
    deviceCount = 0;
    pthread_mutex_unlock(&deviceListLock);
    // Joined without any lock held.
    for (uint32_t i = 0; i < listedCount; ++i) disposeDevice(listed[i]);
    free(listed);

    // Removals still queued hold devices whose readers have ended.
    pthread_mutex_lock(&eventQueueLock);
    for (uint32_t i = 0; i < queueCount; ++i) releaseEventData(eventQueue[i]);
    free(eventQueue);
    eventQueue = nullptr;
    queueCount = queueCapacity = 0;
    pthread_mutex_unlock(&eventQueueLock);

    pthread_mutex_destroy(&deviceListLock);
    pthread_mutex_destroy(&eventQueueLock);
    if (hub) {
        hub->base.dispose(hub);
        hub = nullptr;
    }
    for (int& fd : wakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    previousScanTime = 0;
    nextDeviceId = 0;
    initialised = false;
}

bool padDeviceButtonDown(const PadDevice* device, uint32_t button) {
    if (!device || button >= device->buttonCount) return false;
    return std::atomic_ref<uint8_t>(device->buttonDown[button]).load(std::memory_order_relaxed) != 0;
}

float padDeviceAxisValue(const PadDevice* device, uint32_t axis) {
    if (!device || axis >= device->axisCount) return 0.0f;
    return std::atomic_ref<float>(device->axisValues[axis]).load(std::memory_order_relaxed);
}
