/*
 * Switches the visibility of one sprite, found by name in init stage 3, when a show or a hide
 * event arrives. Activation makes the event connections and deactivation drops them; the name
 * setters do the same for a single event while the switch is active. Both handlers end in
 * setSpriteVisible, which does nothing when no sprite is bound or the bound one is gone.
 */
#include "Kestrane/hud/ShowSprite.h"

#include "componentsystem/ComponentManager.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ShowSprite, UpdatePhase::None)

void ShowSprite::registerProperties() {
    const PropertyRegistrar<Def> defs{"ShowSprite::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "spriteName", "", &Def::spriteName, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "showEventName", "", &Def::showEventName, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "hideEventName", "", &Def::hideEventName, Symbol());

    using Self = ShowSprite;
    const PropertyRegistrar<Self> own{"ShowSprite"};
    own.field<Symbol>(ValueType::SymbolName, "spriteName", "", &Self::spriteName, Symbol());
    own.rw<Symbol, &Self::showEventName, &Self::setShowEventName>(ValueType::SymbolName, "showEventName", "", Symbol());
    own.rw<Symbol, &Self::hideEventName, &Self::setHideEventName>(ValueType::SymbolName, "hideEventName", "", Symbol());
}

void ShowSprite::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_sprite = PoolHandle();
        m_showEventName = Symbol();
        m_hideEventName = Symbol();
        m_connections.forget();
    } else if (stage == 3 && m_node) {
        const auto* found = static_cast<const SpriteRenderer*>(m_node->findComponent(
            static_cast<u16>(SpriteRenderer::s_componentType.id), true, spriteName, false, false));
        // A handle is kept instead of the pointer, so a sprite destroyed later comes back as null
        // from sprite() and is not touched.
        m_sprite = found ? found->handle() : PoolHandle();
    }
}

void ShowSprite::release() {
    Component::release();
    m_connections.forget();
}

u32 ShowSprite::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    // Activation with a show event also hides the sprite, so it waits for its cue. Without a show
    // event, activation leaves the visibility as it is.
    if (!active || !m_showEventName.empty()) setSpriteVisible(false);
    if (!active) {
        m_connections.disconnect(hideTag, this);
        m_connections.disconnect(showTag, this);
        return state;
    }
    subscribeHide();
    subscribeShow();
    return state;
}

void ShowSprite::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    spriteName = own->spriteName;
    // The setters are used here, not plain assignment, so that a connection under the old name is
    // dropped and an active switch listens to the new one. spriteName needs no setter: it is read
    // only by the lookup in stage 3.
    setShowEventName(own->showEventName);
    setHideEventName(own->hideEventName);
    if (reinit) onInitStage(nullptr, 1);
}

void ShowSprite::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->spriteName = spriteName;
    own->showEventName = m_showEventName;
    own->hideEventName = m_hideEventName;
}

Component::Def* ShowSprite::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ShowSprite::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

SpriteRenderer* ShowSprite::sprite() const {
    return Actions::liveComponent<SpriteRenderer>(m_sprite);
}

void ShowSprite::setSpriteVisible(bool visible) {
    if (SpriteRenderer* own = sprite()) own->setVisible(visible);
}

void ShowSprite::subscribeShow() {
    // The connected test makes repeated calls harmless: activating an already active switch does
    // not connect the handler a second time.
    if (m_showEventName.empty() || !m_node || m_connections.isConnected(showTag, this)) return;
    m_connections.connect(showTag, m_node, m_showEventName, this,
                          [](void* self, void*) { static_cast<ShowSprite*>(self)->onShow(); });
}

void ShowSprite::subscribeHide() {
    if (m_hideEventName.empty() || !m_node || m_connections.isConnected(hideTag, this)) return;
    m_connections.connect(hideTag, m_node, m_hideEventName, this,
                          [](void* self, void*) { static_cast<ShowSprite*>(self)->onHide(); });
}

void ShowSprite::setShowEventName(Symbol name) {
    // The old connection has to go first. subscribeShow gives up while the tag is connected, so
    // the new name would otherwise never be listened to.
    if (!m_showEventName.empty()) m_connections.disconnect(showTag, this);
    m_showEventName = name;
    // An inactive switch just stores the name; applyActive subscribes with it on the next
    // activation.
    if (name.empty() || !isActive()) return;
    subscribeShow();
    setSpriteVisible(false);
}

void ShowSprite::setHideEventName(Symbol name) {
    if (!m_hideEventName.empty()) m_connections.disconnect(hideTag, this);
    m_hideEventName = name;
    if (name.empty() || !isActive()) return;
    subscribeHide();
}

void ShowSprite::onShow() { setSpriteVisible(true); }
void ShowSprite::onHide() { setSpriteVisible(false); }

} // namespace TulvarGames
