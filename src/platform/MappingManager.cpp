/*
 * Turns the state of keys, pad axes, pad buttons and mouse buttons into named actions, and passes
 * their changes on to nodes. Mappings, event targets and property bindings sit in separate tables
 * that share one key made of action and controller, so they can be filled in any order. A call to
 * update() polls the inputs, stores the new state, then sends events and writes bound properties.
 * Nodes are held by handle and looked up again at each use.
 */
#include "platform/MappingManager.h"

#include <cstdio>
#include <string>
#include <vector>
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyPath.h"
#include "platform/InputManager.h"
#include "platform/Keys.h"

namespace TUL {

namespace {

// "<action><suffix>", cut to 127 characters like every event name.
FixedSymbol mappingManagerEventName(const char* action, const char* suffix) {
    char text[128];
    // The suffix is what gets cut first: a 125-character action leaves room for just "Pr" or "Re".
    snprintf(text, sizeof(text), "%s%s", action, suffix);
    return FixedSymbol(text);
}

} // namespace

MappingManager& MappingManager::instance() {
    static MappingManager* manager = new MappingManager();
    return *manager;
}

// The controller number is appended without a separator: "Jump" on controller 0 gives "Jump0". A
// null action counts as an empty one.
FixedSymbol MappingManager::mappingKey(const char* action, i32 controller) {
    char text[512];
    snprintf(text, sizeof(text), "%s%i", action ? action : "", controller);
    return FixedSymbol(text);
}

FixedSymbol MappingManager::setMapping(const char* action, i32 controller, i32 button, i32 axis, i32 keyCode,
                                       i32 mouseButton) {
    if (!action) return FixedSymbol();
    Mapping mapping;
    mapping.key = mappingKey(action, controller);
    mapping.controller = controller;
    mapping.pressedEvent = mappingManagerEventName(action, "Pressed");
    mapping.releasedEvent = mappingManagerEventName(action, "Released");
    mapping.button = button;
    mapping.axis = axis;
    mapping.keyCode = keyCode;
    mapping.mouseButton = mouseButton;
    // Replaces the whole entry, its held state included; targets and bindings under this key stay.
    mappings[mapping.key] = mapping;
    return mapping.key;
}

MappingManager::Mapping MappingManager::getMapping(const char* action, i32 controller) const {
    const FixedSymbol key = mappingKey(action, controller);
    auto found = mappings.find(key);
    if (found != mappings.end()) return found->second;
    // An unknown action yields a mapping with just its key and controller filled in, and nothing
    // is added to the table.
    Mapping none;
    none.key = key;
    none.controller = controller;
    return none;
}

// Bindings go too, so an action set again under this key doesn't inherit old targets.
void MappingManager::removeMapping(const char* action, i32 controller) {
    const FixedSymbol key = mappingKey(action, controller);
    mappings.erase(key);
    pressedTargets.erase(key);
    releasedTargets.erase(key);
    propertyBindings.erase(key);
}

void MappingManager::bindNodeEvents(const char* action, i32 controller, Node* node) {
    const FixedSymbol key = mappingKey(action, controller);
    // A null node stores an empty handle in place of the earlier target.
    const PoolHandle handle = node ? node->handle() : PoolHandle();
    pressedTargets[key] = handle;
    releasedTargets[key] = handle;
}

void MappingManager::bindProperty(const char* action, i32 controller, Node* node, const char* componentType,
                                  const char* componentName, const char* propertyName) {
    PropertyBinding binding;
    binding.node = node ? node->handle() : PoolHandle();
    binding.componentType = FixedSymbol(componentType);
    binding.componentName = FixedSymbol(componentName);
    binding.propertyName = FixedSymbol(propertyName);
    propertyBindings[mappingKey(action, controller)] = binding;
}

void MappingManager::bindPropertyPath(const char* action, i32 controller, Node* node, const char* propertyPath) {
    if (!propertyPath) return;
    const std::string type = PropertyPath::componentType(propertyPath);
    const std::string name = PropertyPath::componentName(propertyPath);
    const std::string property = PropertyPath::propertyName(propertyPath);
    // The path is resolved once, here; update() later uses the handle of the node found now.
    Node* target = Node::findRelative(node, Symbol(propertyPath));
    bindProperty(action, controller, target, type.c_str(), name.c_str(), property.c_str());
}

// One active input is enough. A key blocked by a modifier doesn't end the check: pad and mouse
// still count.
bool MappingManager::evaluate(const Mapping& mapping) {
    const InputManager& input = InputManager::instance();
    if (mapping.keyCode >= 0 && input.isKeyDown(static_cast<u32>(mapping.keyCode))) {
        // Control and Alt combinations belong to other commands; Shift doesn't block.
        bool blocked = false;
        for (i32 modifier : {i32(Key::LCTRL), i32(Key::RCTRL), i32(Key::LALT), i32(Key::RALT)}) {
            // A mapping to a modifier isn't blocked by its own key, but still is by the others:
            // left Control works alone, not together with left Alt.
            if (modifier != mapping.keyCode && input.isKeyDown(static_cast<u32>(modifier))) blocked = true;
        }
        if (!blocked) return true;
    }
    const bool hasPad = mapping.controller >= 0 && input.isControllerConnected(static_cast<u32>(mapping.controller));
    // A negative controller wraps to a huge number here, which goes unused because hasPad is then
    // false.
    const u32 controller = static_cast<u32>(mapping.controller);
    // The signed value must exceed the threshold, so a reading exactly on it doesn't count.
    if (hasPad && mapping.axis != noAxis && mapping.axis >= 0 &&
        input.getAxis(controller, static_cast<u32>(mapping.axis)) > axisThreshold)
        return true;
    if (hasPad && mapping.button != noButton && mapping.button >= 0 &&
        input.isButtonDown(controller, static_cast<u32>(mapping.button)))
        return true;
    if (mapping.mouseButton != noMouseButton && mapping.mouseButton >= 0 &&
        input.isMouseButtonDown(static_cast<u32>(mapping.mouseButton)))
        return true;
    return false;
}

void MappingManager::update() {
    // Stored states freeze during a pause; a key let go meanwhile is reported as released by the
    // first update after it.
    if (InputManager::instance().enginePaused()) return;
    EventManager& events = EventManager::instance();
    // Handlers may set or remove mappings: walk a list of the keys.
    std::vector<FixedSymbol> keys;
    keys.reserve(mappings.size());
    for (const auto& entry : mappings) keys.push_back(entry.first);
    for (const FixedSymbol& key : keys) {
        auto found = mappings.find(key);
        // An earlier handler in this pass may have removed the mapping. One added during the pass
        // waits for the next update.
        if (found == mappings.end()) continue;
        Mapping& mapping = found->second;
        const bool held = evaluate(mapping);
        // Compare before overwriting down: held over two updates gives changed true, then false.
        // Both are stored before any event goes out, so a handler calling getMapping() sees the
        // new state.
        mapping.changed = held != mapping.down;
        mapping.down = held;
        // Handlers get a copy, which stays valid whatever they change.
        const Mapping payload = mapping;
        if (mapping.changed) {
            const auto& targets = held ? pressedTargets : releasedTargets;
            auto target = targets.find(key);
            if (target != targets.end()) {
                // The payload lives only for this turn of the loop, so a handler that needs it
                // later must copy it.
                if (Node* node = Node::get(target->second))
                    events.send(node, (held ? payload.pressedEvent : payload.releasedEvent).c_str(),
                                const_cast<Mapping*>(&payload));
            }
        }
        // Looked up after the event, so a binding the handler changed or removed takes effect at
        // once. The property is written on every update, not just on a change.
        auto binding = propertyBindings.find(key);
        if (binding != propertyBindings.end()) {
            if (Node* node = Node::get(binding->second.node)) {
                const bool value = payload.down;
                // No instance name: the node's first component of the type.
                const FixedSymbol& name = binding->second.componentName;
                node->setNamedComponentProperty(binding->second.componentType.c_str(),
                                                name.empty() ? nullptr : name.c_str(),
                                                binding->second.propertyName.c_str(), &value);
            }
        }
    }
}

// Actions still held are dropped without a released event.
void MappingManager::clear() {
    mappings.clear();
    pressedTargets.clear();
    releasedTargets.clear();
    propertyBindings.clear();
}

} // namespace TUL
