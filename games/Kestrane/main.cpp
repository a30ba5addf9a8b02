// The program: builds the game object and hands it to the engine, which
// starts everything, runs frames until the window is closed, and shuts
// everything down.
#include "Kestrane/DefaultGame.h"
#include "core/Tulvar.h"

int main(int argc, char** argv) {
    TulvarGames::DefaultGame game;
    return TUL::Tulvar::instance().run(&game, argc, argv);
}
