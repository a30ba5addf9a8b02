#pragma once
// Starts the store client on a scripted store, for tests of what depends on
// a running store. The store lives until SteamClient::shutdown; tests stop
// the client in their tear-down.
#include <gtest/gtest.h>
#include <memory>
#include "networking/ScriptedStore.h"
#include "networking/SteamClient.h"
#include "networking/Store.h"

namespace KestraneTest {

inline TUL::StoreLayer::ScriptedStore* startScriptedClient(TUL::u64 userId = 0x0110000100000000ull + 1234u) {
    SteamClient::shutdown();
    auto store = std::make_unique<TUL::StoreLayer::ScriptedStore>();
    TUL::StoreLayer::ScriptedStore* script = store.get();
    script->user = userId;
    TUL::StoreLayer::install(std::move(store));
    testing::internal::CaptureStdout();
    SteamClient::init();
    testing::internal::GetCapturedStdout();
    return script;
}

} // namespace KestraneTest
