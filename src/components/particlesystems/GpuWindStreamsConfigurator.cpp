/*
 * Holds the tuning values of a node's wind streams and moves them between level data, the live
 * component and the code that draws. readDef copies a Def into the members after checking each
 * number, and writeDef copies the members back out unchecked. createDef and valuesOf are both
 * built on writeDef, so a field added to the class has to be added there for either of them to
 * carry it.
 */
#include "components/particlesystems/GpuWindStreamsConfigurator.h"

#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuWindStreamsConfigurator, UpdatePhase::None)

void GpuWindStreamsConfigurator::registerProperties() {
    using D = Def;
    // The defaults stand here twice, and again as initializers in Def and in the class. A changed
    // default has to be changed in all four places, or a component made in code starts with other
    // values than the registered ones.
    const PropertyRegistrar<D> defs{"GpuWindStreamsConfigurator::Def"};
    defs.field<f32>(ValueType::F32, "velocityFactor", "", &D::velocityFactor, 1.2f);
    defs.field<f32>(ValueType::F32, "stretchFactor", "", &D::stretchFactor, 1.2f);
    defs.field<V2f>(ValueType::Vec2f, "windRange", "", &D::windRange, V2f(1.0f, 9.0f));
    defs.field<u32>(ValueType::U32, "controlPointCount", "", &D::controlPointCount, 20u);
    defs.field<f32>(ValueType::F32, "streamWidth", "", &D::streamWidth, 1.0f);
    defs.field<f32>(ValueType::F32, "particleScale", "", &D::particleScale, 0.1f);
    defs.field<f32>(ValueType::F32, "fadeFactor", "", &D::fadeFactor, 0.1f);
    using C = GpuWindStreamsConfigurator;
    const PropertyRegistrar<C> live{"GpuWindStreamsConfigurator"};
    live.field<f32>(ValueType::F32, "velocityFactor", "", &C::velocityFactor, 1.2f);
    live.field<f32>(ValueType::F32, "stretchFactor", "", &C::stretchFactor, 1.2f);
    live.field<V2f>(ValueType::Vec2f, "windRange", "", &C::windRange, V2f(1.0f, 9.0f));
    live.field<u32>(ValueType::U32, "controlPointCount", "", &C::controlPointCount, 20u);
    live.field<f32>(ValueType::F32, "streamWidth", "", &C::streamWidth, 1.0f);
    live.field<f32>(ValueType::F32, "particleScale", "", &C::particleScale, 0.1f);
    live.field<f32>(ValueType::F32, "fadeFactor", "", &C::fadeFactor, 0.1f);
}

void GpuWindStreamsConfigurator::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base gets false for reinit, so that onInitStage below starts only after every member
    // holds its new value.
    Component::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    // The shaders take these as they are: a number that is not finite
    // would spread through every stream.
    const Def defaults;
    velocityFactor = DataChecks::finite(this, "velocityFactor", d.velocityFactor, defaults.velocityFactor);
    stretchFactor = DataChecks::finite(this, "stretchFactor", d.stretchFactor, defaults.stretchFactor);
    // Each half is checked against its own default, so a bad x does not cost a good y.
    windRange = V2f(DataChecks::finite(this, "windRange", d.windRange.x, defaults.windRange.x),
                    DataChecks::finite(this, "windRange", d.windRange.y, defaults.windRange.y));
    // Zero is inside the allowed range; a ribbon then has only its tip vertex.
    controlPointCount = static_cast<u32>(
        DataChecks::count(this, "controlPointCount", d.controlPointCount, 0, maxControlPoints, defaults.controlPointCount));
    streamWidth = DataChecks::finite(this, "streamWidth", d.streamWidth, defaults.streamWidth);
    particleScale = DataChecks::finite(this, "particleScale", d.particleScale, defaults.particleScale);
    fadeFactor = DataChecks::finite(this, "fadeFactor", d.fadeFactor, defaults.fadeFactor);
    if (reinit)
        onInitStage(nullptr, 1);
}

void GpuWindStreamsConfigurator::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->velocityFactor = velocityFactor;
    d->stretchFactor = stretchFactor;
    d->windRange = windRange;
    d->controlPointCount = controlPointCount;
    d->streamWidth = streamWidth;
    d->particleScale = particleScale;
    d->fadeFactor = fadeFactor;
}

Component::Def* GpuWindStreamsConfigurator::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuWindStreamsConfigurator::defaultDef() const {
    // Built on the first call and kept for the life of the program; callers share it and must not
    // delete it.
    static const Def* defaults = new Def();
    return defaults;
}

GpuWindStreamsConfigurator::Def GpuWindStreamsConfigurator::valuesOf(const GpuWindStreamsConfigurator* configurator) {
    // A new Def already holds the defaults, so without a configurator it is returned untouched.
    // The result is a copy and does not follow later edits.
    Def values;
    if (configurator)
        configurator->writeDef(&values);
    return values;
}

} // namespace TUL
