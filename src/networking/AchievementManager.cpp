/*
 * Passes achievements and statistic values to the store backend and takes in its answers. What the
 * store refuses, or what comes before the statistics arrive, goes into two queues, which
 * onUserStatsReceived empties on a good answer. Until that answer sets statsReceived, nothing but
 * clear changes the store. Results of storing come back later through the other two callbacks.
 */
#include "networking/AchievementManager.h"

#include "platform/Logger.h"

using TUL::FixedSymbol;
namespace StoreLayer = TUL::StoreLayer;

AchievementManager::AchievementManager()
    : statsReceivedCallback([this](const StoreLayer::StatsReceived& a) { onUserStatsReceived(a); }),
      statsStoredCallback([this](const StoreLayer::StatsStored& a) { onUserStatsStored(a); }),
      achievementStoredCallback([this](const StoreLayer::AchievementStored& a) { onUserAchievementStored(a); }) {}

// Without a backend no answer counts as ours, so a handler that got past this check can use the
// backend without a null test.
bool AchievementManager::ourGame(TUL::u64 gameId) const {
    StoreLayer::Backend* store = StoreLayer::backend();
    return store && gameId == store->appId();
}

void AchievementManager::unlock(FixedSymbol name) {
    StoreLayer::Backend* store = StoreLayer::backend();
    if (statsReceived && store && store->setAchievement(name.c_str())) {
        store->storeStats();
        return;
    }
    // Reached without statistics or a backend, or when the store refuses the name. The set keeps a
    // repeated unlock once.
    pendingAchievements.insert(name);
}

bool AchievementManager::isUnlocked(FixedSymbol name) {
    auto cached = achievedCache.find(name);
    if (cached != achievedCache.end())
        return cached->second;
    StoreLayer::Backend* store = StoreLayer::backend();
    if (!statsReceived || !store)
        return false;
    bool achieved = false;
    if (!store->getAchievement(name.c_str(), achieved))
        return false;
    // A false answer is cached too; onUserAchievementStored later overwrites it. Failed queries
    // are not cached, so the next call asks again.
    achievedCache[name] = achieved;
    return achieved;
}

void AchievementManager::clear(FixedSymbol name) {
    // The cached answer stays for the rest of the run.
    StoreLayer::Backend* store = StoreLayer::backend();
    if (!store)
        return;
    store->clearAchievement(name.c_str());
    store->storeStats();
}

bool AchievementManager::handOver(FixedSymbol name, const PendingStat& value) {
    StoreLayer::Backend* store = StoreLayer::backend();
    if (!store)
        return false;
    // The type picks the overload: floating sends the f32, any other type the i32.
    const bool accepted = value.type == PendingStat::floating ? store->setStat(name.c_str(), value.floatValue)
                                                               : store->setStat(name.c_str(), value.intValue);
    if (accepted)
        store->storeStats();
    return accepted;
}

// Only waiting values are compared: with 5 queued, 3 is dropped and 8 replaces it. A value the
// store accepts goes out as given, even if lower.
void AchievementManager::setStat(FixedSymbol name, const PendingStat& value) {
    if (statsReceived && handOver(name, value))
        return;
    // Waiting values only rise: a smaller or equal one is dropped.
    auto pending = pendingStats.find(name);
    if (pending == pendingStats.end())
        pendingStats[name] = value;
    else if (value.number() > pending->second.number())
        pending->second = value;
}

void AchievementManager::onUserStatsReceived(const StoreLayer::StatsReceived& answer) {
    if (!ourGame(answer.gameId))
        return;
    // A later failed answer closes the gate again, and new values go back to waiting.
    statsReceived = answer.result == StoreLayer::resultOk;
    if (!statsReceived) {
        TUL_LOG("STEAM: RequestStats failed (%d)", answer.result);
        return;
    }
    TUL_LOG("STEAM: Received stats and achievements.");
    StoreLayer::Backend* store = StoreLayer::backend();
    // Swap out first: nothing handed over below may land in the queues again.
    std::set<FixedSymbol> achievements;
    achievements.swap(pendingAchievements);
    std::map<FixedSymbol, PendingStat> values;
    values.swap(pendingStats);
    for (const FixedSymbol& name : achievements)
        if (store->setAchievement(name.c_str()))
            store->storeStats();
    for (const auto& [name, value] : values)
        handOver(name, value);
}

void AchievementManager::onUserStatsStored(const StoreLayer::StatsStored& answer) {
    if (ourGame(answer.gameId) && answer.result != StoreLayer::resultOk)
        TUL_LOG("STEAM: StoreStats failed (%d)", answer.result);
}

void AchievementManager::onUserAchievementStored(const StoreLayer::AchievementStored& answer) {
    if (!ourGame(answer.gameId))
        return;
    // Progress of 3/10 is only logged; 0/0 means the achievement is complete, and that alone
    // reaches the cache.
    if (answer.currentProgress != 0 || answer.maxProgress != 0) {
        TUL_LOG("STEAM: Achievement progress '%s' (%d/%d)", answer.name.c_str(),
                static_cast<int>(answer.currentProgress), static_cast<int>(answer.maxProgress));
        return;
    }
    achievedCache[FixedSymbol(answer.name)] = true;
    TUL_LOG("STEAM: Achievement unlocked '%s'", answer.name.c_str());
}
