#pragma once
// A Lindenmayer system that writes a branching polyline into its node's
// path. The first character of the axiom is rewritten `iterations` times by
// up to three rules ("F=F+F": symbol, a separator, the replacement; only
// F, G and H are rewritten), then a turtle reads the string: F steps,
// + and - turn, [ and ] save and restore a branch point. Every command
// appends a point, so branches are traced out and back.
//
// The expanded string keeps at most 1023 characters in a fixed buffer:
// the rewrite that would pass that stops the expansion. Levels come from
// other players too, so the passes are bounded: the expansion also ends at
// a pass that leaves the string as it was (every later one would as well),
// and runs at most maxPasses passes whatever "iterations" asks.
#include <string>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class Path;

class LSystem : public Component {
    TUL_COMPONENT(LSystem, Component)
public:
    struct Def : Component::Def {
        V2f size{10.0f, 10.0f};
        u32 iterations = 3;
        f32 angle = 22.5f;
        std::string rule0 = "F";
        std::string rule1 = "F";
        std::string rule2 = "F";
        std::string axiom = "F";
    };

    static constexpr u32 capacity = 1024;
    // Enough for the longest growth there is: every growing pass adds a
    // character, and the string holds at most capacity - 1. Only rule sets
    // that go round without growing (F=G with G=F) are cut short by it.
    static constexpr u32 maxPasses = capacity;

    LSystem() : Component(&s_componentType) {}

    // Stage 2 finds the node's path (derived types count) and applies.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // Reads the fields; does not apply.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Expands, runs the turtle into the path and sends "pathChanged";
    // nothing without a path or before stage 2.
    void apply();
    // Nothing to clear: the outline stays until the next apply.
    void clear() {}
    void expand();
    // Runs `passes` rewriting passes over the working string; false when a
    // rewrite would not fit and the expansion stopped. A pass that changes
    // nothing ends it early (true).
    bool rewrite(u32 passes);
    // Replaces the character at index by the text; returns the index just
    // after the inserted text.
    u32 replaceSymbol(const char* replacement, u32 index);

    // The expanded string.
    const char* text() const { return m_text; }
    u64 length() const { return m_length; }
    // The rewriting passes the last expansion ran.
    u32 passesRun() const { return m_passesRun; }
    Path* path() const;

    V2f size{10.0f, 10.0f};
    u32 iterations = 3;
    f32 angle = 22.5f;
    std::string rule0 = "F";
    std::string rule1 = "F";
    std::string rule2 = "F";
    std::string axiom = "F";

private:
    // The rule that rewrites the symbol, or null.
    const std::string* ruleFor(char symbol) const;

    PoolHandle m_path;
    char m_text[capacity] = {};
    char m_scratch[capacity] = {};
    // The string before the running pass, to see whether it changed.
    char m_before[capacity] = {};
    u64 m_length = 0;
    u32 m_passesRun = 0;
};

} // namespace TUL
