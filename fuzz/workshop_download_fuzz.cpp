// A workshop item as it is downloaded: a package archive of another
// player's, unpacked into the user's packages folder by the workshop
// client (the item's title written into its "info.xml") and read by the
// package manager's rescan. Nothing is written outside the packages
// folder; the package read from the rewritten "info.xml" is the same when
// the title is written again, and writing it again gives the same bytes.
#include <algorithm>
#include <memory>
#include <tinyxml.h>
#include "FuzzFiles.h"
#include "FuzzPackages.h"
#include "networking/ScriptedStore.h"
#include "networking/SteamClient.h"
#include "networking/Store.h"
#include "utils/XmlUtils.h"

namespace {
using TUL::FixedSymbol;
using TUL::PackageManager;
namespace StoreLayer = TUL::StoreLayer;

constexpr TUL::u64 itemId = 77;
constexpr TUL::u64 fileId = 5077;

StoreLayer::ScriptedStore* startStore() {
    SteamClient::shutdown();
    auto store = std::make_unique<StoreLayer::ScriptedStore>();
    StoreLayer::ScriptedStore* script = store.get();
    script->user = 0x0110000100000000ull + 42u;
    StoreLayer::install(std::move(store));
    SteamClient::init();
    return script;
}

// The title written into the package's info, as the download does.
void writeTitle(const std::string& info) {
    TiXmlDocument document;
    if (TUL::XmlUtils::tryLoadDocument(&document, info.c_str(), false) && document.FirstChildElement()) {
        document.FirstChildElement()->SetAttribute("friendlyName", "Fuzzed \"item\" & <more>");
        document.SetValue(info);
        TUL::XmlUtils::saveDocument(&document);
    }
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    TUL::System::listEntries(names, folder.c_str(), true, true);
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KestraneFuzz::startPackages();
    StoreLayer::ScriptedStore* script = startStore();
    StoreLayer::FileDetailsResult details;
    details.result = StoreLayer::resultOk;
    details.publishedFileId = itemId;
    details.title = "Fuzzed \"item\" & <more>";
    details.fileName = "fuzzpkg.zip";
    details.file = fileId;
    details.timeUpdated = 2000000000u;
    script->details[itemId] = details;
    script->downloads[fileId] = {StoreLayer::resultOk, "fuzzpkg.zip",
                                 std::string(reinterpret_cast<const char*>(data), size)};
    script->subscribed.publishedFileIds = {itemId};

    SteamClient::refreshWorkshopItems();
    for (int i = 0; i < 10; ++i) SteamClient::runCallbacks();

    // Nothing but the user folder in HOME, nothing but the package in the
    // packages folder.
    const std::string home = KestraneFuzz::runFolder() + "home/";
    const std::vector<std::string> inHome = entriesOf(home);
    for (const std::string& name : inHome)
        if (name != "." && name != ".." && name != ".wings-of-kestrane")
            KestraneFuzz::fail("written outside the user folder", name, "");
    for (const std::string& name : entriesOf(KestraneFuzz::userPackages()))
        if (name != "." && name != ".." && name != "fuzzpkg")
            KestraneFuzz::fail("written beside the package", name, "");

    const std::string info = KestraneFuzz::userPackages() + "fuzzpkg/info.xml";
    const std::string first = KestraneFuzz::describePackage(PackageManager::findPackage(FixedSymbol("fuzzpkg")));
    const std::string saved = KestraneFuzz::readFile(info);
    writeTitle(info);
    KestraneFuzz::expectSame("the info with its title written again", saved, KestraneFuzz::readFile(info));
    PackageManager::clear();
    PackageManager::loadUserPackages();
    KestraneFuzz::expectSame("the package read again", first,
                             KestraneFuzz::describePackage(PackageManager::findPackage(FixedSymbol("fuzzpkg"))));
    SteamClient::shutdown();
    KestraneFuzz::forgetPackages();
    return 0;
}
