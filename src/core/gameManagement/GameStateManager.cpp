/*
 * Keeps the registry of levels and carries out the changes between them. resetStates fills the
 * state machine, `levels` and levelsByKind from the collection's sets. The various ways to ask for
 * a level come down to a "kind.level" name given to requestLevelChange, which checks it and leaves
 * it in requestedLevel for performLevelChange. That function swaps the state, then sends the start
 * events, runs the hooks and reconnects what the unload dropped. A level must be registered before
 * it can be requested. The remaining code builds playlists, starts or resumes the game, pauses for
 * gamepads and names score boards.
 */
#include "core/gameManagement/GameStateManager.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ConfigurationManager.h"
#include "core/EditorView.h"
#include "core/EventManager.h"
#include "core/SceneManager.h"
#include "graphics/RenderManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/SavegameManager.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/TulvarGame.h"
#include "core/gameManagement/LevelState.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/InputManager.h"
#include "platform/InputSignal.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "stats/StatisticsManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Finder.h"
#include "utils/StringConversions.h"

namespace TUL {

// Created at the first call and never deleted, so it outlives the destruction of static objects at
// exit.
GameStateManager& GameStateManager::instance() {
    static GameStateManager* manager = new GameStateManager();
    return *manager;
}

void GameStateManager::init() {
    // The connection tests let init run more than once without the handlers being called twice for
    // one key or button.
    if (!InputSignals::onKeyPressed.isConnected(this))
        InputSignals::onKeyPressed.connect(this, &GameStateManager::onKeyPressed);
    if (!InputSignals::onPadButtonClicked.isConnected(this))
        InputSignals::onPadButtonClicked.connect(this, &GameStateManager::onPadButtonClicked);
    firstChange = true;
    needNewHint = true;
    padPauseEnabled = true;
    currentHint = Symbol();
    levelSetName = FixedSymbol();
    currentLevelIndex = 0;
    requestedLevel = FixedSymbol();
    pausingPad = -1;
    collection.loadHints();
    collection.loadKinds();
}

// The key under which a level is registered and looked up: kind "Menu" and level "Main" give
// "Menu.Main". The kind is part of it, so two kinds may each have a level of the same name.
FixedSymbol GameStateManager::stateName(Symbol kind, Symbol levelName) {
    // Built whole: long names never collide by being cut.
    const std::string name = std::string(kind.c_str()) + "." + levelName.c_str();
    return FixedSymbol(name.c_str());
}

void GameStateManager::resetStates() {
    ++resets;
    // The current state leaves while the machine and the level lists are still filled; both are
    // emptied only afterwards.
    if (machine.current)
        machine.current->onExit();
    machine.current = nullptr;
    if (PackageInfo* package = PackageManager::getActivePackage())
        collection.load(package->folder.c_str(), &package->levels);
    levels.clear();
    levelsByKind.clear();
    machine.clear();
    startState = FixedSymbol("splashScreen");
    StartupState* startup = new StartupState();
    // Registered with the machine but not added to `levels`, so the startup state takes no level
    // index and changeToLevelIndex cannot reach it.
    machine.registerState(startState.c_str(), startup);
    machine.defaultState = startup;

    // Puts the sets in the order of their index, because the map's own order would otherwise
    // decide the level indices. A set whose index lies outside 0 to size - 1 is left out, and
    // slots that no set fills stay null.
    std::vector<const LevelSet*> sets(collection.sets.size(), nullptr);
    for (const auto& [name, set] : collection.sets)
        if (set.index >= 0 && static_cast<std::size_t>(set.index) < sets.size())
            sets[static_cast<std::size_t>(set.index)] = &set;
    for (const LevelSet* set : sets)
        if (set)
            for (const LevelEntry& entry : set->entries)
                registerLevel(entry.name, entry.kind, entry.environmentKey);
}

void GameStateManager::registerLevel(FixedSymbol levelName, FixedSymbol kind, FixedSymbol environmentKey) {
    const FixedSymbol name = stateName(kind, levelName);
    // A level listed in several sets gets one state, from the first entry met; later entries
    // neither replace it nor take another level index.
    if (machine.getState(name))
        return;
    TUL_LOG("Registering level %s", name.c_str());
    LevelState* state = gameObject ? gameObject->createLevelState(levelName, kind, levelKey(environmentKey)) : nullptr;
    if (!state)
        return;
    // The environments come from the collection, which the game object
    // need not know.
    if (state->environments.empty())
        state->environments = collection.getEnvironments(environmentKey);
    addLevelState(levelName, state);
}

void GameStateManager::addLevelState(FixedSymbol levelName, LevelState* state) {
    // Uses the state's own kind, which is also the one levelsByKind files it under.
    const FixedSymbol name = stateName(state->kind, levelName);
    // Read before the push, so that levels[levelIndex] is this level's name: the first level gets
    // 0, the second 1.
    state->levelIndex = static_cast<u32>(levels.size());
    levels.push_back(name);
    machine.registerState(name.c_str(), state);
    levelsByKind[state->kind].push_back(levelName);
}

// The key is an address, so it holds for this run only and must not be stored for a later one.
u64 GameStateManager::levelKey(FixedSymbol environmentKey) {
    // The symbol's identity: fixed symbols live for the whole run.
    return static_cast<u64>(reinterpret_cast<std::uintptr_t>(environmentKey.get()));
}

std::vector<FixedSymbol> GameStateManager::getEnvironmentsOfKey(u64 key) const {
    // Found by comparing keys: a number that names no environment key is
    // never taken for a symbol.
    for (const auto& [environmentKey, environments] : collection.environments)
        if (levelKey(environmentKey) == key)
            return environments;
    return {};
}

LevelState* GameStateManager::getLevelState(Symbol name) const {
    // Gives null both for an unknown name and for a state that is not a level, so callers need one
    // test.
    return dynamic_cast<LevelState*>(machine.getState(name));
}

LevelState* GameStateManager::currentLevelState() const { return dynamic_cast<LevelState*>(machine.current); }

Symbol GameStateManager::getCurrentLevelKind() const {
    const LevelState* state = currentLevelState();
    return state ? Symbol(state->kind.c_str()) : Symbol();
}

void GameStateManager::requestLevelChange(Symbol name) {
    // The first request wins: requestedLevel stays set until the state has been swapped, so a
    // request made during the swap is dropped.
    if (!requestedLevel.empty() || name.empty())
        return;
    // Checked before the name is stored. An unknown name left in requestedLevel would make the
    // test above refuse later requests.
    if (!getLevelState(name)) {
        TUL_LOG_ERROR("There is no level '%s' to change to", name.c_str());
        return;
    }
    requestedLevel = FixedSymbol(name);
    padPauseEnabled = false;
    performLevelChange();
}

void GameStateManager::performLevelChange() {
    // Looked up again although requestLevelChange has checked it, because onSwitchLevel also gets
    // here through a task, with whatever name is stored by then.
    LevelState* target = getLevelState(requestedLevel);
    if (!target) {
        // Cleared on this way out too, or the name that found nothing would block later requests.
        requestedLevel = FixedSymbol();
        return;
    }
    needNewHint = true;
    Tulvar& engine = Tulvar::instance();
    engine.skipFrame();
    const f64 start = System::getTime();

    // The editor is switched off around a change (never around the first,
    // which starts the game) and keeps its camera when the level reloads.
    EditorView& editor = EditorView::current();
    bool editorWasOn = false;
    bool keepCamera = false;
    if (!firstChange) {
        // What asks the designer first has had its answer by now; a change
        // of the game's own (a death, a gate) keeps the edits in the
        // editor's recovery copy before they unload.
        editor.keepEditsForRecovery();
        editorWasOn = editor.editorEnabled();
        // Must come before currentLevelIndex takes the target's index below; after that the two
        // would be equal for any level and the old camera would be carried into a different one.
        if (editorWasOn && target->levelIndex == currentLevelIndex) {
            keepCamera = true;
            editor.saveCamera();
        }
        editor.setEditorEnabled(false);
    }
    // The name search indexes the old level: it is built anew from the next
    // level at the first search.
    Finder::clear();

    currentLevelIndex = target->levelIndex;
    machine.changeState(static_cast<State*>(target));
    // The engine may have been told to stop during the swap. The events, hooks and unpausing are
    // then skipped, and requestedLevel stays set, so no further change is accepted.
    if (!Tulvar::running)
        return;

    // From here on a new request is accepted again, including one made by a listener of the events
    // below.
    requestedLevel = FixedSymbol();
    EventManager& events = EventManager::instance();
    events.sendKey(Symbol("ChangeLevel"), this);

    editor.onSceneLoaded();
    // The editor comes back only if it was on before, and only after onSceneLoaded has told it
    // about the new scene.
    if (!firstChange && editorWasOn) {
        editor.setEditorEnabled(true);
        // The load made the cameras anew.
        if (keepCamera) editor.restoreCamera();
    }

    // The load state reads Starting while the nodes are moved on, the start events go out and the
    // hooks run; it becomes Running at the very end.
    SceneState::setLoadState(SceneState::Starting);
    Node::setStageForAllNodes(4);
    events.sendKey(Symbol("levelStarts"), nullptr);
    if (!SavegameManager::instance().currentUser().empty())
        events.sendKey(Symbol("levelStartsSynced"), nullptr);

    // Copied: a hook may change the hooks.
    const LevelChangeHooks hooks = levelChangeHooks;
    for (const std::function<void()>* hook : {&hooks.statistics, &hooks.input, &hooks.render, &hooks.savegames})
        if (*hook)
            (*hook)();

    // The new level starts without a pad holding the pause, and unpaused unless the editor is on,
    // in which case the pause is left as it is.
    pausingPad = -1;
    if (!editor.editorEnabled())
        engine.setPaused(false);
    // Cleared this late because the editor steps above still need to know whether this was the
    // first change.
    firstChange = false;

    // Events go with every unload: connect again for this level.
    Event* unplugged = events.getEvent(Symbol("gamepadUnplugged"));
    // Tested first so that a connection that did survive is not made a second time.
    if (!unplugged->isConnected(this)) {
        unplugged->connect<GameStateManager, &GameStateManager::onGamepadUnplugged>(this);
        events.addListener(this, unplugged);
    }
    SceneState::setLoadState(SceneState::Running);
    TUL_LOG("------------- Loading took %f seconds -------------",
            static_cast<f64>(static_cast<f32>(System::getTime() - start)));
}

// The hooks are plain data, so they can be replaced one by one; reset puts these back. The lambdas
// capture nothing and fetch their manager when called, so building the hooks creates none of the
// managers.
GameStateManager::LevelChangeHooks GameStateManager::defaultLevelChangeHooks() {
    LevelChangeHooks hooks;
    hooks.statistics = [] { StatisticsManager::instance().onLevelChange(); };
    hooks.input = [] { InputManager::instance().hookUpEditor(); };
    // The static fills baked while the level loaded: uploaded once now.
    hooks.render = [] { RenderManager::instance().configureSoups(); };
    // The unload took the save manager's connections with it.
    hooks.savegames = [] { SavegameManager::instance().connectBlockEvents(); };
    return hooks;
}

f32 GameStateManager::levelSwitchFadeoutDuration() const {
    const ConfigurationManager& config = ConfigurationManager::instance();
    // Without a configured value the result is 0, meaning no fade-out time.
    f32 duration = 0.0f;
    if (const ConfigurationValue* value = config.findValue("fadeoutDuration", "levelSwitch"))
        StringUtils::fromStringF32(duration, config.getValueText(value).c_str());
    return duration;
}

bool GameStateManager::isSwitchOnEvent() const {
    const ConfigurationManager& config = ConfigurationManager::instance();
    const ConfigurationValue* value = config.findValue("switchOnEvent", "levelSwitch");
    // A missing value counts as off.
    return value && StringUtils::fromStringBool(config.getValueText(value).c_str());
}

void GameStateManager::onSwitchLevel() {
    if (isSwitchOnEvent()) {
        EventManager& events = EventManager::instance();
        if (Event* event = events.getEvent(Symbol("switchLevel"))) {
            // Disconnected and forgotten together, so that the event manager's list of listeners
            // agrees with the event and a second "switchLevel" does not schedule another change.
            event->disconnect(this);
            events.forgetListener(this, event);
        }
    }
    // Handed to the task manager instead of called here: a change unloads the events, and this
    // call may come from one of them.
    auto* task = new Task0<void, GameStateManager>(this, &GameStateManager::performLevelChange);
    TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
}

void GameStateManager::changeToLevelIndex(u32 index) {
    // An empty list would make the remainder below a division by zero. Otherwise the index wraps
    // round: with 5 levels, index 7 asks for level 2.
    if (levels.empty())
        return;
    requestLevelChange(levels[index % levels.size()]);
}

void GameStateManager::requestLevel(Symbol kind, Symbol levelName) {
    const FixedSymbol name = stateName(kind, levelName);
    if (getLevelState(name)) {
        requestLevelChange(name);
        return;
    }
    const PackageInfo* package = PackageManager::getActivePackage();
    if (!package) {
        TUL_LOG_ERROR("There is no level '%s' and no package to start", name.c_str());
        return;
    }
    const FixedSymbol start = stateName(package->startKind, package->startLevel);
    TUL_LOG_ERROR("There is no level '%s'; starting '%s' instead", name.c_str(), start.c_str());
    // Goes straight to requestLevelChange and not back through this function, so a package whose
    // start level is missing too ends in a logged error and not in endless recursion.
    requestLevelChange(start);
}

void GameStateManager::requestRandomLevel(Symbol kind, bool allowSame) {
    const auto it = levelsByKind.find(FixedSymbol(kind));
    if (it == levelsByKind.end() || it->second.empty())
        return;
    const std::vector<FixedSymbol>& names = it->second;
    const LevelState* current = currentLevelState();
    FixedSymbol pick = names[static_cast<std::size_t>(std::rand()) % names.size()];
    // Draws again until the level differs from the current one. The size test is what lets this
    // end: a kind with a single level could never yield another, so it gives the same level again.
    if (!allowSame && current && Symbol(current->kind.c_str()) == kind && names.size() > 1)
        while (pick == current->levelName)
            pick = names[static_cast<std::size_t>(std::rand()) % names.size()];
    requestLevel(kind, pick);
}

void GameStateManager::requestNextLevel(Symbol kind, Symbol levelName) {
    const auto it = levelsByKind.find(FixedSymbol(kind));
    if (it == levelsByKind.end())
        return;
    const std::vector<FixedSymbol>& names = it->second;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Symbol(names[i].c_str()) == levelName) {
            // The last level is followed by the first: with 3 names, i = 2 gives (2 + 1) % 3 = 0.
            // A name that is not in the list requests nothing.
            requestLevel(kind, names[(i + 1) % names.size()]);
            return;
        }
}

