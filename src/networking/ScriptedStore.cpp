/*
 * Plays a store from values the test has set, keeping state in plain maps instead of reaching a
 * real service. The calls defined here, appId aside, go through log, which records them and says
 * whether the test refuses them. Synchronous calls then change or read the maps at once;
 * asynchronous ones take a handle from newCall, hand the prepared answer to complete and return
 * the handle, or noCall when refused. Statistics notifications are separate: they go out when the
 * test calls a deliver method, not in reply to a request.
 */
#include "networking/ScriptedStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace TUL::StoreLayer {

namespace {
// Turns null into an empty string, since building a std::string from a null pointer is undefined.
std::string text(const char* value) { return value ? value : ""; }
} // namespace

// Records the call before checking the refusals, so refused calls show up in the log too. With
// arguments "ACH_X", "SetAchievement" is logged as "SetAchievement ACH_X"; refusing the bare name
// blocks every achievement, refusing the whole line blocks just this one. Without arguments no
// trailing space is added, so count("StoreStats") matches.
bool ScriptedStore::log(const std::string& call, const std::string& arguments) {
    const std::string whole = arguments.empty() ? call : call + " " + arguments;
    calls.push_back(whole);
    return refused.count(call) == 0 && refused.count(whole) == 0;
}

std::vector<std::string> ScriptedStore::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

// Compares whole logged lines, arguments included: "SetAchievement" alone does not count
// "SetAchievement ACH_X". Use callsStartingWith for that.
std::size_t ScriptedStore::count(const std::string& call) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

// A gameId of 0 is replaced by app as it stands at this moment; another id lets a test send the
// notification of a different game.
void ScriptedStore::deliverStats(i32 result, u64 gameId) { notify(StatsReceived{gameId ? gameId : app, result}); }
void ScriptedStore::deliverStatsStored(i32 result, u64 gameId) { notify(StatsStored{gameId ? gameId : app, result}); }
void ScriptedStore::deliverAchievementStored(const std::string& achievement, u32 current, u32 max, u64 gameId) {
    notify(AchievementStored{gameId ? gameId : app, achievement, current, max});
}

// log stands first in the condition, so the attempt is recorded even when startSucceeds is false.
bool ScriptedStore::start() { return log("Init") && startSucceeds; }
void ScriptedStore::stop() { log("Shutdown"); }
bool ScriptedStore::loggedOn() { return log("BLoggedOn") && isLoggedOn; }
// The result of log is ignored here, as in personaName and openWebPage: refusing these calls
// changes nothing but is still visible in the log.
u64 ScriptedStore::userId() {
    log("GetSteamID");
    return user;
}
std::string ScriptedStore::personaName() {
    log("GetPersonaName");
    return persona;
}
u32 ScriptedStore::appId() { return app; }
void ScriptedStore::openWebPage(const std::string& address) {
    log("ActivateGameOverlayToWebPage", address);
    openedPages.push_back(address);
}

// Accepting the request sends no statistics; the test has to follow up with deliverStats.
// storeStats leaves its notifications to the test in the same way.
bool ScriptedStore::requestCurrentStats() { return log("RequestCurrentStats"); }

bool ScriptedStore::setAchievement(const char* achievement) {
    if (!log("SetAchievement", text(achievement)))
        return false;
    achievements[text(achievement)] = true;
    return true;
}

// Returns whether the call was accepted, not whether the achievement is held. An unknown name
// therefore gives true with achieved false, and a refused call leaves achieved false as well.
bool ScriptedStore::getAchievement(const char* achievement, bool& achieved) {
    achieved = false;
    if (!log("GetAchievement", text(achievement)))
        return false;
    auto it = achievements.find(text(achievement));
    achieved = it != achievements.end() && it->second;
    return true;
}

bool ScriptedStore::clearAchievement(const char* achievement) {
    if (!log("ClearAchievement", text(achievement)))
        return false;
    achievements[text(achievement)] = false;
    return true;
}

// The type is part of the logged line, so a test can tell the overloads apart: 3 gives "SetStat
// NAME int 3" here and "SetStat NAME float 3" below. Both share one map of f64, which holds every
// i32 exactly.
bool ScriptedStore::setStat(const char* stat, i32 value) {
    if (!log("SetStat", text(stat) + " int " + std::to_string(value)))
        return false;
    stats[text(stat)] = value;
    return true;
}

bool ScriptedStore::setStat(const char* stat, f32 value) {
    char number[64];
    // "%g" keeps six significant digits, so 0.5 is logged as "0.5" but 1234567 as "1.23457e+06".
    // The stored value is not rounded this way.
    std::snprintf(number, sizeof number, "%g", static_cast<double>(value));
    if (!log("SetStat", text(stat) + " float " + number))
        return false;
    stats[text(stat)] = value;
    return true;
}

bool ScriptedStore::storeStats() { return log("StoreStats"); }

bool ScriptedStore::resetAllStats(bool achievementsToo) {
    if (!log("ResetAllStats", achievementsToo ? "with achievements" : "without achievements"))
        return false;
    stats.clear();
    if (achievementsToo)
        achievements.clear();
    return true;
}

StreamHandle ScriptedStore::fileWriteStreamOpen(const char* file) {
    if (!log("FileWriteStreamOpen", text(file)))
        return invalidStream;
    return streams.open(text(file));
}

