#pragma once
// Downloads of the user's workshop items: whenever the packages are loaded,
// the items the user subscribed to and published are listed; each one gets
// a DownloadHandler that asks for its details and, when the copy on disk is
// missing or older, downloads and unpacks it into the user packages folder.
// When the last item's handling has ended, the user packages folder is
// scanned again.
//
// Every item ends, whatever goes wrong with it (logged), so one bad item
// never holds back the rescan. A handler ends from inside its own answer:
// it is retired there and deleted at the next pump, never while it runs.
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "core/Types.h"
#include "networking/Store.h"

class UgcSubscriptionManager {
public:
    class DownloadHandler {
    public:
        DownloadHandler(UgcSubscriptionManager& owner, TUL::u64 publishedFileId);
        // Asks for the item's details; false when the store refused.
        bool requestDetails();
        void onDetails(const TUL::StoreLayer::FileDetailsResult& answer);
        void onDownloaded(const TUL::StoreLayer::DownloadResult& answer);
        // Gives up everything outstanding.
        void cancel();

        TUL::u64 publishedFileId;
        std::string title;
        std::string fileName;

    private:
        // Ends the item: announces it done.
        void done();
        void fail(const char* why);

        UgcSubscriptionManager& owner;
        TUL::StoreLayer::CallResult<TUL::StoreLayer::FileDetailsResult> detailsResult;
        TUL::StoreLayer::CallResult<TUL::StoreLayer::DownloadResult> downloadResult;
    };

    UgcSubscriptionManager();
    ~UgcSubscriptionManager();

    // Asks for the first page of both listings; an answer still outstanding
    // is given up. False when the store refused both.
    bool refresh();
    void onSubscribedFiles(const TUL::StoreLayer::EnumerateFilesResult& answer);
    void onPublishedFiles(const TUL::StoreLayer::EnumerateFilesResult& answer);
    // Listener of SteamClient::workshopItemDone.
    void onItemDone(void* payload);
    // Deletes the handlers retired since the last call (each pump).
    void collectRetired();

    // A workshop file name that may name a package: one plain component
    // ending in ".zip" with a stem that does not start with '.'.
    static bool isPackageArchiveName(const std::string& name);

    std::map<TUL::u64, std::unique_ptr<DownloadHandler>> handlers;

private:
    void startItems(const TUL::StoreLayer::EnumerateFilesResult& answer, const char* listing);

    std::vector<std::unique_ptr<DownloadHandler>> retired;
    TUL::StoreLayer::CallResult<TUL::StoreLayer::EnumerateFilesResult> subscribedResult;
    TUL::StoreLayer::CallResult<TUL::StoreLayer::EnumerateFilesResult> publishedResult;
};