void GameStateManager::requestRandomLevelOfCurrentKind(bool allowSame) {
    requestRandomLevel(getCurrentLevelKind(), allowSame);
}

void GameStateManager::requestNextLevelOfCurrentKind() {
    if (const LevelState* state = currentLevelState())
        requestNextLevel(Symbol(state->kind.c_str()), Symbol(state->levelName.c_str()));
}

void GameStateManager::selectLevelSet(FixedSymbol setName) {
    levelSetName = setName;
    levelSetEntry = 0;
    const std::vector<FixedSymbol> names = collection.getSetNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == setName)
            levelSetIndex = static_cast<i32>(i);
}

void GameStateManager::playSetEntry(i32 index) {
    const u32 count = setEntryCount();
    // Running past the end of the set, such as index 3 of 3 entries, goes on to the normal game
    // start. The negative case is tested first, before the cast would turn it into a huge number.
    if (index < 0 || static_cast<u32>(index) >= count) {
        startGame();
        return;
    }
    // The set exists by now, because setEntryCount has looked it up with the same name.
    const LevelEntry& entry = collection.sets[levelSetName].entries[static_cast<std::size_t>(index)];
    levelSetEntry = index;
    requestLevelChange(stateName(Symbol(entry.kind.c_str()), Symbol(entry.name.c_str())));
}

