#include "Kestrane/GameSymbols.h"

#include "componentsystem/StartupCallbacks.h"

namespace TulvarGames {
namespace GameSym {
namespace {

// Storage of the constants; constant-initialised to the empty symbol, so
// they are empty from program start whatever order the static
// initialisers run in.
TUL::FixedSymbol slots[] = {
#define KESTRANE_GAME_SYMBOL_SLOT(name) TUL::FixedSymbol(),
    KESTRANE_GAME_SYMBOLS(KESTRANE_GAME_SYMBOL_SLOT)
#undef KESTRANE_GAME_SYMBOL_SLOT
};
enum Index : std::size_t {
#define KESTRANE_GAME_SYMBOL_INDEX(name) index_##name,
    KESTRANE_GAME_SYMBOLS(KESTRANE_GAME_SYMBOL_INDEX)
#undef KESTRANE_GAME_SYMBOL_INDEX
    indexCount
};

} // namespace

#define KESTRANE_DEFINE_GAME_SYMBOL(name) const TUL::FixedSymbol& name = slots[index_##name];
KESTRANE_GAME_SYMBOLS(KESTRANE_DEFINE_GAME_SYMBOL)
#undef KESTRANE_DEFINE_GAME_SYMBOL

const std::size_t count = indexCount;
const char* const names[] = {
#define KESTRANE_GAME_SYMBOL_NAME(name) #name,
    KESTRANE_GAME_SYMBOLS(KESTRANE_GAME_SYMBOL_NAME)
#undef KESTRANE_GAME_SYMBOL_NAME
};

} // namespace GameSym

void registerGameSymbols() {
    for (std::size_t i = 0; i < GameSym::indexCount; ++i) GameSym::slots[i] = TUL::FixedSymbol(GameSym::names[i]);
}

void forgetGameSymbols() {
    for (TUL::FixedSymbol& symbol : GameSym::slots) symbol = TUL::FixedSymbol();
}

namespace {
// The engine frees the fixed table right after its shutdown callbacks: the
// constants must not keep pointing into it.
[[maybe_unused]] const bool forgetAtShutdown = (TUL::addShutdownCallback(&forgetGameSymbols), true);
} // namespace

} // namespace TulvarGames
