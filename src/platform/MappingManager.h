#pragma once
// Named input mappings: an action for one controller, bound at once to a
// key, a pad button, a pad axis and a mouse button. Every frame (update,
// from the input manager before the window's events are pumped) each
// mapping is evaluated; a change sends the mapping's node event
// ("<action>Pressed" or "<action>Released") on its bound node, and a bound
// bool component property mirrors the held state every frame. Nothing is
// evaluated or sent while the engine is paused.
//
//   MappingManager& mappings = MappingManager::instance();
//   mappings.setMapping("flap", 0, 14, 43, Key::SPACE, 5);
//   mappings.bindNodeEvents("flap", 0, birdNode);     // flapPressed, flapReleased
//   mappings.bindPropertyPath("flap", 0, birdNode, ":Pilot/isFlapping");
//
// Keys and event names are fixed symbols, so mappings outlive level
// changes; bound nodes are held by handle and checked at each use, so a
// binding to a destroyed node stays silent. Main thread only.
#include <map>
#include "core/Symbol.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;

class MappingManager {
public:
    static constexpr i32 noButton = 17;
    static constexpr i32 noAxis = 43;
    static constexpr i32 noKey = 305;
    static constexpr i32 noMouseButton = 5;
    // Axis values above this hold an axis mapping.
    static constexpr f32 axisThreshold = 0.2f;

    struct Mapping {
        FixedSymbol key;
        i32 controller = 0;
        FixedSymbol pressedEvent;
        FixedSymbol releasedEvent;
        i32 button = noButton;
        i32 axis = noAxis;
        i32 keyCode = noKey;
        i32 mouseButton = noMouseButton;
        bool down = false;
        bool changed = false;
    };

    struct PropertyBinding {
        PoolHandle node;
        FixedSymbol componentType;
        FixedSymbol componentName;
        FixedSymbol propertyName;
    };

    static MappingManager& instance();

    // The key of an action and controller: "<action><controller>".
    static FixedSymbol mappingKey(const char* action, i32 controller);

    // Creates or replaces the mapping (held state cleared); its key. Null
    // action: nothing, the empty symbol.
    FixedSymbol setMapping(const char* action, i32 controller, i32 button, i32 axis, i32 keyCode, i32 mouseButton);
    // A copy; without a mapping a record with the key and nothing bound.
    Mapping getMapping(const char* action, i32 controller) const;
    // Drops the mapping and its bindings.
    void removeMapping(const char* action, i32 controller);
    void bindNodeEvents(const char* action, i32 controller, Node* node);
    void bindProperty(const char* action, i32 controller, Node* node, const char* componentType,
                      const char* componentName, const char* propertyName);
    // Splits "[node path]:Type(name)/property" and binds the node the path
    // names from `node`.
    void bindPropertyPath(const char* action, i32 controller, Node* node, const char* propertyPath);
    // Evaluates every mapping, sends the changes and writes the bound
    // properties.
    void update();
    // Drops every mapping and binding.
    void clear();

    u32 mappingCount() const { return static_cast<u32>(mappings.size()); }

private:
    MappingManager() = default;
    static bool evaluate(const Mapping& mapping);

    std::map<FixedSymbol, Mapping> mappings;
    std::map<FixedSymbol, PoolHandle> pressedTargets;
    std::map<FixedSymbol, PoolHandle> releasedTargets;
    std::map<FixedSymbol, PropertyBinding> propertyBindings;
};

} // namespace TUL
