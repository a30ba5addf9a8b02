#include "core/TulvarGame.h"

namespace TUL {

TulvarGame::~TulvarGame() = default;

} // namespace TUL