u32 GameStateManager::setEntryCount() {
    // The lookup adds an empty set when the name is unknown; the empty name tested next tells such
    // a set from a loaded one.
    LevelSet& set = collection.sets[levelSetName];
    if (set.name.empty()) {
        // A set made here counts among the sets like one the collection makes.
        set.name = levelSetName;
        // The size already counts the new set: with 4 sets before, it is 5 and the index becomes
        // 4, the next free place if the others run from 0. resetStates orders the sets by this
        // index.
        set.index = static_cast<i32>(collection.sets.size()) - 1;
    }
    return static_cast<u32>(set.entries.size());
}

void GameStateManager::buildRandomPlaylist() {
    const FixedSymbol random("RANDOM");
    const FixedSymbol multiplayer("Multiplayer");
    // Emptied before the source is looked for, so without a "Multiplayer" set the old playlist
    // does not linger.
    collection.clearSet(random);
    const auto found = collection.sets.find(multiplayer);
    if (found == collection.sets.end())
        return;
    // Copied: adding to "RANDOM" may move the sets' entries.
    const std::vector<LevelEntry> pool = found->second.entries;
    // Different levels only: a set of fewer than five would make the draw
    // endless, so it gives all it has.
    std::vector<const LevelEntry*> distinct;
    // Compares name and kind, the same pair that setContains checks below. The pointers lead into
    // `pool`, which is not changed while they are in use.
    for (const LevelEntry& entry : pool) {
        bool seen = false;
        for (const LevelEntry* other : distinct)
            seen = seen || (other->name == entry.name && other->kind == entry.kind);
        if (!seen)
            distinct.push_back(&entry);
    }
    // Seven entries naming three different levels give 3, and nine different levels give 5.
    const std::size_t wanted = distinct.size() < 5 ? distinct.size() : 5;
    for (std::size_t added = 0; added < wanted; ++added) {
        const LevelEntry* pick = nullptr;
        // Draws from the pool with its repeats, so a level listed twice is twice as likely to come
        // up. As no more than the distinct levels are wanted, one not yet taken is left at each
        // draw.
        do
            pick = &pool[static_cast<std::size_t>(std::rand()) % pool.size()];
        while (collection.setContains(random, pick->name, pick->kind));
        collection.addLevel(pick->name, pick->kind, pick->environmentKey, random);
    }
}

