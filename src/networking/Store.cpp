/*
 * Holds the one running backend and carries its answers to the game on a later pump. A backend
 * takes a handle from newCall and puts its answer into the queue as a closure. When runCallbacks
 * runs it, a result goes by its handle to the single holder that awaits it, and a notification
 * goes to the registered listeners of its type. All of this shares the state behind storeState,
 * which shutdown clears of queued answers and awaited calls.
 */
#include "networking/Store.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include "core/ConfigurationManager.h"
#include "networking/LocalStore.h"
#include "platform/Logger.h"

namespace TUL::StoreLayer {

namespace {

// The store that never starts: the game without a store.
class FailingBackend : public Backend {
public:
    const char* name() const override { return "none"; }
    bool start() override { return false; }
    bool loggedOn() override { return false; }
    u64 userId() override { return 0; }
    std::string personaName() override { return {}; }
    u32 appId() override { return 0; }
    void openWebPage(const std::string&) override {}
    bool requestCurrentStats() override { return false; }
    bool setAchievement(const char*) override { return false; }
    bool getAchievement(const char*, bool& achieved) override {
        achieved = false;
        return false;
    }
    bool clearAchievement(const char*) override { return false; }
    bool setStat(const char*, i32) override { return false; }
    bool setStat(const char*, f32) override { return false; }
    bool storeStats() override { return false; }
    bool resetAllStats(bool) override { return false; }
    StreamHandle fileWriteStreamOpen(const char*) override { return invalidStream; }
    bool fileWriteStreamWriteChunk(StreamHandle, const void*, i32) override { return false; }
    bool fileWriteStreamClose(StreamHandle) override { return false; }
    CallHandle fileShare(const char*) override { return noCall; }
    CallHandle publishWorkshopFile(const PublishRequest&) override { return noCall; }
    UpdateHandle createPublishedFileUpdateRequest(u64) override { return invalidUpdate; }
    bool updatePublishedFileFile(UpdateHandle, const char*) override { return false; }
    CallHandle commitPublishedFileUpdate(UpdateHandle) override { return noCall; }
    CallHandle enumerateUserSubscribedFiles(u32) override { return noCall; }
    CallHandle enumerateUserPublishedFiles(u32) override { return noCall; }
    CallHandle getPublishedFileDetails(u64, u32) override { return noCall; }
    CallHandle ugcDownload(ContentHandle, u32) override { return noCall; }
    i32 ugcRead(ContentHandle, void*, i32, u32) override { return 0; }
};

struct StoreState {
    // Taken by the next start and gone afterwards, even when that start fails; shutdown leaves it
    // alone.
    std::unique_ptr<Backend> installed;
    std::unique_ptr<Backend> running;
    std::vector<std::function<void()>> queued;
    std::map<CallHandle, CallResultBase*> awaited;
    std::vector<CallbackBase*> listeners;
    // Goes on counting across shutdown and restart, so a handle from an earlier run can't match a
    // new call. The first handle given is 1, which keeps 0 free for noCall.
    CallHandle lastCall = 0;
    WarningHook warningHook = nullptr;
};

StoreState& storeState() {
    // Allocated once and never deleted, so holders and listeners with static lifetime can still
    // unregister while the program exits.
    static StoreState* instance = new StoreState();
    return *instance;
}

} // namespace

// The layer's own access to the holders' private parts.
struct Dispatch {
    static void bind(CallResultBase& holder, CallHandle call) {
        holder.handle = call;
        if (call != noCall)
            storeState().awaited[call] = &holder;
    }
    static void cancel(CallResultBase& holder) {
        if (holder.handle == noCall)
            return;
        // The entry goes only if it is this holder's: after a shutdown it is missing, and a call
        // bound again to a second holder belongs to that one.
        auto it = storeState().awaited.find(holder.handle);
        if (it != storeState().awaited.end() && it->second == &holder)
            storeState().awaited.erase(it);
        holder.handle = noCall;
    }
    static void result(CallHandle call, const std::type_info& type, const void* payload) {
        auto it = storeState().awaited.find(call);
        if (it == storeState().awaited.end())
            return;
        CallResultBase* holder = it->second;
        if (*holder->type != type)
            return;
        // Entry and handle are cleared before the call, so the handler can set the same holder to
        // its next call without the new handle being wiped afterwards.
        storeState().awaited.erase(it);
        holder->handle = noCall;
        // The holder may be destroyed inside; nothing touches it afterwards.
        holder->deliver(payload);
    }
    static void notification(const std::type_info& type, const void* payload) {
        // Listeners may come and go while one is called: walk a copy and
        // call only those still registered.
        const std::vector<CallbackBase*> snapshot = storeState().listeners;
        // A listener registered during the loop isn't in the copy and first hears the next
        // notification; one destroyed meanwhile is skipped before its pointer is followed.
        for (CallbackBase* listener : snapshot) {
            const auto& live = storeState().listeners;
            if (std::find(live.begin(), live.end(), listener) == live.end())
                continue;
            if (*listener->type == type)
                listener->deliver(payload);
        }
    }
};

void CallResultBase::cancel() { Dispatch::cancel(*this); }
void CallResultBase::bind(CallHandle call) { Dispatch::bind(*this, call); }

CallbackBase::CallbackBase(const std::type_info& type) : type(&type) { storeState().listeners.push_back(this); }

CallbackBase::~CallbackBase() {
    auto& listeners = storeState().listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
}

std::unique_ptr<Backend> makeFailingBackend() { return std::make_unique<FailingBackend>(); }

std::unique_ptr<Backend> makeConfiguredBackend() {
    std::string choice;
    // A variable that is set but empty counts as unset, and the setting decides. The comparisons
    // below are exact: "Local" is logged as unknown and gives the store that never starts.
    if (const char* variable = std::getenv("KESTRANE_STORE"); variable && *variable) {
        choice = variable;
    } else {
        ConfigurationManager& config = ConfigurationManager::instance();
        if (const ConfigurationValue* value = config.findValue("backend", "store"))
            choice = config.getValueText(value);
    }
    if (choice.empty() || choice == "local")
        return std::make_unique<LocalStore>();
    if (choice != "none" && choice != "failing")
        TUL_LOG_ERROR("Unknown store '%s'; playing without a store", choice.c_str());
    return makeFailingBackend();
}

bool start() {
    StoreState& s = storeState();
    // A restart first stops the old backend, so two never run at once. This also clears the
    // warning hook, which therefore has to be set after start.
    shutdown();
    std::unique_ptr<Backend> candidate = s.installed ? std::move(s.installed) : makeConfiguredBackend();
    // The candidate becomes the running backend only once it has started: until then backend() is
    // null, and one that refuses is destroyed without stop().
    if (!candidate->start())
        return false;
    s.running = std::move(candidate);
    return true;
}

void shutdown() {
    StoreState& s = storeState();
    if (s.running)
        s.running->stop();
    s.running.reset();
    // Emptied after the backend has stopped and been destroyed, so answers it hands over while
    // stopping are dropped too.
    s.queued.clear();
    // Holders that still await something keep their handle; no answer will
    // ever come for it, and their destructors find nothing to remove.
    s.awaited.clear();
    s.warningHook = nullptr;
}

bool started() { return storeState().running != nullptr; }
Backend* backend() { return storeState().running.get(); }
void install(std::unique_ptr<Backend> backend) { storeState().installed = std::move(backend); }

void runCallbacks() {
    StoreState& s = storeState();
    if (s.queued.empty())
        return;
    std::vector<std::function<void()>> due;
    // Swapping fixes what this pump delivers: with three closures due and the first queueing
    // another, three run now and one waits. It also keeps the running closure alive when a
    // delivery calls shutdown, which clears only the queue.
    due.swap(s.queued);
    for (std::function<void()>& delivery : due) {
        // A shutdown inside a delivery drops the rest.
        if (!s.running)
            break;
        delivery();
    }
}

std::size_t pendingCount() { return storeState().queued.size(); }
void setWarningHook(WarningHook hook) { storeState().warningHook = hook; }

CallHandle newCall() { return ++storeState().lastCall; }
void queue(std::function<void()> delivery) { storeState().queued.push_back(std::move(delivery)); }
void deliverResult(CallHandle call, const std::type_info& type, const void* payload) {
    Dispatch::result(call, type, payload);
}
void deliverNotification(const std::type_info& type, const void* payload) { Dispatch::notification(type, payload); }

void warn(i32 severity, const std::string& text) {
    // The closure keeps its own copy of the text because it outlives the caller's string. The hook
    // is looked up at delivery, so one set or removed in between counts.
    queue([severity, text] {
        if (WarningHook hook = storeState().warningHook)
            hook(severity, text.c_str());
    });
}

std::string decimal(u64 value) {
    // The largest u64 has 20 digits, so 32 bytes hold it with the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}

StreamHandle WriteStreams::open(const std::string& file) {
    streams[++last] = {file, std::string()};
    return last;
}

bool WriteStreams::append(StreamHandle stream, const void* data, i32 size) {
    auto it = streams.find(stream);
    if (it == streams.end() || size < 0)
        return false;
    it->second.second.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    return true;
}

bool WriteStreams::close(StreamHandle stream, std::string& file, std::string& bytes) {
    auto it = streams.find(stream);
    if (it == streams.end())
        return false;
    file = std::move(it->second.first);
    bytes = std::move(it->second.second);
    streams.erase(it);
    return true;
}

i32 readDownloaded(const std::map<ContentHandle, std::string>& downloaded, ContentHandle file, void* buffer, i32 size,
                   u32 offset) {
    auto it = downloaded.find(file);
    // An offset at the end counts as finished, which also keeps the subtraction below from
    // wrapping. Of 2500 bytes read in steps of 1024, offset 2048 yields 452 and offset 2500 yields
    // 0.
    if (it == downloaded.end() || !buffer || size <= 0 || offset >= it->second.size())
        return 0;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(size), it->second.size() - offset);
    std::memcpy(buffer, it->second.data() + offset, count);
    return static_cast<i32>(count);
}

} // namespace TUL::StoreLayer
