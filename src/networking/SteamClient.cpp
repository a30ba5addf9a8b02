/*
 * Connects the game to the store backend and owns the managers built on it. One Client object
 * holds the started flag and the managers: init starts the store and fills it, runCallbacks pumps
 * the store, and shutdown takes it apart. The remaining calls are thin forwards to the backend or
 * a manager, and before a successful init they do nothing or return an empty answer such as false,
 * 0 or null. init must therefore come first, and runCallbacks must be called regularly for store
 * answers to arrive.
 */
#include "networking/SteamClient.h"

#include <memory>
#include <string>
#include "core/EventManager.h"
#include "core/gameManagement/PackageManager.h"
#include "networking/AchievementManager.h"
#include "networking/Store.h"
#include "networking/UgcPublisher.h"
#include "networking/UgcSubscriptionManager.h"
#include "platform/Logger.h"
#include "platform/System.h"

using namespace TUL;

namespace {

// The managers exist only between a successful init and the next shutdown, but the Client itself
// stays.
struct Client {
    bool started = false;
    std::unique_ptr<AchievementManager> achievements;
    std::unique_ptr<UgcPublisher> publisher;
    std::unique_ptr<UgcSubscriptionManager> subscriptions;
    std::string personaName;
};

// Allocated once and never deleted, so it can still be used while other static objects are
// destroyed at exit.
Client& client() {
    static Client* instance = new Client();
    return *instance;
}

// The payload must point to a FixedSymbol naming the package; null is ignored.
void onPackageDownloaded(void*, void* payload) {
    if (payload)
        PackageManager::resetPackageProgress(*static_cast<const FixedSymbol*>(payload));
}

// Asks the store at each call instead of keeping a copy, and gives an empty string once the client
// has stopped.
std::string steamClientPersonaNameSource() {
    StoreLayer::Backend* store = StoreLayer::backend();
    return client().started && store ? store->personaName() : std::string();
}

} // namespace

