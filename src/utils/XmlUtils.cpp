#include "utils/XmlUtils.h"

#include <tinyxml.h>
#include "core/Types.h"
#include "platform/Logger.h"
#include "platform/System.h"

namespace TUL::XmlUtils {
namespace {

enum class OnParseError { Report, Quiet };

bool load(TiXmlDocument* document, const char* path, bool reportMissing, OnParseError onError) {
    if (!document || !path) return false;
    char* data = nullptr;
    i32 size = 0;
    if (!System::readFile(path, data, size)) {
        if (reportMissing) TUL_LOG("skipping missing file '%s'", path);
        return false;
    }
    document->Parse(data, nullptr, TIXML_ENCODING_UTF8);
    delete[] data;
    if (!document->Error()) return true;
    if (onError == OnParseError::Report) {
        // The report names the public function the caller used.
        ::TUL::LogDetail::fatal(__FILE__, __LINE__, "bool TUL::XmlUtils::loadDocument(TiXmlDocument*, const char*, bool)",
                                "Error parsing file '%s':\nTinyXML error '%s' at row %i, col %i!", path,
                                document->ErrorDesc(), document->ErrorRow(), document->ErrorCol());
    }
    return false;
}

bool write(TiXmlDocument* document, const char* path) {
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    printer.SetLineBreak("\n");
    document->Accept(&printer);
    const std::string& text = printer.Str();
    if (text.empty()) {
        TUL_LOG_ERROR("nothing to save in '%s'", path);
        return false;
    }
    if (!System::writeFile(path, text.data(), static_cast<i32>(text.size()))) {
        TUL_LOG_ERROR("failed to save '%s'", path);
        return false;
    }
    return true;
}

} // namespace

bool loadDocument(TiXmlDocument* document, const char* path, bool reportMissing) {
    return load(document, path, reportMissing, OnParseError::Report);
}

bool tryLoadDocument(TiXmlDocument* document, const char* path, bool reportMissing) {
    return load(document, path, reportMissing, OnParseError::Quiet);
}

bool saveDocument(TiXmlDocument* document) {
    if (!document) return false;
    const char* path = document->Value();
    if (!path || !*path) {
        TUL_LOG_ERROR("can't save a document without a file name");
        return false;
    }
    return write(document, path);
}

bool createEmptyDocument(const char* path) {
    if (!path || !*path) return false;
    TiXmlDocument document(path);
    document.LinkEndChild(new TiXmlElement("root"));
    return write(&document, path);
}

bool appendOrDiscard(TiXmlNode* parent, TiXmlElement* element, bool keep) {
    if (keep)
        parent->LinkEndChild(element);
    else
        delete element;
    return keep;
}

} // namespace TUL::XmlUtils
