/*
 * Reads the sliver container's stored count and capacity on each update and hands them to the
 * label as one text. The two property references are bound once, in init stage 3, and read afresh
 * every update, so no event is needed for the label to follow the container. Definition handling
 * passes straight to ShowValue, since this class adds no definition fields of its own.
 */
#include "Kestrane/hud/ShowSliverCount.h"

#include <cstdio>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ShowSliverCount, UpdatePhase::FrameAnimation)

namespace {

// The value of an integer property of 32 bits; false for anything else.
bool readCount(const PropertyReference* reference, i32& out) {
    if (!reference || !reference->property) return false;
    // The type is checked before get writes through the pointer, because out has room for a 32-bit
    // integer and nothing else.
    const u32 type = reference->property->typeCode;
    if (type != ValueType::U32 && type != ValueType::I32) return false;
    return reference->get(&out);
}

} // namespace

void ShowSliverCount::registerProperties() {}

void ShowSliverCount::onInitStage(const Component::Def* def, u32 stage) {
    ShowValue::onInitStage(def, stage);
    if (stage == 0) {
        m_storedReference.clear();
        m_capacityReference.clear();
        m_reportedMissing = false;
    } else if (stage == 3) {
        bindReferences();
    }
}

void ShowSliverCount::release() { ShowValue::release(); }

void ShowSliverCount::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is told not to reinitialise; when that is asked for, it runs once below, through
    // this class's own onInitStage.
    ShowValue::readDef(def, false);
    if (reinit) onInitStage(nullptr, 1);
}

void ShowSliverCount::writeDef(Component::Def* def) const { ShowValue::writeDef(def); }

Component::Def* ShowSliverCount::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ShowSliverCount::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ShowSliverCount::bindReferences() {
    m_storedReference.resolve(m_node, Symbol("root:SliverContainer/numStoredObjects"));
    m_capacityReference.resolve(m_node, Symbol("root:SliverContainer/capacity"));
}

void ShowSliverCount::update(u32) {
    i32 capacity = 0;
    i32 stored = 0;
    if (!readCount(m_capacityReference.get(), capacity) || !readCount(m_storedReference.get(), stored)) {
        if (!m_reportedMissing && m_node)
            TUL_LOG_ERROR("ShowSliverCount on %s: no SliverContainer on the root of its tree; the label is left as it is",
                          m_node->fullName().c_str());
        // A later successful read does not clear the flag, only stage 0 does, so a lasting failure
        // logs once and not every frame.
        m_reportedMissing = true;
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(stored), static_cast<int>(capacity));
    showText(text);
}

} // namespace TUL
