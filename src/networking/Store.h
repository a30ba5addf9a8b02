#pragma once
// The store layer: the operations the store client and the workshop need of
// an online store (start, statistics and achievements, the user, remote
// files, workshop items), behind one interface with three backends:
//   - "none": never starts, so the game runs as it does without a store;
//   - "local": statistics, achievements and remote files in files of the
//     per-user folder, the workshop a folder of zip packages that several
//     users may share (LocalStore.h);
//   - a scripted one that tests drive (ScriptedStore.h).
//
// Asynchronous answers never arrive inside the call that asked for them:
// a backend hands each result or notification to the layer, and the layer
// delivers it inside a later runCallbacks, at least one pump after the call.
// A result holder (CallResult) that is destroyed, cancelled or given a new
// call before its answer arrives is never called; a notification listener
// (Callback) is called only while it is registered.
//
// Main thread only.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>
#include "core/Types.h"

namespace TUL::StoreLayer {

// Result codes of the answers. Only success is examined by the game.
constexpr i32 resultOk = 1;
constexpr i32 resultFail = 2;
constexpr i32 resultInvalidParameter = 8;
constexpr i32 resultFileNotFound = 9;
constexpr i32 resultAccessDenied = 15;

// Where the store's community pages (workshop, items) are addressed.
constexpr const char* communityHost = "https://community.store.local";

using CallHandle = u64;
constexpr CallHandle noCall = 0;
using StreamHandle = u64;
constexpr StreamHandle invalidStream = ~static_cast<u64>(0);
using UpdateHandle = u64;
constexpr UpdateHandle invalidUpdate = ~static_cast<u64>(0);
// The store's handle of an uploaded or downloadable file's content.
using ContentHandle = u64;

// ---- Notifications --------------------------------------------------------

struct StatsReceived {
    u64 gameId = 0;
    i32 result = 0;
};
struct StatsStored {
    u64 gameId = 0;
    i32 result = 0;
};
struct AchievementStored {
    u64 gameId = 0;
    std::string name;
    u32 currentProgress = 0;
    u32 maxProgress = 0;
};

// ---- Call results ----------------------------------------------------------

struct FileShareResult {
    i32 result = 0;
    ContentHandle file = 0;
};
struct PublishFileResult {
    i32 result = 0;
    u64 publishedFileId = 0;
};
struct UpdatePublishedFileResult {
    i32 result = 0;
    u64 publishedFileId = 0;
};
struct EnumerateFilesResult {
    i32 result = 0;
    std::vector<u64> publishedFileIds;
    i32 totalCount = 0;
};
struct FileDetailsResult {
    i32 result = 0;
    u64 publishedFileId = 0;
    u64 creatorId = 0;
    std::string title;
    std::string description;
    std::string fileName;
    ContentHandle file = 0;
    // Seconds since 1970.
    u32 timeUpdated = 0;
    i32 fileSize = 0;
};
struct DownloadResult {
    i32 result = 0;
    ContentHandle file = 0;
    i32 size = 0;
    std::string fileName;
};

// What a new workshop item is published with.
struct PublishRequest {
    std::string file;
    std::string previewFile;
    u32 consumerAppId = 0;
    std::string title;
    std::string description;
    i32 visibility = 0;
    std::vector<std::string> tags;
    i32 fileType = 0;
};

// ---- Backends ---------------------------------------------------------------

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;

    // Start and stop. Nothing else is called unless start succeeded.
    virtual bool start() = 0;
    virtual void stop() {}

    // The user and the running app.
    virtual bool loggedOn() = 0;
    virtual u64 userId() = 0;
    virtual std::string personaName() = 0;
    virtual u32 appId() = 0;
    // The store's overlay showing a web page.
    virtual void openWebPage(const std::string& address) = 0;

    // Statistics and achievements. The setters and getAchievement refuse
    // (false) until the user's statistics have arrived.
    virtual bool requestCurrentStats() = 0;
    virtual bool setAchievement(const char* name) = 0;
    virtual bool getAchievement(const char* name, bool& achieved) = 0;
    virtual bool clearAchievement(const char* name) = 0;
    virtual bool setStat(const char* name, i32 value) = 0;
    virtual bool setStat(const char* name, f32 value) = 0;
    virtual bool storeStats() = 0;
    virtual bool resetAllStats(bool achievementsToo) = 0;

    // Remote files of the user.
    virtual StreamHandle fileWriteStreamOpen(const char* file) = 0;
    virtual bool fileWriteStreamWriteChunk(StreamHandle stream, const void* data, i32 size) = 0;
    virtual bool fileWriteStreamClose(StreamHandle stream) = 0;
    virtual CallHandle fileShare(const char* file) = 0;

    // Workshop items.
    virtual CallHandle publishWorkshopFile(const PublishRequest& request) = 0;
    virtual UpdateHandle createPublishedFileUpdateRequest(u64 publishedFileId) = 0;
    virtual bool updatePublishedFileFile(UpdateHandle update, const char* file) = 0;
    virtual CallHandle commitPublishedFileUpdate(UpdateHandle update) = 0;
    virtual CallHandle enumerateUserSubscribedFiles(u32 startIndex) = 0;
    virtual CallHandle enumerateUserPublishedFiles(u32 startIndex) = 0;
    virtual CallHandle getPublishedFileDetails(u64 publishedFileId, u32 maxAgeSeconds) = 0;
    virtual CallHandle ugcDownload(ContentHandle file, u32 priority) = 0;
    // Copies downloaded content from the offset on; the bytes copied, 0 at
    // the end or for content that was not downloaded.
    virtual i32 ugcRead(ContentHandle file, void* buffer, i32 size, u32 offset) = 0;
};

