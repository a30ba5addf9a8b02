#pragma once
// The store client: starts and stops the store (Store.h), pumps its answers
// once per frame, hands achievements and statistics to it, names the player
// and the user, shows the workshop page and owns the workshop objects
// (UgcPublisher, UgcSubscriptionManager).
//
// A failed start is logged and the game goes on: every operation then does
// nothing or gives an empty answer. Every answer of the store arrives inside
// runCallbacks. Main thread only.
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {
class Event;
class PackageInfo;
} // namespace TUL

class AchievementManager;

namespace SteamClient {

// Start-up, once after the settings are loaded: "initing steam... done: %s".
void init();
// Stops the store; everything outstanding is dropped and nothing is called
// afterwards. Every operation then behaves as after a failed start.
void shutdown();
// Once per frame, whether or not the store started.
void runCallbacks();
bool isInitialized();

// The persona name while started, else null. Valid until the next call.
const char* getPersonaName();
// The user's store id while started, else 0.
TUL::u64 getSteamId();
// Its account number: the low 32 bits.
inline TUL::u32 getAccountId() { return static_cast<TUL::u32>(getSteamId()); }

// Achievements and statistics take interned names: they are compared by
// identity. Before the user's statistics have arrived, unlocked
// achievements and statistic values are queued and handed over on arrival.
void unlockAchievement(TUL::FixedSymbol name);
bool isAchievementUnlocked(TUL::FixedSymbol name);
void clearAchievement(TUL::FixedSymbol name);
void resetAllStats();
void setStat(TUL::FixedSymbol name, TUL::i32 value);
void setStat(TUL::FixedSymbol name, TUL::f32 value);

// Shows the game's workshop page in the store's overlay.
void openWorkshop();
// The store's warning hook: "Steam says: %s".
void onWarningMessage(TUL::i32 severity, const char* text);

// Packs and publishes the package as a workshop item (a new one, or a new
// version of the item it was published as). Sends "SteamPublishingStarted";
// "SteamPublished" follows when the item is out. False without a store or
// when the upload could not be made.
bool startPublishing(TUL::PackageInfo* package);
// Asks for the user's subscribed and published items; those missing or
// older on disk are downloaded and unpacked into the user packages folder,
// which is scanned again once all are handled. False without a store.
bool refreshWorkshopItems();

// A workshop item's handling has ended; payload: its u64 id.
TUL::Event& workshopItemDone();
// A package has been downloaded and unpacked; payload: its id (FixedSymbol).
TUL::Event& packageDownloaded();

// The achievement manager while started, else null (tests).
AchievementManager* achievements();

} // namespace SteamClient