void GameStateManager::defineSet(const char* setName, const char* label) {
    collection.defineSet(FixedSymbol(setName), FixedSymbol(label));
}

void GameStateManager::addLevelToSet(const char* levelName, const char* kind, const char* environmentKey,
                                     const char* setName) {
    collection.addLevel(FixedSymbol(levelName), FixedSymbol(kind), FixedSymbol(environmentKey), FixedSymbol(setName));
}

// Empty when there was no previous state or it was not a level.
Symbol GameStateManager::getPreviousLevelKind() const {
    const auto* state = dynamic_cast<const LevelState*>(machine.previous);
    return state ? Symbol(state->kind.c_str()) : Symbol();
}

Symbol GameStateManager::getHint(Symbol kind) {
    // The hint is drawn once and then kept, so asking repeatedly shows the same text. Until a
    // level change asks for a new one, the kind passed in has no effect.
    if (needNewHint) {
        currentHint = Symbol(collection.randomHint(FixedSymbol(kind.c_str())).c_str());
        needNewHint = false;
    }
    return currentHint;
}

bool GameStateManager::saveCurrentLevel() {
    LevelState* state = currentLevelState();
    if (!state)
        return false;
    // Without a user, the level is also noted as the custom start, and this happens before the
    // save and whether or not it succeeds.
    if (SavegameManager::instance().currentUser().empty()) {
        ConfigurationManager& config = ConfigurationManager::instance();
        config.setValueText(config.addValue("customStartKind", "editor", Symbol(), true, false), state->kind.c_str());
        config.setValueText(config.addValue("customStartLevel", "editor", Symbol(), true, false),
                            state->levelName.c_str());
    }
    // A failed save said why; the level keeps its unsaved mark.
    const bool saved = SceneManager::instance().saveLevel(state);
    // Names that find no node are saved as they are, each said once, so
    // that the designer can mend them.
    for (const NodeUtils::NodeReference& reference : NodeUtils::nodeReferences()) {
        if (reference.found)
            continue;
        const std::string text = "'" + reference.holder + "' " + reference.property + " names '" + reference.name +
                                 "', which is no node of the level";
        EditorView::current().notify(1, text.c_str());
    }
    if (!saved)
        return false;
    // Reached only after a successful save, so the editor is not told that edits are stored when
    // they are not.
    EditorView::current().noteSaved();
    return true;
}

