#pragma once
// What the animal brains share while they build their states and
// transitions on top of the game brain's.
//
// A test whose component the node lacks would otherwise be left out, and a
// transition without that test fires too early (a rabbit without a Grabable
// would go "grabbed" at once); it is replaced by one that never holds, and
// each missing class is logged once per brain when the wiring ends.
//
// The Defs of the animal brains carry nothing but the game brain's values
// (the lynx's and the magpie's add one each); KESTRANE_ANIMAL_BRAIN_DEFS
// gives a class the two Def factories every one of them has.
#include <string>
#include <vector>
#include "core/Types.h"

namespace TUL {
class Brain;
class Component;
class Condition;
class Node;
class PropertyTransition;
class State;
} // namespace TUL

namespace TulvarGames {

class AnimalWiring {
public:
    AnimalWiring(TUL::Node* node, const char* animal) : m_node(node), m_animal(animal) {}
    ~AnimalWiring();
    AnimalWiring(const AnimalWiring&) = delete;
    AnimalWiring& operator=(const AnimalWiring&) = delete;

    // "<className>.<propertyName> == expected" of the node's component of
    // that class (derived classes count), or of the one with that instance
    // name.
    void test(TUL::PropertyTransition* transition, const char* className, const char* propertyName, bool expected,
              const char* componentName = nullptr);
    // A condition bound to a component; null (its component is missing)
    // gives one that never holds, and `what` is logged.
    void condition(TUL::PropertyTransition* transition, TUL::Condition* condition, const char* what);

    // The node's component of exactly that type (no derived type counts),
    // or null.
    static TUL::Component* exactComponent(TUL::Node* node, TUL::u32 typeId, const char* name = nullptr);

private:
    void missing(const std::string& what);

    TUL::Node* m_node;
    const char* m_animal;
    std::vector<std::string> m_missing;
};

// A child state of "conscious" with its enter and exit events on the node,
// registered with the brain's machine; null when the brain has no machine.
TUL::State* makeAnimalState(TUL::Brain& brain, const char* name);

} // namespace TulvarGames

#define KESTRANE_ANIMAL_BRAIN_DEFS(ClassName)                                                                  \
    ::TUL::Component::Def* ClassName::createDef() const {                                                      \
        auto* def = new Def();                                                                                 \
        writeDef(def);                                                                                         \
        return def;                                                                                            \
    }                                                                                                          \
    const ::TUL::Component::Def* ClassName::defaultDef() const {                                              \
        static const Def* defaults = new Def();                                                                \
        return defaults;                                                                                       \
    }
