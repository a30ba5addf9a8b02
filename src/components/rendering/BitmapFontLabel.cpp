#include "components/rendering/BitmapFontLabel.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(BitmapFontLabel, UpdatePhase::None)

void BitmapFontLabel::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new RwProperty<BitmapFontLabel, std::string, &BitmapFontLabel::text, &BitmapFontLabel::setText>(
        ValueType::String, "BitmapFontLabel", "text", "", true, std::string()));
}

} // namespace TUL