bool ScriptedStore::fileWriteStreamWriteChunk(StreamHandle stream, const void* data, i32 size) {
    // A refused chunk is not appended, while the stream itself stays open.
    return log("FileWriteStreamWriteChunk", std::to_string(size)) && streams.append(stream, data, size);
}

// The stream is closed first because that is what yields the file name for the log line. An
// unknown stream is logged without a name. If the test refuses the close, the stream is gone and
// its bytes are dropped, so remoteFiles keeps what it had under that name.
bool ScriptedStore::fileWriteStreamClose(StreamHandle stream) {
    std::string file, bytes;
    if (!streams.close(stream, file, bytes)) {
        log("FileWriteStreamClose");
        return false;
    }
    if (!log("FileWriteStreamClose", file))
        return false;
    remoteFiles[file] = bytes;
    return true;
}

CallHandle ScriptedStore::fileShare(const char* file) {
    if (!log("FileShare", text(file)))
        return noCall;
    const CallHandle call = newCall();
    // The call's own handle also serves as the second value of the answer, so no separate counter
    // is needed.
    complete(call, FileShareResult{shareResult, call});
    return call;
}

CallHandle ScriptedStore::publishWorkshopFile(const PublishRequest& request) {
    if (!log("PublishWorkshopFile", request.file + " " + request.previewFile + " " + request.title))
        return noCall;
    // Holds accepted requests only; refused ones appear just in calls.
    publishRequests.push_back(request);
    const CallHandle call = newCall();
    complete(call, publishResult);
    return call;
}

UpdateHandle ScriptedStore::createPublishedFileUpdateRequest(u64 publishedFileId) {
    if (!log("CreatePublishedFileUpdateRequest", decimal(publishedFileId)))
        return invalidUpdate;
    // Entries are never removed from updates, so size plus one is always a new handle: 1, then 2,
    // and so on. Erasing entries on commit would make handles repeat.
    const UpdateHandle update = updates.size() + 1;
    updates[update] = publishedFileId;
    return update;
}

// Checks that the update exists but does not remember the file; the name can be read from the log.
bool ScriptedStore::updatePublishedFileFile(UpdateHandle update, const char* file) {
    return log("UpdatePublishedFileFile", text(file)) && updates.count(update) > 0;
}

CallHandle ScriptedStore::commitPublishedFileUpdate(UpdateHandle update) {
    auto it = updates.find(update);
    // log runs before the handle is tested, so a commit with an unknown handle is recorded too.
    // The update stays in the map afterwards, and committing it again is answered again.
    if (!log("CommitPublishedFileUpdate") || it == updates.end())
        return noCall;
    const CallHandle call = newCall();
    complete(call, UpdatePublishedFileResult{updateResult, it->second});
    return call;
}

CallHandle ScriptedStore::enumerateUserSubscribedFiles(u32 startIndex) {
    if (!log("EnumerateUserSubscribedFiles", std::to_string(startIndex)))
        return noCall;
    const CallHandle call = newCall();
    // The same listing is answered whatever startIndex is; a test of several pages has to change
    // it between calls.
    complete(call, subscribed);
    return call;
}

CallHandle ScriptedStore::enumerateUserPublishedFiles(u32 startIndex) {
    if (!log("EnumerateUserPublishedFiles", std::to_string(startIndex)))
        return noCall;
    const CallHandle call = newCall();
    complete(call, published);
    return call;
}

// An item without details still gets a valid call handle; the failure arrives in the answer, with
// the requested id filled in. noCall is returned for a refusal only.
CallHandle ScriptedStore::getPublishedFileDetails(u64 publishedFileId, u32 maxAgeSeconds) {
    if (!log("GetPublishedFileDetails", decimal(publishedFileId) + " " + std::to_string(maxAgeSeconds)))
        return noCall;
    const CallHandle call = newCall();
    auto it = details.find(publishedFileId);
    FileDetailsResult answer;
    if (it != details.end()) {
        answer = it->second;
    } else {
        answer.result = resultFileNotFound;
        answer.publishedFileId = publishedFileId;
    }
    complete(call, answer);
    return call;
}

CallHandle ScriptedStore::ugcDownload(ContentHandle file, u32 priority) {
    if (!log("UGCDownload", decimal(file) + " " + std::to_string(priority)))
        return noCall;
    const CallHandle call = newCall();
    DownloadResult answer;
    answer.file = file;
    auto it = downloads.find(file);
    if (it == downloads.end()) {
        answer.result = resultFileNotFound;
    } else {
        answer.result = it->second.result;
        answer.fileName = it->second.fileName;
        answer.size = static_cast<i32>(it->second.bytes.size());
        // Content becomes readable through ugcRead only after a successful download. A failed one
        // still reports name and size, and leaves content from an earlier success in place.
        if (answer.result == resultOk)
            downloaded[file] = it->second.bytes;
    }
    complete(call, answer);
    return call;
}

i32 ScriptedStore::ugcRead(ContentHandle file, void* buffer, i32 size, u32 offset) {
    // Logged for the test's benefit; a refusal does not stop the read.
    log("UGCRead", decimal(file) + " " + std::to_string(offset));
    return readDownloaded(downloaded, file, buffer, size, offset);
}

} // namespace TUL::StoreLayer
