/*
 * Assigns attached pads to numbered slots and translates their raw buttons and axes into engine
 * numbering. A pad's product id picks a button table and an axis table, which are copied into the
 * slot when the pad attaches. Button events are pushed to the InputManager during the queue drain,
 * while axes and held buttons are read from the device on request. Two maps, slot to device id and
 * device id to slot, tie everything together and have to change as a pair. init comes first
 * because it sizes the per-slot tables, then hookUp, then update repeatedly; pads get slots only
 * after addSlot has opened some.
 */
#include "platform/GamePadHandler.h"

#include <cstdint>
#include <cstdio>
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "platform/Linux/GamePadDevices.h"
#include "platform/Logger.h"

namespace TUL {

namespace {

// Entry n: the device button of engine button n.
const u32 buttonLayoutA[GamePadHandler::buttonEntries] = {8, 10, 11, 9, 22, 22, 22, 22, 6, 7, 4, 5, 3, 2, 1, 0, 12, 22};
const u32 buttonLayoutB[GamePadHandler::buttonEntries] = {8, 10, 11, 9, 22, 22, 22, 22, 6, 7, 4, 5, 0, 1, 2, 3, 22, 22};
const u32 buttonLayoutC[GamePadHandler::buttonEntries] = {6, 8, 9, 7, 22, 22, 22, 22, 22, 22, 4, 5, 3, 1, 0, 2, 22, 22};
const u32 buttonLayoutD[GamePadHandler::buttonEntries] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 22};
const u32 buttonLayoutE[GamePadHandler::buttonEntries] = {8, 1, 2, 9, 4, 5, 6, 7, 5, 7, 4, 6, 1, 3, 2, 0, 16, 22};

constexpr u32 axisLayoutEntries = 43;

// The tables run from engine axis to device axis. In c, engine axes 11 and 12 read device axes 5
// and 6, which engine axes 5 and 6 also read, so one device axis can serve two engine axes.
struct AxisLayouts {
    u32 a[axisLayoutEntries];
    u32 identity[axisLayoutEntries];
    u32 c[axisLayoutEntries];
    AxisLayouts() {
        for (u32 n = 0; n < axisLayoutEntries; ++n) {
            a[n] = n < 4 ? n : GamePadHandler::absentAxis;
            identity[n] = n;
            c[n] = n;
        }
        c[11] = 5;
        c[12] = 6;
    }
};

const AxisLayouts& axisLayouts() {
    static const AxisLayouts layouts;
    return layouts;
}

// The motion axes of the reference pads: "AccX", "AccY", "AccXZ".
const u32 motionAxes[3] = {38, 40, 42};

} // namespace

GamePadHandler& GamePadHandler::instance() {
    static GamePadHandler* handler = new GamePadHandler();
    return *handler;
}

// The product id alone decides and the vendor is not looked at, so an unlisted product gets table
// C. The result points at static data and is never null.
const u32* GamePadHandler::buttonLayoutFor(i32 productId) {
    switch (productId) {
    case 1476:
    case 49688:
    case 49690:
        return buttonLayoutA;
    case 6:
        return buttonLayoutB;
    case 616:
        return buttonLayoutD;
    case 274:
        return buttonLayoutE;
    default:
        return buttonLayoutC;
    }
}

const u32* GamePadHandler::axisLayoutFor(i32 productId) {
    switch (productId) {
    case 1476:
    case 49688:
    case 49690:
        return axisLayouts().a;
    case 6:
    case 616:
    case 274:
        return axisLayouts().identity;
    default:
        return axisLayouts().c;
    }
}

// The reverse of the table lookup. The search runs to the end, so the last match wins when a
// device button is listed twice: in table E device button 5 stands at entries 5 and 8, and 8 is
// returned. Without a match the result is noButton.
u32 GamePadHandler::engineButton(const u32* layout, u32 deviceButton) {
    u32 found = noButton;
    for (u32 n = 0; n < buttonEntries; ++n) {
        if (layout[n] == deviceButton) found = n;
    }
    return found;
}

