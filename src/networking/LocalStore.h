#pragma once
// The local store: a store that lives in files, so the game's statistics,
// achievements and workshop work on a machine without an online store.
//
// Per user, under the per-user folder's "store/":
//   "user.xml"           the user's id (made once, at the first start)
//   "stats.xml"          statistics and achievements
//   "subscriptions.xml"  the workshop items the user subscribed to
//   "remote/<name>"      the user's remote files
// The workshop is a folder that several users may share: the environment
// variable "KESTRANE_WORKSHOP", else the setting "workshopFolder" of the
// section "store", else "store/workshop/" of the per-user folder. Each item
// is a folder "<id>/" holding "item.xml" (title, owner, file name, update
// time) and a copy of the item's file and preview.
//
// The overlay is not opened (the store starts no program): its pages are
// logged.
#include <map>
#include <set>
#include <string>
#include <vector>
#include "networking/Store.h"

namespace TUL::StoreLayer {

class LocalStore : public Backend {
public:
    static constexpr u32 localAppId = 4400;

    const char* name() const override { return "local"; }
    bool start() override;
    void stop() override;

    bool loggedOn() override { return true; }
    u64 userId() override { return id; }
    std::string personaName() override;
    u32 appId() override { return localAppId; }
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

    // Subscribes the user to an item (what the store's own pages do).
    bool subscribe(u64 publishedFileId);
    // The folders in use (after start).
    const std::string& storeFolder() const { return folder; }
    const std::string& workshopFolder() const { return workshop; }

    // Items per page of a listing.
    static constexpr u32 pageSize = 50;

private:
    struct Stat {
        bool isFloat = false;
        i32 intValue = 0;
        f32 floatValue = 0;
    };
    struct Item {
        u64 id = 0;
        u64 owner = 0;
        u32 appId = 0;
        std::string title, description, fileName, previewName;
        u32 timeUpdated = 0;
    };
    bool loadStats();
    bool saveStats();
    bool readItem(u64 publishedFileId, Item& item) const;
    bool writeItem(const Item& item) const;
    bool copyRemoteInto(const std::string& remoteName, const std::string& itemFolder) const;
    std::string itemFolder(u64 publishedFileId) const;
    std::string remotePath(const std::string& remoteName) const;
    std::vector<u64> readSubscriptions() const;

    u64 id = 0;
    std::string folder, workshop;
    bool statsLoaded = false;
    std::map<std::string, Stat> stats;
    std::map<std::string, bool> achievements;
    // Achievements set since the last store: their notification is due.
    std::set<std::string> newlyAchieved;
    WriteStreams streams;
    std::map<UpdateHandle, std::pair<u64, std::string>> updates;  // item, new file
    UpdateHandle lastUpdate = 0;
    std::map<ContentHandle, std::string> downloaded;
};

} // namespace TUL::StoreLayer