void GameStateManager::startGame() {
    ++startGameRequests;
    const PackageInfo* package = PackageManager::getActivePackage();
    if (!package)
        return;
    FixedSymbol kind;
    FixedSymbol level;
    const SavegameManager& saves = SavegameManager::instance();
    // Without a user there is no progress to resume, so the level last edited in the package is
    // taken.
    if (saves.currentUser().empty()) {
        kind = package->lastEditedLevelKind;
        level = package->lastEditedLevelName;
    } else {
        // Play resumes where the game's progress says the player left.
        kind = saves.lastLevelKind;
        level = saves.lastLevelName;
    }
    // Kind and level fall back separately, so a stored kind can be joined with the package's start
    // level. If that pair names no level, requestLevel turns to the package's start.
    if (kind.empty())
        kind = package->startKind;
    if (level.empty())
        level = package->startLevel;
    requestLevel(kind, level);
}

void GameStateManager::startNewGame() {
    InputManager::instance().releaseAllKeys();
    SavegameManager& saves = SavegameManager::instance();
    // The user must be set before startGame, which looks at the saved progress only when there is
    // one.
    saves.setUser(Symbol(System::getPlayerName()));
    saves.resetActiveProgress();
    startGame();
}

void GameStateManager::continueGame() {
    // The full "kind.level" name, as it is looked up and requested without going through
    // stateName.
    const FixedSymbol checkpoint = SavegameManager::instance().getCheckpointLevel();
    if (checkpoint.empty()) {
        startGame();
        return;
    }
    // A checkpoint saved in a level the package no longer has must not
    // leave the player with nothing to continue in.
    if (!getLevelState(checkpoint)) {
        TUL_LOG_ERROR("The checkpoint's level '%s' is not in the package; starting the game instead",
                      checkpoint.c_str());
        startGame();
        return;
    }
    requestLevelChange(checkpoint);
}

