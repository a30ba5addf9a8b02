/*
 * Grows a short string by rewriting rules and draws it as a polyline into the path found on the
 * same node. Init stage 2 stores the path handle and calls apply(), which expands the text and
 * then walks it with a position and a heading. expand() seeds the working buffer and rewrite()
 * makes passes over it through replaceSymbol(); all three share m_text and m_length, so the text
 * must be complete before the walk starts.
 */
#include "components/motion/LSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "components/motion/Path.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "utils/MathConstants.h"

namespace TUL {

TUL_REGISTER_COMPONENT(LSystem, UpdatePhase::None)

namespace {

// Runs for both Def and the component, so the two need the same member names. The defaults repeat
// the header's initialisers and must change with them.
template <class C> void registerFields(const char* owner) {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<C, V2f>(ValueType::Vec2f, owner, "size", "", true, &C::size, V2f(10.0f, 10.0f)));
    pm.registerProperty(
        new Property<C, u32>(ValueType::U32, owner, "iterations", "min=1 max=32", true, &C::iterations, 3u));
    pm.registerProperty(
        new Property<C, f32>(ValueType::F32, owner, "angle", "min=-90.0 max=90.0", true, &C::angle, 22.5f));
    pm.registerProperty(new Property<C, std::string>(ValueType::String, owner, "rule0", "", true, &C::rule0, "F"));
    pm.registerProperty(new Property<C, std::string>(ValueType::String, owner, "rule1", "", true, &C::rule1, "F"));
    pm.registerProperty(new Property<C, std::string>(ValueType::String, owner, "rule2", "", true, &C::rule2, "F"));
    pm.registerProperty(new Property<C, std::string>(ValueType::String, owner, "axiom", "", true, &C::axiom, "F"));
}

} // namespace

void LSystem::registerProperties() {
    registerFields<Def>("LSystem::Def");
    registerFields<LSystem>("LSystem");
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<LSystem, &LSystem::apply>("LSystem", "apply", ""));
    pm.registerProperty(new CallbackProperty<LSystem, &LSystem::clear>("LSystem", "clear", ""));
}

void LSystem::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_path = PoolHandle();
    } else if (stage == 2) {
        // Must come before apply(), which returns early without a path.
        m_path = Path::handleOn(m_node);
        apply();
    }
}

void LSystem::release() {
    m_path = PoolHandle();
    Component::release();
}

void LSystem::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base gets false, so that the reinit below runs only once this class's fields are copied.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    size = own->size;
    iterations = own->iterations;
    angle = own->angle;
    rule0 = own->rule0;
    rule1 = own->rule1;
    rule2 = own->rule2;
    axiom = own->axiom;
    if (reinit)
        onInitStage(nullptr, 1);
}

void LSystem::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->size = size;
    own->iterations = iterations;
    own->angle = angle;
    own->rule0 = rule0;
    own->rule1 = rule1;
    own->rule2 = rule2;
    own->axiom = axiom;
}

Component::Def* LSystem::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* LSystem::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Path* LSystem::path() const { return Path::fromHandle(m_path); }

// ---- Expansion --------------------------------------------------------------------

const std::string* LSystem::ruleFor(char symbol) const {
    // The first match wins. The separator is skipped unchecked. A bare "F" is too short to be a
    // rule, so F stays as it is, while "F=" has an empty replacement and deletes the symbol.
    for (const std::string* rule : {&rule0, &rule1, &rule2})
        if (rule->size() >= 2 && (*rule)[0] == symbol)
            return rule;
    return nullptr;
}