// The backend the settings ask for: the environment variable
// "KESTRANE_STORE", else the setting "backend" of the section "store", else
// the local store. "none" (or "failing") selects the store that never starts.
std::unique_ptr<Backend> makeConfiguredBackend();
std::unique_ptr<Backend> makeFailingBackend();

// Starts the backend installed with install(), else the configured one.
// False (and no backend) when it does not start.
bool start();
// Stops the backend and drops every answer not yet delivered.
void shutdown();
bool started();
// The started backend, or null.
Backend* backend();
// Uses this backend at the next start (tests install the scripted store).
void install(std::unique_ptr<Backend> backend);

// Delivers what is due: every answer and notification handed over before
// this pump started. What is handed over during the pump waits for the next.
void runCallbacks();
// Answers handed over and not yet delivered.
std::size_t pendingCount();

// The warning hook: called (inside a pump) with the store's warnings.
using WarningHook = void (*)(i32 severity, const char* text);
void setWarningHook(WarningHook hook);

// ---- Delivery machinery -----------------------------------------------------

class CallResultBase {
public:
    CallResultBase(const CallResultBase&) = delete;
    CallResultBase& operator=(const CallResultBase&) = delete;
    // Awaits nothing any more; a later answer to the call is dropped.
    void cancel();
    bool awaiting() const { return handle != noCall; }

protected:
    explicit CallResultBase(const std::type_info& type) : type(&type) {}
    virtual ~CallResultBase() { cancel(); }
    void bind(CallHandle call);
    virtual void deliver(const void* payload) = 0;

private:
    friend struct Dispatch;
    const std::type_info* type;
    CallHandle handle = noCall;
};

// Awaits the answer of one call at a time.
template <class T>
class CallResult : public CallResultBase {
public:
    CallResult() : CallResultBase(typeid(T)) {}
    ~CallResult() override = default;
    // Awaits the call's answer with the handler; a call still awaited is
    // given up. A call of noCall awaits nothing.
    void set(CallHandle call, std::function<void(const T&)> onAnswer) {
        cancel();
        handler = std::move(onAnswer);
        bind(call);
    }

private:
    void deliver(const void* payload) override {
        // The handler may destroy this holder: call a copy.
        auto call = handler;
        call(*static_cast<const T*>(payload));
    }
    std::function<void(const T&)> handler;
};

class CallbackBase {
public:
    CallbackBase(const CallbackBase&) = delete;
    CallbackBase& operator=(const CallbackBase&) = delete;

protected:
    explicit CallbackBase(const std::type_info& type);
    virtual ~CallbackBase();
    virtual void deliver(const void* payload) = 0;

private:
    friend struct Dispatch;
    const std::type_info* type;
};

// Listens to every notification of one kind while it lives.
template <class T>
class Callback : public CallbackBase {
public:
    explicit Callback(std::function<void(const T&)> onNotification)
        : CallbackBase(typeid(T)), handler(std::move(onNotification)) {}
    ~Callback() override = default;

private:
    void deliver(const void* payload) override { handler(*static_cast<const T*>(payload)); }
    std::function<void(const T&)> handler;
};

// For backends: a fresh call handle, and the hand-over of answers.
CallHandle newCall();
void queue(std::function<void()> delivery);
void deliverResult(CallHandle call, const std::type_info& type, const void* payload);
void deliverNotification(const std::type_info& type, const void* payload);

template <class T>
void complete(CallHandle call, T answer) {
    queue([call, answer = std::move(answer)] { deliverResult(call, typeid(T), &answer); });
}
template <class T>
void notify(T notification) {
    queue([notification = std::move(notification)] { deliverNotification(typeid(T), &notification); });
}
// A warning of the store, delivered to the warning hook at the next pump.
void warn(i32 severity, const std::string& text);
// The number in decimal digits (names of items, logged arguments).
std::string decimal(u64 value);

// The remote files a backend is writing, each collected by its stream until
// the stream is closed. Handles are never given twice.
class WriteStreams {
public:
    StreamHandle open(const std::string& file);
    // False for a stream that is not open or a negative size.
    bool append(StreamHandle stream, const void* data, i32 size);
    // The file's name and bytes, the stream closed; false for a stream that
    // is not open.
    bool close(StreamHandle stream, std::string& file, std::string& bytes);
    void clear() { streams.clear(); }

private:
    std::map<StreamHandle, std::pair<std::string, std::string>> streams;  // name, bytes
    StreamHandle last = 0;
};

// ugcRead over the contents a backend has downloaded, by handle.
i32 readDownloaded(const std::map<ContentHandle, std::string>& downloaded, ContentHandle file, void* buffer, i32 size,
                   u32 offset);

} // namespace TUL::StoreLayer
