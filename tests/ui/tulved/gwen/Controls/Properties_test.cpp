#include <gtest/gtest.h>

#include <string>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/gwen/Controls/Properties.h"
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

// A named namespace: these sources are compiled in batches.
namespace GwenKitPropertiesTests {

using namespace TulvedKitTest;

// The layout listing finds an inspector row and the value in it by the
// property's name; a box named by its editor keeps its own name.
TEST(GwenProperties, RowsAndTheirValueBoxesAreListedByThePropertysName) {
    KitCanvasFixture f;
    auto* panel = new Gwen::Controls::Properties(f.canvas.get(), "panel");
    panel->SetBounds(0, 0, 300, 100);
    Gwen::Controls::PropertyRow* position = panel->Add("position", "12 -3");
    auto* named = new Gwen::Controls::Property::Text(panel);
    named->GetTextBox()->SetName("own");
    named->SetPropertyValue("0.5", false);
    panel->Add("friction", named);
    f.canvas->LayoutNow();

    EXPECT_EQ(position->GetName(), "position");
    const std::string listing = f.canvas->describeVisible();
    const std::size_t row = listing.find("\nposition ");
    ASSERT_NE(row, std::string::npos) << listing;
    const std::size_t box = listing.find("\nposition ", row + 1);
    ASSERT_NE(box, std::string::npos) << listing;
    const std::string boxLine = listing.substr(box + 1, listing.find('\n', box + 1) - box - 1);
    EXPECT_EQ(boxLine.substr(boxLine.size() - 6), " 12 -3") << listing;
    EXPECT_NE(listing.find("\nfriction "), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nown "), std::string::npos) << listing;
    EXPECT_EQ(listing.find("\nfriction ", listing.find("\nfriction ") + 1), std::string::npos)
        << "a box with a name of its own keeps it\n" << listing;
}

} // namespace GwenKitPropertiesTests
