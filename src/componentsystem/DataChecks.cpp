/*
 * Screens numbers read from level data: a check returns a value that passes unchanged, and
 * otherwise logs one line and returns the caller's fallback, which is not itself checked. The
 * range checks call report directly, so they log on every refusal. reportOnce puts a filter before
 * report, and reportForce picks the value to name and goes through that filter. The filter needs a
 * stable address per component and property, which a set kept for the life of the process
 * supplies.
 */
#include "componentsystem/DataChecks.h"

#include <charconv>
#include <cmath>
#include <set>
#include <tuple>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentType.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "platform/Logger.h"

namespace TUL::DataChecks {

std::string text(f32 value) {
    // Taken before to_chars, which may write a sign or a suffix with a NaN.
    if (std::isnan(value)) return "nan";
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the string is built from the range it filled.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
}

void report(const Component* component, const char* property, const std::string& value, const char* why,
            const std::string& instead) {
    const ComponentType* type = component ? component->getType() : nullptr;
    const Node* node = component ? component->getNode() : nullptr;
    TUL_LOG_ERROR("%s on node '%s': %s %s %s; %s", type && type->className ? type->className : "component",
                  node ? node->fullName().c_str() : "", property ? property : "", value.c_str(), why,
                  instead.c_str());
}

namespace {

// One lasting address for each component and property: the key of the
// level's record of reports, which is cleared with the level's events. The
// handle's serial tells a component from a later one in the same slot.
const void* dataChecksReportKey(const Component* component, const char* property) {
    static std::set<std::tuple<const void*, u64, std::string>> keys;
    const u64 handle = component ? component->handle().value() : 0;
    // Set elements never move, and emplace returns the existing element for an equal key, so the
    // same triple gives the same address each time. The property is held as a string, so it is
    // compared by its text, not its pointer.
    return &*keys.emplace(component, handle, property ? property : "").first;
}

} // namespace

void reportOnce(const Component* component, const char* property, const std::string& value, const char* why,
                const std::string& instead) {
    if (EventManager::instance().firstReport(dataChecksReportKey(component, property)))
        report(component, property, value, why, instead);
}

void reportForce(const Component* component, std::initializer_list<std::pair<const char*, f32>> values,
                 const std::string& instead) {
    // The last step reads the first element, which an empty list lacks.
    if (values.size() == 0) return;
    for (const auto& [property, value] : values)
        if (!std::isfinite(value)) {
            reportOnce(component, property, text(value), "is not a finite number", instead);
            return;
        }
    // Here each input is finite and only the result overflowed, as 1e30 times 1e10 passes the f32
    // limit of about 3.4e38. The caller's order decides which property is named.
    const auto& [property, value] = *values.begin();
    reportOnce(component, property, text(value), "gives a force that is not a finite number", instead);
}

// With i64 a u32 such as 4294967295 arrives as itself, not as -1.
i64 count(const Component* component, const char* property, i64 value, i64 low, i64 high, i64 fallback) {
    if (value >= low && value <= high) return value;
    const std::string bound = value < low ? "is below " + std::to_string(low) : "is above " + std::to_string(high);
    report(component, property, std::to_string(value), bound.c_str(), "it takes " + std::to_string(fallback));
    return fallback;
}

V2i sides(const Component* component, const char* property, V2i value, i32 high, V2i fallback) {
    const auto usable = [high](i32 side) { return side >= 0 && side <= high; };
    // One bad side refuses both: with high 64, (-1, 32) gives the fallback, not (0, 32).
    if (usable(value.x) && usable(value.y)) return value;
    report(component, property, std::to_string(value.x) + " " + std::to_string(value.y),
           ("has a side outside 0 to " + std::to_string(high)).c_str(),
           "it takes " + std::to_string(fallback.x) + " " + std::to_string(fallback.y));
    return fallback;
}

f32 within(const Component* component, const char* property, f32 value, f32 low, f32 high, f32 fallback) {
    if (std::isfinite(value) && value >= low && value <= high) return value;
    // NaN compares false with both bounds, so without this first test it would be reported as
    // above high.
    const std::string why = !std::isfinite(value) ? std::string("is not a finite number")
                            : value < low        ? "is below " + text(low)
                                                 : "is above " + text(high);
    report(component, property, text(value), why.c_str(), "it takes " + text(fallback));
    return fallback;
}

f32 atLeast(const Component* component, const char* property, f32 value, f32 low, f32 fallback) {
    // Positive infinity would pass the comparison alone.
    if (std::isfinite(value) && value >= low) return value;
    const std::string why = std::isfinite(value) ? "is below " + text(low) : std::string("is not a finite number");
    report(component, property, text(value), why.c_str(), "it takes " + text(fallback));
    return fallback;
}

f32 above(const Component* component, const char* property, f32 value, f32 low, f32 fallback) {
    // The bound itself is refused: with low 0, a value of 0 takes the fallback.
    if (std::isfinite(value) && value > low) return value;
    const std::string why =
        std::isfinite(value) ? "is not above " + text(low) : std::string("is not a finite number");
    report(component, property, text(value), why.c_str(), "it takes " + text(fallback));
    return fallback;
}

f32 finite(const Component* component, const char* property, f32 value, f32 fallback) {
    if (std::isfinite(value)) return value;
    report(component, property, text(value), "is not a finite number", "it takes " + text(fallback));
    return fallback;
}

} // namespace TUL::DataChecks