void GameStateManager::saveAndQuit() {
    // Saving and quitting both wait inside the callback, so neither happens until the editor calls
    // it. The save comes first, before the engine is told to quit.
    EditorView::current().whenEditsMayGo([] {
        SavegameManager::instance().save(nullptr);
        Tulvar::quit();
    });
}

void GameStateManager::onQuit() {
    // The level is told first, so that whatever it still records can go into the save below. The
    // packages are written with or without a user.
    if (LevelState* state = currentLevelState())
        state->onQuit();
    SavegameManager& saves = SavegameManager::instance();
    if (!saves.currentUser().empty())
        saves.save(nullptr);
    PackageManager::savePackagesXml();
}

void GameStateManager::onPadButtonClicked(u32 controller, u32 button) {
    if (button != 3)
        return;
    const Symbol kind = getCurrentLevelKind();
    Tulvar& engine = Tulvar::instance();
    // An empty kind means that no level is current. An existing pause is left alone, so a second
    // pad does not take it over from the first.
    if (kind.empty() || kind == Symbol("Menu") || !padPauseEnabled || engine.isPaused())
        return;
    // Set before the pause, so that code reacting to the pause can already see which pad asked for
    // it.
    pausingPad = static_cast<i32>(controller);
    engine.setPaused(true);
}

