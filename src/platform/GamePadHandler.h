#pragma once
// Up to eight numbered controller slots over the game pads of the device
// module (platform/Linux/GamePadDevices.h), with one engine-wide button and
// axis numbering (the JoyButton and JoyAxis enumerations). A new device
// takes the first free open slot (after the queued events and removal of a
// pad that left, whose slot is freed only then); its layout is chosen by
// its USB product number. Device button events reach the input manager as
// slot button events; an unplugged pad is announced there. New devices are
// looked for every 30 frames. Main thread only; the per-device values it
// reads are written by the module's reader threads, one whole value at a
// time.
#include <map>
#include <vector>
#include "core/MathTypes.h"
#include "core/Types.h"

struct PadDevice;

namespace TUL {

class GamePadHandler {
public:
    static constexpr u32 slotCount = 8;
    // Engine buttons 0 .. 16 plus "None" (17); engine axes 0 .. 42 plus "None" (43).
    static constexpr u32 buttonEntries = 18;
    static constexpr u32 axisEntries = 44;
    static constexpr u32 noButton = 17;
    static constexpr u32 noAxis = 43;
    // Stands in a layout where the pad has no such button or axis.
    static constexpr u32 absentButton = 22;
    static constexpr u32 absentAxis = 64;
    static constexpr i32 scanInterval = 30;
    // The pads whose layouts are the engine numbering itself.
    static constexpr i32 referenceProduct = 616;

    static GamePadHandler& instance();

    // Slots closed and empty, layouts zeroed, fresh motion rings.
    void init();
    // Listens to the module's attach and removal events and starts it; the
    // pads already plugged in attach at once.
    void hookUp();
    // Per frame: a scan every 30 frames, the queued pad events, the motion
    // of the reference pads (onPadMotion).
    void update();
    void addSlot();
    void releaseSlot(u32 slot);

    bool slotButtonDown(u32 slot, u32 button) const;
    f32 slotAxisValue(u32 slot, u32 axis) const;
    bool isSlotConnected(u32 slot) const;
    u32 slotVendorId(u32 slot) const;
    u32 slotProductId(u32 slot) const;
    u32 deviceCount() const;
    void calibrate();
    void releaseMotionHistory();

    u32 openSlots() const { return m_openSlots; }
    // The slot of a device id, -1 for none; the device id of a slot, -1 for none.
    i32 slotOfDevice(u32 deviceId) const;
    i32 deviceOfSlot(u32 slot) const { return slot < slotCount ? m_deviceOfSlot[slot] : -1; }
    // The layouts chosen by product number (18 and 43 entries).
    static const u32* buttonLayoutFor(i32 productId);
    static const u32* axisLayoutFor(i32 productId);
    // The engine button a device button stands for in a layout: the last
    // matching entry, "None" when none matches.
    static u32 engineButton(const u32* layout, u32 deviceButton);

private:
    struct MotionHistory {
        u32 cursor[3];
        f32 samples[3][3];
    };

    GamePadHandler() = default;
    PadDevice* slotDevice(u32 slot) const;
    // The listed device of that id, or null.
    static PadDevice* listedDevice(u32 deviceId);
    // Whether an open slot is still held by a pad that has left the device
    // list: its removal, behind its last events, is not delivered yet.
    bool slotAwaitsRemoval() const;
    void attachToFreeSlot(PadDevice* device);
    // The pads that arrived while a slot awaited its removal, once none does.
    void attachWaitingDevices();
    void attach(PadDevice* device, u32 slot);
    void forwardButton(u32 deviceId, u32 deviceButton, bool down);
    void smoothMotion();

    static bool onDeviceAttached(void* owner, const char* eventId, void* data, void* context);
    static bool onDeviceRemoved(void* owner, const char* eventId, void* data, void* context);
    static bool onButtonDown(void* owner, const char* eventId, void* data, void* context);
    static bool onButtonUp(void* owner, const char* eventId, void* data, void* context);
    static bool onAxisMoved(void* owner, const char* eventId, void* data, void* context);

    std::vector<u32> m_buttonLayouts[slotCount];
    std::vector<u32> m_axisLayouts[slotCount];
    u32 m_openSlots = 0;
    // Keyed by device id: ids count up for the whole run, so a table sized
    // by id would run out after enough plugging.
    std::map<u32, i32> m_slotOfDevice;
    i32 m_deviceOfSlot[slotCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<MotionHistory*> m_motionHistory;
    // Ids of pads that arrived while a slot awaited its removal, in order.
    std::vector<u32> m_waitingDevices;
    i32 m_scanCountdown = scanInterval;
};

} // namespace TUL