// Leaves every slot free and none open. The old motion histories are deleted first, so running it
// again does not leak them. attach writes axis entries by index and relies on the sizes set here.
void GamePadHandler::init() {
    releaseMotionHistory();
    m_openSlots = 0;
    m_waitingDevices.clear();
    for (u32 i = 0; i < slotCount; ++i) m_motionHistory.push_back(new MotionHistory{});
    m_slotOfDevice.clear();
    for (u32 slot = 0; slot < slotCount; ++slot) {
        m_deviceOfSlot[slot] = -1;
        m_buttonLayouts[slot].assign(buttonEntries, 0);
        m_axisLayouts[slot].assign(axisEntries, 0);
    }
}

// The listeners go in before padStartup, so an attach event raised during startup already has its
// handler.
void GamePadHandler::hookUp() {
    m_scanCountdown = scanInterval;
    PadEventDispatcher* hub = padGetHub();
    hub->addListener(hub, padInternEventId(GAMEPAD_EVENT_DEVICE_ATTACHED), &GamePadHandler::onDeviceAttached, this);
    hub->addListener(hub, padInternEventId(GAMEPAD_EVENT_DEVICE_REMOVED), &GamePadHandler::onDeviceRemoved, this);
    padStartup();
}

// The device scan runs once every scanInterval calls. Waiting pads are tried after the drain,
// because the removals delivered in it are what can free their slots.
void GamePadHandler::update() {
    if (--m_scanCountdown <= 0) {
        padScanDevices();
        m_scanCountdown = scanInterval;
    }
    padDrainEvents();
    attachWaitingDevices();
    smoothMotion();
}

// Fires the mean of the last three readings of each motion axis, kept in a ring per axis: after
// cursor 2 comes (2 + 1) % 3 = 0, which overwrites the oldest sample. Readings of 3, 6 and 9 give
// 6. The vector passed to the signal is a local, so a listener has to copy it to keep it.
void GamePadHandler::smoothMotion() {
    const u32 count = padGetDeviceCount();
    for (u32 i = 0; i < count && i < slotCount && i < m_motionHistory.size(); ++i) {
        PadDevice* device = padGetDevice(i);
        if (!device || device->productId != referenceProduct) continue;
        MotionHistory& history = *m_motionHistory[i];
        f32 mean[3];
        for (u32 k = 0; k < 3; ++k) {
            history.cursor[k] = (history.cursor[k] + 1) % 3;
            history.samples[history.cursor[k]][k] = padDeviceAxisValue(device, axisLayouts().identity[motionAxes[k]]);
            mean[k] = (history.samples[0][k] + history.samples[1][k] + history.samples[2][k]) / 3.0f;
        }
        const V3f motion(mean[0], mean[1], mean[2]);
        InputSignals::onPadMotion.fire(i, &motion);
    }
}

void GamePadHandler::addSlot() { ++m_openSlots; }

// Clears both maps together. The slot stays open and can be taken by the next pad.
void GamePadHandler::releaseSlot(u32 slot) {
    if (slot >= slotCount) return;
    const i32 device = m_deviceOfSlot[slot];
    if (device >= 0) m_slotOfDevice.erase(static_cast<u32>(device));
    m_deviceOfSlot[slot] = -1;
}

i32 GamePadHandler::slotOfDevice(u32 deviceId) const {
    auto found = m_slotOfDevice.find(deviceId);
    return found == m_slotOfDevice.end() ? -1 : found->second;
}

// Looks the device up by id on each call instead of keeping a pointer, so a pad that has left the
// list gives null even while its slot is still taken.
PadDevice* GamePadHandler::slotDevice(u32 slot) const {
    if (slot >= slotCount || m_deviceOfSlot[slot] < 0) return nullptr;
    return listedDevice(static_cast<u32>(m_deviceOfSlot[slot]));
}

PadDevice* GamePadHandler::listedDevice(u32 deviceId) {
    const u32 count = padGetDeviceCount();
    for (u32 i = 0; i < count; ++i) {
        PadDevice* device = padGetDevice(i);
        if (device && device->id == deviceId) return device;
    }
    return nullptr;
}