void GameStateManager::onGamepadUnplugged(void*) {
    const Symbol kind = getCurrentLevelKind();
    Tulvar& engine = Tulvar::instance();
    if (kind.empty() || kind == Symbol("Menu") || !padPauseEnabled || engine.isPaused())
        return;
    // -1 stands for no pad: this pause is not tied to a controller, unlike one asked for with a
    // button.
    pausingPad = -1;
    engine.setPaused(true);
}

void GameStateManager::shutdown() {
    // The input goes first, so that no key or button reaches the manager while its states are
    // taken down.
    InputSignals::onPadButtonClicked.disconnect(this);
    InputSignals::onKeyPressed.disconnect(this);
    levels.clear();
    levelsByKind.clear();
    // Here the current state still gets its onExit, unlike in reset, which drops it without a
    // call. The level lists are already empty by then, so onExit must not rely on them.
    if (machine.current)
        machine.current->onExit();
    machine.current = nullptr;
    machine.clear();
    startState = FixedSymbol();
}

FixedSymbol GameStateManager::levelBoard(const char* name, i32 number) const {
    // Null means the current state: in "Menu.Main", number 2 gives the board "Menu.Main.2". With
    // no state either, the result is empty, which the score functions below answer with -1.
    if (!name) {
        if (!machine.current) {
            TUL_LOG_ERROR("No level score board of number %d: there is no current state to name it", number);
            return FixedSymbol();
        }
        name = machine.current->name.c_str();
    }
    // Built whole, however long the name: a cut name would put two levels
    // on one board, and boards are saved with the player's progress.
    std::string board = name;
    board += '.';
    board += std::to_string(number);
    return FixedSymbol(board);
}

i32 GameStateManager::bestLevelScore(const char* name, i32 number) {
    const FixedSymbol board = levelBoard(name, number);
    // No board gives -1 without asking the statistics.
    return board.empty() ? -1 : StatisticsManager::instance().bestScore(board, nullptr);
}

i32 GameStateManager::levelRank(const char* name, i32 number) {
    const FixedSymbol board = levelBoard(name, number);
    return board.empty() ? -1 : StatisticsManager::instance().rankOf(FixedSymbol("user"), board);
}

i32 GameStateManager::addLevelScore(i32 score, const char* name, i32 number) {
    const FixedSymbol board = levelBoard(name, number);
    return board.empty() ? -1 : StatisticsManager::instance().addScore(FixedSymbol("user"), score, board);
}

// Returns the manager to its values from before init, with counters at zero and the default hooks
// back. The input is disconnected, so init must run again before keys and buttons are heard, and
// resetStates before levels can be requested.
void GameStateManager::reset() {
    InputSignals::onPadButtonClicked.disconnect(this);
    InputSignals::onKeyPressed.disconnect(this);
    needNewHint = true;
    currentHint = Symbol();
    levelSetName = FixedSymbol();
    levelSetIndex = 0;
    levelSetEntry = 0;
    machine.clear();
    machine.current = nullptr;
    levels.clear();
    levelsByKind.clear();
    startState = FixedSymbol();
    currentLevelIndex = 0;
    requestedLevel = FixedSymbol();
    firstChange = true;
    padPauseEnabled = true;
    pausingPad = -1;
    resets = 0;
    startGameRequests = 0;
    levelChangeHooks = defaultLevelChangeHooks();
}

} // namespace TUL
