#pragma once
// Game pads for tests: device nodes in a temporary folder whose reads come
// from pipes carrying real input_event records. The device module scans the
// folder, opens a node (the read end of a fresh pipe), asks the evdev
// queries (answered from the pad's description) and runs its real reader
// threads on the pipes. Unplugging closes the write end (the reader sees
// the end of the file) and deletes the node.
//
//   FakeGamePads pads;                    // installs the system calls
//   pads.plug("event3", FakeGamePads::pad(616));
//   padStartup();                         // or GamePadHandler::hookUp
//   pads.press("event3", 5, true);        // device button index 5
//   pads.waitFor([] { ... drain and test ... });
//   pads.unplug("event3");
// The destructor shuts the module down and restores the real calls.
#include <fcntl.h>
#include <poll.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "platform/Linux/GamePadDevices.h"
#include "support/TempDir.h"

namespace KestraneTest {

class FakeGamePads {
public:
    struct Axis {
        int code;
        int minimum;
        int maximum;
    };
    struct PadDescription {
        std::string name;
        unsigned short vendor = 0x54C;
        unsigned short product = 616;
        std::vector<int> keys;
        std::vector<Axis> axes;
        bool keyType = true;
        bool absType = true;
        bool nameFails = false;
        bool idFails = false;
    };

    // A pad with `buttons` buttons (key codes from BTN_TRIGGER up) and the
    // absolute axes 0 .. axes-1, each -100 .. 100.
    static PadDescription pad(unsigned short product, int buttons = 24, int axes = 64, const char* name = "Test Pad") {
        PadDescription description;
        description.name = name;
        description.product = product;
        for (int i = 0; i < buttons; ++i) description.keys.push_back(BTN_TRIGGER + i);
        for (int i = 0; i < axes; ++i) description.axes.push_back(Axis{i, -100, 100});
        return description;
    }

    FakeGamePads() {
        current() = this;
        calls.folder = folderPath.c_str();
        calls.statPath = [](const char* path, struct stat* out) { return stat(path, out); };
        calls.openPath = &FakeGamePads::openNode;
        calls.query = &FakeGamePads::answer;
        calls.readFd = [](int fd, void* buffer, size_t size) { return read(fd, buffer, size); };
        calls.closeFd = [](int fd) { return close(fd); };
        padSetSystemCalls(&calls);
    }
    ~FakeGamePads() {
        padShutdown();
        padSetSystemCalls(nullptr);
        for (auto& [node, fd] : writeEnds) close(fd);
        current() = nullptr;
    }
    FakeGamePads(const FakeGamePads&) = delete;
    FakeGamePads& operator=(const FakeGamePads&) = delete;

    const std::string& folder() const { return folderPath; }

    // Creates the node; the module opens it at its next scan.
    void plug(const std::string& node, const PadDescription& description) {
        padDescriptions[node] = description;
        writeAll(temp.file(node), "");
    }
    // Ends the pad's pipe and deletes its node.
    void unplug(const std::string& node) {
        auto found = writeEnds.find(node);
        if (found != writeEnds.end()) {
            close(found->second);
            writeEnds.erase(found);
        }
        unlink(temp.file(node).c_str());
    }
    // Writes one record as the kernel would.
    void send(const std::string& node, unsigned short type, unsigned short code, int value, long seconds = 0,
              long microseconds = 0) {
        input_event event;
        std::memset(&event, 0, sizeof(event));
        event.input_event_sec = seconds;
        event.input_event_usec = microseconds;
        event.type = type;
        event.code = code;
        event.value = value;
        write(node, &event, sizeof(event));
    }
    void write(const std::string& node, const void* bytes, size_t size) {
        auto found = writeEnds.find(node);
        if (found != writeEnds.end()) {
            const ssize_t written = ::write(found->second, bytes, size);
            (void)written;
        }
    }
    // A button of the pad by its index (key codes from BTN_TRIGGER up).
    void press(const std::string& node, int button, bool down) { send(node, EV_KEY, BTN_TRIGGER + button, down ? 1 : 0); }
    void moveAxis(const std::string& node, int code, int raw) { send(node, EV_ABS, code, raw); }
    // Whether the module still holds the node open (its pipe has a reader).
    bool isHeldOpen(const std::string& node) const {
        auto found = writeEnds.find(node);
        if (found == writeEnds.end()) return false;
        pollfd end{found->second, POLLOUT, 0};
        return poll(&end, 1, 0) == 1 && (end.revents & POLLERR) == 0;
    }