namespace SteamClient {

// Returns the same event for the whole run, so connections made in init can be found again in
// shutdown.
Event& workshopItemDone() {
    static Event* event = new Event(Symbol());
    return *event;
}

Event& packageDownloaded() {
    static Event* event = new Event(Symbol());
    return *event;
}

// Calling it while started shuts the old session down first, so managers and connections are never
// doubled. When the store fails to start, nothing further is set up and the client counts as not
// started.
void init() {
    Client& c = client();
    if (c.started)
        shutdown();
    TUL_LOG_PART("initing steam... ");
    c.started = StoreLayer::start();
    TUL_LOG("done: %s", c.started ? "success" : "failed");
    if (!c.started)
        return;
    StoreLayer::Backend* store = StoreLayer::backend();
    StoreLayer::setWarningHook(&onWarningMessage);

    c.publisher = std::make_unique<UgcPublisher>();
    c.subscriptions = std::make_unique<UgcSubscriptionManager>();
    workshopItemDone().connect<UgcSubscriptionManager, &UgcSubscriptionManager::onItemDone>(c.subscriptions.get());
    // The handler is a free function, connected with null in place of an object; the check keeps
    // it from being connected twice.
    if (!packageDownloaded().isConnected(nullptr))
        packageDownloaded().connect(nullptr, &onPackageDownloaded);

    // Created before the statistics are requested, so the manager is already there when the answer
    // comes.
    c.achievements = std::make_unique<AchievementManager>();
    System::setPersonaNameSource(&steamClientPersonaNameSource);
    // Asked once: a failed answer leaves the statistics missing for the run.
    if (store->loggedOn())
        store->requestCurrentStats();
}

void shutdown() {
    Client& c = client();
    if (!c.started)
        return;
    StoreLayer::shutdown();
    // Cleared before the managers are destroyed: from here on achievements() returns null and the
    // other calls see a stopped client. A second shutdown returns early.
    c.started = false;
    System::setPersonaNameSource(nullptr);
    // The event was connected with this raw pointer, so it must be disconnected before the reset
    // below, or a later event would call into a deleted object.
    if (c.subscriptions)
        workshopItemDone().disconnect(c.subscriptions.get());
    packageDownloaded().disconnect(nullptr);
    c.publisher.reset();
    c.subscriptions.reset();
    c.achievements.reset();
}

void runCallbacks() {
    Client& c = client();
    if (!c.started)
        return;
    // A handler run by the pump may itself call shutdown, which is why the subscriptions are
    // tested again afterwards.
    StoreLayer::runCallbacks();
    // Handlers that ended inside this pump are done running by now.
    if (c.subscriptions)
        c.subscriptions->collectRetired();
}

bool isInitialized() { return client().started; }

// The text is kept in the Client so that the returned pointer outlives this call. It is valid
// until the next call, which overwrites it; null means the client is not started.
const char* getPersonaName() {
    Client& c = client();
    StoreLayer::Backend* store = StoreLayer::backend();
    if (!c.started || !store)
        return nullptr;
    c.personaName = store->personaName();
    return c.personaName.c_str();
}

u64 getSteamId() {
    StoreLayer::Backend* store = StoreLayer::backend();
    return client().started && store ? store->userId() : 0;
}

// Dropped silently when the client is not started, as are clearAchievement and both setStat calls.
void unlockAchievement(FixedSymbol name) {
    if (AchievementManager* manager = achievements())
        manager->unlock(name);
}

bool isAchievementUnlocked(FixedSymbol name) {
    AchievementManager* manager = achievements();
    return manager && manager->isUnlocked(name);
}

void clearAchievement(FixedSymbol name) {
    if (AchievementManager* manager = achievements())
        manager->clear(name);
}

// Goes straight to the backend, bypassing the achievement manager, and takes the achievements
// along with the statistics.
void resetAllStats() {
    if (StoreLayer::Backend* store = client().started ? StoreLayer::backend() : nullptr)
        store->resetAllStats(true);
}

// The type tag tells the manager which of the value fields to read, so both must be set together.
void setStat(FixedSymbol name, i32 value) {
    AchievementManager::PendingStat stat;
    stat.type = AchievementManager::PendingStat::integer;
    stat.intValue = value;
    if (AchievementManager* manager = achievements())
        manager->setStat(name, stat);
}

void setStat(FixedSymbol name, f32 value) {
    AchievementManager::PendingStat stat;
    stat.type = AchievementManager::PendingStat::floating;
    stat.floatValue = value;
    if (AchievementManager* manager = achievements())
        manager->setStat(name, stat);
}

void openWorkshop() {
    StoreLayer::Backend* store = client().started ? StoreLayer::backend() : nullptr;
    if (!store)
        return;
    // With app id 4400 the address ends in "/workshop/browse/?appid=4400".
    const std::string address = std::string(StoreLayer::communityHost) + "/workshop/browse/?appid=" +
                                std::to_string(static_cast<int>(store->appId()));
    store->openWebPage(address);
}

// The severity is not logged; null text is replaced because "%s" must not be given a null pointer.
void onWarningMessage(i32, const char* text) { TUL_LOG("Steam says: %s", text ? text : ""); }

bool startPublishing(PackageInfo* package) {
    Client& c = client();
    if (!c.started || !c.publisher)
        return false;
    // Sent before the publisher is asked, so listeners hear it even if publish then returns false.
    EventManager::instance().sendKey(FixedSymbol("SteamPublishingStarted"), nullptr);
    return c.publisher->publish(package);
}

// True means that the client was running and the refresh was asked for, not that a listing was
// obtained.
bool refreshWorkshopItems() {
    Client& c = client();
    if (!c.started || !c.subscriptions)
        return false;
    // A refused listing is logged; the packages load on without it.
    c.subscriptions->refresh();
    return true;
}

AchievementManager* achievements() {
    Client& c = client();
    return c.started ? c.achievements.get() : nullptr;
}

} // namespace SteamClient
