#pragma once
// Components that act on a unique-object container when a named event of
// their node fires:
//   PurgeUniqueObjectContainerOnEvent          forgets what the container
//                                              (the identity of the node's
//                                              UniqueObject) has filed;
//   ShowUniqueObjectContainerRenderersOnEvent  lights a share of a row of
//                                              renderers in proportion to
//                                              the container's count, makes
//                                              the dark ones blink, and
//                                              darkens renderers when it is
//                                              deactivated.
// Renderers are kept by handle: a renderer whose node goes (an editor
// delete, a collected object) is skipped and dropped, never written.
#include <map>
#include <vector>
#include "componentsystem/Component.h"
#include "components/logic/UniqueObjectOnEvent.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"

namespace TUL {

class RenderBase2D;
class UniqueObjectContainer;

class PurgeUniqueObjectContainerOnEvent : public Component {
    TUL_COMPONENT(PurgeUniqueObjectContainerOnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event;
    };

    PurgeUniqueObjectContainerOnEvent() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol event() const { return m_binding.name(); }
    void setEvent(Symbol name);
    // Empties the records of the container whose identity the node's
    // UniqueObject gives; without one nothing happens (logged once).
    void purge();

private:
    static void onEvent(void* listener, void* payload);
    UniqueObjectEventBinding m_binding;
    bool m_reportedMissing = false;
};

class ShowUniqueObjectContainerRenderersOnEvent : public Component {
    TUL_COMPONENT(ShowUniqueObjectContainerRenderersOnEvent, Component)
public:
    struct Def : Component::Def {
        f32 fadeDuration = 0.0f;
        bool pulseAll = false;
        f32 pulseAlpha = 0.1f;
        f32 pulseDuration = 1.0f;
        Symbol event;
        SymbolArray lightupNodes;
        SymbolArray lightoffNodes;
        bool ignoreStoredObjects = false;
    };

    ShowUniqueObjectContainerRenderersOnEvent() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol event() const { return m_binding.name(); }
    void setEvent(Symbol name);
    SymbolArray getLightupNodes() const { return lightupNodes; }
    void setLightupNodes(SymbolArray paths);
    void setLightoffNodes(SymbolArray paths);

    // Lights the first lit-count renderers (when fading is on) and darkens
    // the rest; stops the running blinks.
    void refresh();
    // Blinks the dark renderers (every one with pulseAll), one after another.
    void pulse();
    // The end of one renderer's blink (the renderer, never dereferenced).
    void onPulseDone(void* renderer);
    // Renderers in proportion to the container's count, rounded half away
    // from zero; 0 without a container, all of them with capacity 0.
    u32 computeLitCount() const;

    // The live lightup and lightoff renderers, in order; gone ones are
    // dropped first.
    std::vector<RenderBase2D*> lightupRenderers();
    std::vector<RenderBase2D*> lightoffRenderers();
    std::size_t runningPulses() const { return pulses.size(); }
    bool hasPulse(const RenderBase2D* renderer) const;
    UniqueObjectContainer* container() const;
    u32 litCount = 0;

    f32 fadeDuration = 0.0f;
    bool pulseAll = false;
    f32 pulseAlpha = 0.1f;
    f32 pulseDuration = 1.0f;
    SymbolArray lightupNodes;
    SymbolArray lightoffNodes;
    bool ignoreStoredObjects = false;

private:
    static void onEvent(void* listener, void* payload);
    static void onPulseDoneEvent(void* listener, void* payload);
    static std::vector<RenderBase2D*> liveRenderers(std::vector<PoolHandle>& handles);

    UniqueObjectEventBinding m_binding;
    EventConnections m_pulseDone;
    std::vector<PoolHandle> m_lightup;
    std::vector<PoolHandle> m_lightoff;
    // Renderer handle value -> the blink's action handle.
    std::map<u64, PoolHandle> pulses;
    PoolHandle m_container;
};

} // namespace TUL
