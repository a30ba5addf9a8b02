#pragma once
// Achievements and statistics of the running store client. The user's
// statistics arrive some time after the start; until then unlocked
// achievements and statistic values wait here and are handed over when
// they arrive. Names are interned symbols, compared by identity.
#include <map>
#include <set>
#include "core/Symbol.h"
#include "core/Types.h"
#include "networking/Store.h"

class AchievementManager {
public:
    // A statistic value waiting for the statistics to arrive.
    struct PendingStat {
        static constexpr TUL::i32 integer = 10;
        static constexpr TUL::i32 floating = 12;
        TUL::i32 type = integer;
        TUL::i32 intValue = 0;
        TUL::f32 floatValue = 0;
        double number() const { return type == floating ? static_cast<double>(floatValue) : intValue; }
    };

    AchievementManager();

    void unlock(TUL::FixedSymbol name);
    bool isUnlocked(TUL::FixedSymbol name);
    void clear(TUL::FixedSymbol name);
    void setStat(TUL::FixedSymbol name, const PendingStat& value);

    void onUserStatsReceived(const TUL::StoreLayer::StatsReceived& answer);
    void onUserStatsStored(const TUL::StoreLayer::StatsStored& answer);
    void onUserAchievementStored(const TUL::StoreLayer::AchievementStored& answer);

    bool statsReceived = false;
    std::map<TUL::FixedSymbol, bool> achievedCache;
    std::set<TUL::FixedSymbol> pendingAchievements;
    std::map<TUL::FixedSymbol, PendingStat> pendingStats;

private:
    // Hands the value to the store; true when accepted (and stored).
    bool handOver(TUL::FixedSymbol name, const PendingStat& value);
    bool ourGame(TUL::u64 gameId) const;

    TUL::StoreLayer::Callback<TUL::StoreLayer::StatsReceived> statsReceivedCallback;
    TUL::StoreLayer::Callback<TUL::StoreLayer::StatsStored> statsStoredCallback;
    TUL::StoreLayer::Callback<TUL::StoreLayer::AchievementStored> achievementStoredCallback;
};