    // Runs the step (a drain, a handler update) until the test holds: the
    // readers run on their own threads. The limit is generous (an emulated
    // or sanitized build on a busy machine is slow); only a fault reaches it.
    static bool waitFor(const std::function<bool()>& test, const std::function<void()>& step = padDrainEvents) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (true) {
            if (step) step();
            if (test()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    static FakeGamePads*& current() {
        static FakeGamePads* pads = nullptr;
        return pads;
    }

    static int openNode(const char* path, int) {
        FakeGamePads* self = current();
        const std::string name = std::string(path).substr(self->folderPath.size() + 1);
        auto description = self->padDescriptions.find(name);
        if (description == self->padDescriptions.end()) return -1;
        int ends[2];
        if (pipe(ends) != 0) return -1;
        auto old = self->writeEnds.find(name);
        if (old != self->writeEnds.end()) close(old->second);
        self->writeEnds[name] = ends[1];
        self->specOfFd[ends[0]] = description->second;
        return ends[0];
    }

    static void setBit(void* bits, size_t size, int bit) {
        if (static_cast<size_t>(bit / 8) < size) static_cast<unsigned char*>(bits)[bit / 8] |= 1u << (bit % 8);
    }

    static int answer(int fd, unsigned long request, void* argument) {
        auto found = current()->specOfFd.find(fd);
        if (found == current()->specOfFd.end()) return -1;
        const PadDescription& description = found->second;
        const unsigned number = _IOC_NR(request);
        const size_t size = _IOC_SIZE(request);
        if (_IOC_TYPE(request) != 'E') return -1;
        if (number == _IOC_NR(EVIOCGBIT(0, 0))) {
            if (description.keyType) setBit(argument, size, EV_KEY);
            if (description.absType) setBit(argument, size, EV_ABS);
            setBit(argument, size, EV_SYN);
            return 4;
        }
        if (number == _IOC_NR(EVIOCGBIT(EV_KEY, 0))) {
            for (int key : description.keys) setBit(argument, size, key);
            return 96;
        }
        if (number == _IOC_NR(EVIOCGBIT(EV_ABS, 0))) {
            for (const Axis& axis : description.axes) setBit(argument, size, axis.code);
            return 8;
        }
        if (number == _IOC_NR(EVIOCGNAME(0))) {
            if (description.nameFails) return -1;
            std::strncpy(static_cast<char*>(argument), description.name.c_str(), size);
            return static_cast<int>(description.name.size() + 1);
        }
        if (request == EVIOCGID) {
            if (description.idFails) return -1;
            input_id id{};
            id.bustype = BUS_USB;
            id.vendor = description.vendor;
            id.product = description.product;
            std::memcpy(argument, &id, sizeof(id));
            return 0;
        }
        if (number >= _IOC_NR(EVIOCGABS(0)) && number < _IOC_NR(EVIOCGABS(0)) + ABS_CNT) {
            const int code = static_cast<int>(number - _IOC_NR(EVIOCGABS(0)));
            for (const Axis& axis : description.axes) {
                if (axis.code != code) continue;
                input_absinfo info{};
                info.minimum = axis.minimum;
                info.maximum = axis.maximum;
                std::memcpy(argument, &info, sizeof(info));
                return 0;
            }
            return -1;
        }
        return -1;
    }

    TempDir temp;
    std::string folderPath = temp.path().substr(0, temp.path().size() - 1);
    PadSystemCalls calls{};
    std::map<std::string, PadDescription> padDescriptions;
    std::map<std::string, int> writeEnds;
    std::map<int, PadDescription> specOfFd;
};

} // namespace KestraneTest
