// The two path-name rules every name from data passes before it becomes
// part of a path.
#include <gtest/gtest.h>
#include <string>

#include "support/HostileNames.h"
#include "utils/PathNames.h"

using namespace KestraneTest;
namespace PathNames = TUL::PathNames;

TEST(PathNamesTest, EveryNameOfTheTable) {
    for (const NameCase& c : allNameCases()) {
        SCOPED_TRACE(shownName(c.name));
        EXPECT_EQ(c.plain, PathNames::isPlainFileName(c.name));
        EXPECT_EQ(c.plain, PathNames::isPlainFileName(c.name.c_str()));
        EXPECT_EQ(c.relative, PathNames::isRelativePathBelow(c.name));
        EXPECT_EQ(c.relative, PathNames::isRelativePathBelow(c.name.c_str()));
    }
    EXPECT_FALSE(PathNames::isPlainFileName(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(PathNames::isRelativePathBelow(static_cast<const char*>(nullptr)));
}

TEST(PathNamesTest, RelativePathsAreMadeOfPlainComponents) {
    struct Row {
        std::string path;
        bool below;
    } rows[] = {
        {"fonts/title.png", true},
        {"templates/cave", true},
        {"a/b/c/d.xml", true},
        {"./x", false},
        {"x/.", false},
        {"x/..", false},
        {"water/../../secret.vsh", false},
        {"x/.hidden/y", false},
        {"a\\..\\b", false},
        {std::string(255, 'a') + "/" + std::string(255, 'b'), true},
        {std::string(256, 'a') + "/b", false},
        {"a/" + std::string(256, 'b'), false},
        {std::string("a\0/../x", 7), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(shownName(row.path));
        EXPECT_EQ(row.below, PathNames::isRelativePathBelow(row.path));
    }
    // Long paths of short components stop at 4095 bytes.
    std::string path = "a";
    while (path.size() < 4095)
        path += "/a";
    EXPECT_EQ(4095u, path.size());
    EXPECT_TRUE(PathNames::isRelativePathBelow(path));
    EXPECT_FALSE(PathNames::isRelativePathBelow(path + "a"));
    // A zero byte inside a name is never taken.
    EXPECT_FALSE(PathNames::isPlainFileName(std::string("ok\0/..", 6)));
}
