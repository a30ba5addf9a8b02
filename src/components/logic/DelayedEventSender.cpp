#include "components/logic/DelayedEventSender.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(DelayedEventSender, UpdatePhase::None)
TUL_REGISTER_COMPONENT(DelayedEventSenderMultiple, UpdatePhase::None)

namespace {

// The task of one pending send of a multiple sender: it runs the sender's
// sendDue with its own handle, which only exists once the task does.
class PendingSendTask : public TaskBase {
public:
    explicit PendingSendTask(DelayedEventSenderMultiple* sender) : m_sender(sender) {}
    void run() override { m_sender->sendDue(handle()); }

private:
    DelayedEventSenderMultiple* m_sender;
};

} // namespace

// ---- DelayedEventSender -----------------------------------------------------

void DelayedEventSender::registerProperties() {
    using Self = DelayedEventSender;
    const PropertyRegistrar<Def> defs{"DelayedEventSender::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "sendEvent", "", &Def::sendEvent, Symbol());
    defs.field<f32>(ValueType::F32, "delay", "", &Def::delay, 0.0f);
    defs.field<Symbol>(ValueType::SymbolName, "cancelEvent", "", &Def::cancelEvent, Symbol());
    const PropertyRegistrar<Self> own{"DelayedEventSender"};
    own.field<Symbol>(ValueType::SymbolName, "sendEvent", "", &Self::sendEvent, Symbol());
    own.field<f32>(ValueType::F32, "delay", "", &Self::delay, 0.0f);
    own.rw<Symbol, &Self::cancelEvent, &Self::setCancelEvent>(ValueType::SymbolName, "cancelEvent", "", Symbol());
}

bool DelayedEventSender::usableTask(PoolHandle handle) {
    const TaskBase* task = TaskManager::instance().getTask(handle);
    return task && !task->pendingDelete();
}

void DelayedEventSender::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    if (stage == 0) {
        m_sendTask = PoolHandle();
    } else if (stage == 3) {
        // A component that passes stage 3 again keeps its task.
        ensureTask();
        setCancelEvent(m_cancelEvent);
    }
}

bool DelayedEventSender::ensureTask() {
    if (usableTask(m_sendTask))
        return true;
    auto* task = new Task0<void, DelayedEventSender>(this, &DelayedEventSender::sendNow);
    m_sendTask = task->handle();
    return usableTask(m_sendTask);
}

void DelayedEventSender::release() {
    TaskManager::instance().cancel(m_sendTask, true);
    m_sendTask = PoolHandle();
    OnEvent::release();
}

void DelayedEventSender::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    readSenderDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void DelayedEventSender::readSenderDef(const Def& def) {
    subscribe(def.event);
    deactivateable = def.deactivateable;
    sendEvent = def.sendEvent;
    delay = def.delay;
    setCancelEvent(def.cancelEvent);
}

void DelayedEventSender::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    writeSenderDef(*static_cast<Def*>(def));
}

void DelayedEventSender::writeSenderDef(Def& def) const {
    writeEventDef(def);
    def.sendEvent = sendEvent;
    def.delay = delay;
    def.cancelEvent = m_cancelEvent;
}

Component::Def* DelayedEventSender::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DelayedEventSender::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void DelayedEventSender::onEvent(void*) {
    // The task comes with stage 3; one a level unload took is made anew.
    if (initStage() < 3 || !ensureTask())
        return;
    TaskManager::instance().schedule(m_sendTask, false, false, delay);
}

void DelayedEventSender::cancel() { TaskManager::instance().cancel(m_sendTask, false); }

void DelayedEventSender::sendNow() {
    if (sendEvent.empty())
        return;
    EventManager::instance().send(m_node, sendEvent.c_str(), this);
}

void DelayedEventSender::cancelThunk(void* listener, void*) { static_cast<DelayedEventSender*>(listener)->cancel(); }

void DelayedEventSender::setCancelEvent(Symbol name) {
    disconnectHandler(m_cancelEvent);
    m_cancelEvent = name;
    if (name.empty() || initStage() < 3)
        return;
    if (deactivateable && !isActive())
        return;
    connectHandler(name, &DelayedEventSender::cancelThunk);
}

// ---- DelayedEventSenderMultiple ---------------------------------------------

// Its properties are found through its base type.
void DelayedEventSenderMultiple::registerProperties() {}

void DelayedEventSenderMultiple::onInitStage(const Component::Def* def, u32 stage) {
    DelayedEventSender::onInitStage(def, stage);
    if (stage == 0) {
        m_pendingSends.clear();
        m_ranInUpdate = 0;
        m_ranCount = 0;
        m_reportedStorm = false;
    }
}

void DelayedEventSenderMultiple::release() {
    cancel();
    DelayedEventSender::release();
}

void DelayedEventSenderMultiple::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    readSenderDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void DelayedEventSenderMultiple::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    writeSenderDef(*static_cast<Def*>(def));
}

Component::Def* DelayedEventSenderMultiple::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DelayedEventSenderMultiple::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void DelayedEventSenderMultiple::onEvent(void*) {
    // Sends a level unload took never run: their handles go.
    m_pendingSends.erase(std::remove_if(m_pendingSends.begin(), m_pendingSends.end(),
                                        [](PoolHandle handle) { return !usableTask(handle); }),
                         m_pendingSends.end());
    if (heldSends() >= maxHeldSends) {
        if (!m_reportedStorm) {
            m_reportedStorm = true;
            TUL_LOG_ERROR("DelayedEventSenderMultiple on node '%s': more than %u sends of '%s' at once, a loop of "
                          "delayed events; the sends beyond them are dropped",
                          m_node ? m_node->fullName().c_str() : "", maxHeldSends, sendEvent.c_str());
        }
        return;
    }
    auto* task = new PendingSendTask(this);
    const PoolHandle handle = task->handle();
    if (!usableTask(handle))
        return;
    m_pendingSends.push_back(handle);
    TaskManager::instance().schedule(handle, true, false, delay);
}

u32 DelayedEventSenderMultiple::heldSends() const {
    const bool ranThisPass = m_ranInUpdate == TaskManager::instance().updateCount();
    return static_cast<u32>(m_pendingSends.size()) + (ranThisPass ? m_ranCount : 0u);
}

void DelayedEventSenderMultiple::sendDue(PoolHandle task) {
    auto it = std::find(m_pendingSends.begin(), m_pendingSends.end(), task);
    if (it != m_pendingSends.end())
        m_pendingSends.erase(it);
    const u64 update = TaskManager::instance().updateCount();
    if (m_ranInUpdate != update) {
        m_ranInUpdate = update;
        m_ranCount = 0;
    }
    ++m_ranCount;
    sendNow();
}

void DelayedEventSenderMultiple::cancel() {
    std::vector<PoolHandle> pending;
    pending.swap(m_pendingSends);
    for (PoolHandle handle : pending)
        TaskManager::instance().cancel(handle, true);
}

} // namespace TUL
