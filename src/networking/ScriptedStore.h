#pragma once
// A store that tests drive: the test decides when the user's statistics
// arrive and with what result, which calls are refused, what listings,
// details and downloads answer, and reads back the ordered log of the calls
// the game made ("SetAchievement ACH_X", "StoreStats", ...). Answers arrive
// at the next pump, like every store's.
//
// Install it before the client starts:
//     auto store = std::make_unique<ScriptedStore>();
//     ScriptedStore* script = store.get();
//     TUL::StoreLayer::install(std::move(store));
//     SteamClient::init();
// It lives until the client shuts down.
#include <map>
#include <set>
#include <string>
#include <vector>
#include "networking/Store.h"

namespace TUL::StoreLayer {

class ScriptedStore : public Backend {
public:
    // ---- What the test sets up ----
    bool startSucceeds = true;
    bool isLoggedOn = true;
    u64 user = 0x0110000100000000ull + 1234u;
    std::string persona = "Scripted Player";
    u32 app = 4400;
    // Calls the store refuses: by name ("SetAchievement") or as logged
    // with their arguments ("FileWriteStreamOpen workshopPreview.jpg").
    std::set<std::string> refused;
    // Achievements and statistics the store holds.
    std::map<std::string, bool> achievements;
    std::map<std::string, f64> stats;
    // Answers of the asynchronous calls.
    i32 shareResult = resultOk;
    PublishFileResult publishResult{resultOk, 777};
    i32 updateResult = resultOk;
    EnumerateFilesResult subscribed{resultOk, {}, 0};
    EnumerateFilesResult published{resultOk, {}, 0};
    // Per item; an unknown item answers "file not found".
    std::map<u64, FileDetailsResult> details;
    // Per content handle: the result code and the content.
    struct Download {
        i32 result = resultOk;
        std::string fileName;
        std::string bytes;
    };
    std::map<ContentHandle, Download> downloads;

    // ---- What the test does ----
    // The user's statistics arrive at the next pump (gameId 0: this app).
    void deliverStats(i32 result, u64 gameId = 0);
    void deliverStatsStored(i32 result, u64 gameId = 0);
    void deliverAchievementStored(const std::string& name, u32 current, u32 max, u64 gameId = 0);
    void sendWarning(i32 severity, const std::string& text) { warn(severity, text); }

    // ---- What the test reads ----
    std::vector<std::string> calls;
    // Remote files as written by closed streams.
    std::map<std::string, std::string> remoteFiles;
    std::vector<std::string> openedPages;
    std::vector<PublishRequest> publishRequests;
    // Calls whose names start with the prefix, in order.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    std::size_t count(const std::string& call) const;

    // ---- Backend ----
    const char* name() const override { return "scripted"; }
    bool start() override;
    void stop() override;
    bool loggedOn() override;
    u64 userId() override;
    std::string personaName() override;
    u32 appId() override;
    void openWebPage(const std::string& address) override;
    bool requestCurrentStats() override;
    bool setAchievement(const char* name) override;
    bool getAchievement(const char* name, bool& achieved) override;
    bool clearAchievement(const char* name) override;
    bool setStat(const char* name, i32 value) override;
    bool setStat(const char* name, f32 value) override;
    bool storeStats() override;
    bool resetAllStats(bool achievementsToo) override;
    StreamHandle fileWriteStreamOpen(const char* file) override;
    bool fileWriteStreamWriteChunk(StreamHandle stream, const void* data, i32 size) override;
    bool fileWriteStreamClose(StreamHandle stream) override;
    CallHandle fileShare(const char* file) override;
    CallHandle publishWorkshopFile(const PublishRequest& request) override;
    UpdateHandle createPublishedFileUpdateRequest(u64 publishedFileId) override;
    bool updatePublishedFileFile(UpdateHandle update, const char* file) override;
    CallHandle commitPublishedFileUpdate(UpdateHandle update) override;
    CallHandle enumerateUserSubscribedFiles(u32 startIndex) override;
    CallHandle enumerateUserPublishedFiles(u32 startIndex) override;
    CallHandle getPublishedFileDetails(u64 publishedFileId, u32 maxAgeSeconds) override;
    CallHandle ugcDownload(ContentHandle file, u32 priority) override;
    i32 ugcRead(ContentHandle file, void* buffer, i32 size, u32 offset) override;

private:
    // Logs the call; false when the test refuses it.
    bool log(const std::string& call, const std::string& arguments = std::string());
    WriteStreams streams;
    std::map<UpdateHandle, u64> updates;
    std::map<ContentHandle, std::string> downloaded;
};

} // namespace TUL::StoreLayer
