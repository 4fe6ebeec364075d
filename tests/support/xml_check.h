// A strict XML 1.0 check (expat) for exported documents: "" when well-formed, else why not.
#pragma once

#include <expat.h>

#include <string>

namespace kelvara::test {

inline std::string xmlError(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    std::string error;
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
        error = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return error;
}

}  // namespace kelvara::test