// True while an open slot still holds the id of a pad that is no longer listed, which means its
// removal has not been handled yet.
bool GamePadHandler::slotAwaitsRemoval() const {
    for (u32 slot = 0; slot < m_openSlots && slot < slotCount; ++slot) {
        if (m_deviceOfSlot[slot] >= 0 && !slotDevice(slot)) return true;
    }
    return false;
}

// Reads the current state through the slot's table: with table A, engine button 14 asks for device
// button 1. Buttons above 16, free slots and unlisted pads all read as not pressed.
bool GamePadHandler::slotButtonDown(u32 slot, u32 button) const {
    if (slot >= slotCount || button > 16) return false;
    PadDevice* device = slotDevice(slot);
    if (!device) return false;
    return padDeviceButtonDown(device, m_buttonLayouts[slot][button]);
}

f32 GamePadHandler::slotAxisValue(u32 slot, u32 axis) const {
    if (slot >= slotCount || axis > 42) return 0.0f;
    PadDevice* device = slotDevice(slot);
    if (!device) return 0.0f;
    const u32 deviceAxis = m_axisLayouts[slot][axis];
    // Table entries above 63 are never passed to the device; the axis reads as 0.
    if (deviceAxis > 63) return 0.0f;
    const f32 value = padDeviceAxisValue(device, deviceAxis);
    // A reading whose whole part has the low 16 bits of -32768 is a
    // driver's "no value" mark.
    if (value > -2147483648.0f && value < 2147483648.0f) {
        // The range test above keeps this conversion defined. The cast drops the fraction, so
        // -32768.5 becomes -32768, whose low 16 bits are 0x8000, and reads as 0; -32767 passes
        // unchanged.
        const i64 whole = static_cast<i64>(value);
        if (static_cast<u16>(static_cast<u64>(whole)) == 0x8000u) return 0.0f;
    }
    return value;
}

bool GamePadHandler::isSlotConnected(u32 slot) const { return slotDevice(slot) != nullptr; }

u32 GamePadHandler::slotVendorId(u32 slot) const {
    PadDevice* device = slotDevice(slot);
    return device ? static_cast<u32>(device->vendorId) : 0;
}

u32 GamePadHandler::slotProductId(u32 slot) const {
    PadDevice* device = slotDevice(slot);
    return device ? static_cast<u32>(device->productId) : 0;
}

u32 GamePadHandler::deviceCount() const { return padGetDeviceCount(); }

void GamePadHandler::calibrate() { TUL_LOG("Calibration not yet implemented for this platform!"); }

// The handler owns these raw pointers, so the list is emptied along with the deletes.
void GamePadHandler::releaseMotionHistory() {
    for (MotionHistory* history : m_motionHistory) delete history;
    m_motionHistory.clear();
}

void GamePadHandler::attachToFreeSlot(PadDevice* device) {
    // A pad unplugged just before has left the device list, but its last
    // events and its removal may still wait in the queue. Its slot is freed
    // only when that removal is delivered, after those events (a release
    // must reach the game while the slot is still the old pad's), so the
    // new pad waits until then; a pad plugged in again thus still finds
    // the slot it had.
    if (slotAwaitsRemoval()) {
        m_waitingDevices.push_back(device->id);
        return;
    }
    // The lowest free open slot is taken. If there is none, the pad is not put on the waiting
    // list, and its button events are dropped in forwardButton.
    for (u32 slot = 0; slot < m_openSlots && slot < slotCount; ++slot) {
        if (m_deviceOfSlot[slot] == -1) {
            attach(device, slot);
            return;
        }
    }
}

void GamePadHandler::attachWaitingDevices() {
    if (m_waitingDevices.empty() || slotAwaitsRemoval()) return;
    std::vector<u32> waiting;
    // attachToFreeSlot may append to m_waitingDevices, so the loop runs over a list of its own.
    waiting.swap(m_waitingDevices);
    // A pad that left while it waited is no longer listed: it never gets a slot.
    for (u32 id : waiting) {
        if (PadDevice* device = listedDevice(id)) attachToFreeSlot(device);
    }
}