// Needs index < m_length and a result that fits with its terminator. With "F+F", index 0 and "FG",
// the tail "+F" is set aside, the text becomes "FG+F" and 2 is returned.
u32 LSystem::replaceSymbol(const char* replacement, u32 index) {
    const std::size_t insert = std::strlen(replacement);
    const std::size_t tail = static_cast<std::size_t>(m_length) - index - 1;
    // The tail's old and new places can overlap, which memcpy does not allow, hence the detour
    // through m_scratch.
    std::memcpy(m_scratch, m_text + index + 1, tail);
    std::memcpy(m_text + index, replacement, insert);
    std::memcpy(m_text + index + insert, m_scratch, tail);
    m_length = index + insert + tail;
    m_text[m_length] = '\0';
    return static_cast<u32>(index + insert);
}

bool LSystem::rewrite(u32 passes) {
    for (u32 pass = 0; pass < passes; ++pass) {
        // The pass that finds no change counts too: with the default rules and 3 iterations this
        // ends at 1.
        ++m_passesRun;
        const u64 lengthBefore = m_length;
        std::memcpy(m_before, m_text, static_cast<std::size_t>(m_length));
        u32 index = 0;
        while (index < m_length) {
            const char symbol = m_text[index];
            const std::string* rule =
                (symbol == 'F' || symbol == 'G' || symbol == 'H') ? ruleFor(symbol) : nullptr;
            if (!rule) {
                ++index;
                continue;
            }
            const std::size_t insert = rule->size() - 2;
            // The left side is the new length, and one byte must stay for the terminator. At
            // length 1023 a one-character replacement still fits; a two-character one stops here,
            // leaving the pass half done.
            if (m_length - 1 + insert >= capacity)
                return false;
            // Continues behind the inserted text, so new symbols wait for the next pass and "F=FF"
            // cannot loop within one.
            index = replaceSymbol(rule->c_str() + 2, index);
        }
        // A fixed point: every further pass would leave it as it is.
        if (m_length == lengthBefore && std::memcmp(m_before, m_text, static_cast<std::size_t>(m_length)) == 0)
            return true;
    }
    return true;
}

void LSystem::expand() {
    m_length = axiom.empty() ? 0 : 1;
    m_text[0] = axiom.empty() ? '\0' : axiom[0];
    m_text[m_length] = '\0';
    m_passesRun = 0;
    // Zero iterations still run one pass.
    u32 passes = std::max(iterations, 1u);
    if (passes > maxPasses) {
        TUL_LOG_ERROR("LSystem on \"%s\": %u iterations are more than %u; it runs %u",
                      m_node ? m_node->name().c_str() : "", passes, maxPasses, maxPasses);
        passes = maxPasses;
    }
    // The result is ignored: a string cut short by the capacity is drawn as far as it got.
    rewrite(passes);
}

// ---- Turtle ---------------------------------------------------------------------------

void LSystem::apply() {
    Path* target = path();
    if (!target || initStage() <= 1)
        return;
    expand();

    V2f position(0.0f, 0.0f);
    // Starts pointing along +y; a positive angle turns counterclockwise.
    f32 heading = Math::halfPi;
    const f32 turn = angle * 0.017453292f;
    const f32 step = size.x;
    std::vector<V2f> positions;
    std::vector<f32> headings;
    V2fArray outline;
    outline.reserve(static_cast<std::size_t>(m_length));
    // With step 10 and angle 90, "F[+F]F" gives (0,10), (0,10), (0,10), (-10,10), (0,10), (0,20).
    // The starting origin is not itself added.
    for (u64 i = 0; i < m_length; ++i) {
        switch (m_text[i]) {
        case 'F':
            position += step * V2f(std::cos(heading), std::sin(heading));
            break;
        case '+':
            heading += turn;
            break;
        case '-':
            heading -= turn;
            break;
        case '[':
            positions.push_back(position);
            headings.push_back(heading);
            break;
        case ']':
            // A "]" without its "[" has no branch point to go back to.
            if (!positions.empty()) {
                position = positions.back();
                heading = headings.back();
                positions.pop_back();
                headings.pop_back();
            }
            break;
        default:
            // Skips the push_back below, so G, H and unknown characters add no point.
            continue;
        }
        outline.push_back(position);
    }

    target->replaceOutline(outline, this);
}

} // namespace TUL
