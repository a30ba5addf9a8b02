#pragma once
// The text of an XML node as tests compare it: indented with tabs and "\n"
// line breaks as the engine saves files, or on one line.
#include <string>
#include <tinyxml.h>

namespace KestraneTest {

inline std::string xmlText(const TiXmlNode& node, bool indented) {
    TiXmlPrinter printer;
    printer.SetIndent(indented ? "\t" : "");
    printer.SetLineBreak(indented ? "\n" : "");
    node.Accept(&printer);
    return printer.Str();
}

} // namespace KestraneTest