// The slot must be free. The tables are copied per slot, so two different pads can be mapped
// differently at the same time.
void GamePadHandler::attach(PadDevice* device, u32 slot) {
    m_deviceOfSlot[slot] = static_cast<i32>(device->id);
    m_slotOfDevice[device->id] = static_cast<i32>(slot);
    TUL_LOG("***********************************");
    TUL_LOG("* Controller connected with id %u:", device->id);
    TUL_LOG("* Device Name: %s", device->name);
    TUL_LOG("* Vendor ID: %i (0x%X)", device->vendorId, static_cast<u32>(device->vendorId));
    TUL_LOG("* Product ID: %i (0x%X)", device->productId, static_cast<u32>(device->productId));
    TUL_LOG("* %u Buttons | %u Axes", device->buttonCount, device->axisCount);
    TUL_LOG("***********************************");
    const u32* buttons = buttonLayoutFor(device->productId);
    const u32* axes = axisLayoutFor(device->productId);
    m_buttonLayouts[slot].assign(buttons, buttons + buttonEntries);
    m_buttonLayouts[slot].resize(buttonEntries);
    for (u32 n = 0; n < axisLayoutEntries; ++n) m_axisLayouts[slot][n] = axes[n];
}

// Events from a pad without a slot are ignored. With table C, device button 0 arrives as engine
// button 14. A device button missing from the table is still passed on, as noButton.
void GamePadHandler::forwardButton(u32 deviceId, u32 deviceButton, bool down) {
    const i32 slot = slotOfDevice(deviceId);
    if (slot < 0) return;
    const u32 button = engineButton(m_buttonLayouts[slot].data(), deviceButton);
    InputManager::instance().onPadButton(static_cast<u32>(slot), button, down);
}

bool GamePadHandler::onDeviceAttached(void*, const char*, void* data, void* context) {
    GamePadHandler* handler = static_cast<GamePadHandler*>(context);
    PadDevice* device = static_cast<PadDevice*>(data);
    handler->attachToFreeSlot(device);
    // These listeners are added even if the pad has no slot yet. The slot is looked up at each
    // event, so buttons start to count once the pad is attached. Their context is the device,
    // which is why the button callbacks reach the handler through instance().
    PadEventDispatcher* dispatcher = device->dispatcher;
    dispatcher->addListener(dispatcher, padInternEventId(GAMEPAD_EVENT_BUTTON_DOWN), &GamePadHandler::onButtonDown,
                            device);
    dispatcher->addListener(dispatcher, padInternEventId(GAMEPAD_EVENT_BUTTON_UP), &GamePadHandler::onButtonUp, device);
    dispatcher->addListener(dispatcher, padInternEventId(GAMEPAD_EVENT_AXIS_MOVED), &GamePadHandler::onAxisMoved,
                            device);
    return true;
}

bool GamePadHandler::onDeviceRemoved(void*, const char*, void* data, void* context) {
    GamePadHandler* handler = static_cast<GamePadHandler*>(context);
    const u32 id = static_cast<PadDevice*>(data)->id;
    // A pad that leaves while waiting must not be given a slot later.
    std::erase(handler->m_waitingDevices, id);
    const i32 slot = handler->slotOfDevice(id);
    // The maps are not touched here; a slot is given up through releaseSlot. Until that happens
    // attachWaitingDevices returns early, and update tries again after each drain.
    if (slot >= 0) InputManager::instance().gamepadUnplugged(static_cast<u32>(slot));
    // A pad waiting for this slot takes it now, before its own queued
    // events come in this drain.
    handler->attachWaitingDevices();
    return true;
}

bool GamePadHandler::onButtonDown(void*, const char*, void* data, void* context) {
    const PadButtonEvent* event = static_cast<const PadButtonEvent*>(data);
    instance().forwardButton(static_cast<PadDevice*>(context)->id, event->button, true);
    return true;
}

bool GamePadHandler::onButtonUp(void*, const char*, void* data, void* context) {
    const PadButtonEvent* event = static_cast<const PadButtonEvent*>(data);
    instance().forwardButton(static_cast<PadDevice*>(context)->id, event->button, false);
    return true;
}

// Nothing to forward, since axis values are polled through slotAxisValue.
bool GamePadHandler::onAxisMoved(void*, const char*, void*, void*) { return true; }

} // namespace TUL
