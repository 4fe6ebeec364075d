// The element tree of an XML text, built from expat's events with an explicit stack.
#include "xml_tree.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace kelvara {

const char* XmlElement::Attribute(const char* name) const {
    for (const char* const* a = attributes_; a && *a; a += 2)
        if (std::strcmp(*a, name) == 0) return a[1];
    return nullptr;
}

XmlTree::XmlTree() = default;
XmlTree::~XmlTree() = default;

void* XmlTree::allocate(size_t bytes) {
    const size_t align = alignof(const char*);
    blockUsed_ = (blockUsed_ + align - 1) / align * align;
    if (blocks_.empty() || blockUsed_ + bytes > blockSize_) {
        blockSize_ = std::max<size_t>(bytes, 64 * 1024);
        blocks_.emplace_back(new char[blockSize_]);
        blockUsed_ = 0;
    }
    void* at = blocks_.back().get() + blockUsed_;
    blockUsed_ += bytes;
    return at;
}

namespace {

// Control characters XML 1.0 forbids, which other writers (and older versions of ours) put into
// files raw, stand in for the parser as the noncharacters U+FDD0 + byte and are given back in
// the tree's strings. Only done for a text that holds such a byte.
bool forbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

std::string withStandIns(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 64);
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!forbiddenControl(c)) {
            out += ch;
            continue;
        }
        const unsigned cp = 0xFDD0u + c;  // three bytes: EF B7 90..AF
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

const char* XmlTree::keep(const char* s, size_t n) {
    char* at = static_cast<char*>(allocate(n + 1));
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (standIns_ && c == 0xEF && i + 2 < n && static_cast<unsigned char>(s[i + 1]) == 0xB7 &&
            static_cast<unsigned char>(s[i + 2]) >= 0x90 && static_cast<unsigned char>(s[i + 2]) <= 0xAF) {
            at[k++] = static_cast<char>(static_cast<unsigned char>(s[i + 2]) - 0x90);
            i += 2;
        } else {
            at[k++] = s[i];
        }
    }
    at[k] = '\0';
    return at;
}

// The open elements, innermost last, each with its last child so far and the text it has.
struct XmlTree::Builder {
    struct Open {
        XmlElement* element;
        XmlElement* lastChild;
        std::string text;
    };
    XmlTree& tree;
    XML_Parser parser;
    std::vector<Open> open;
    std::unordered_map<std::string, const char*> names;  // element and attribute names, kept once

    const char* name(const char* s) {
        auto it = names.find(s);
        if (it == names.end()) it = names.emplace(s, tree.keep(s, std::strlen(s))).first;
        return it->second;
    }

    // The text an element gathered up to its first child (`beforeChild`) or its end.
    void settleText(Open& o, bool beforeChild) {
        if (o.element->firstChild_ || o.text.empty()) return;
        const bool blank = std::all_of(o.text.begin(), o.text.end(), [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        });
        if (!(blank && beforeChild)) o.element->text_ = tree.keep(o.text.data(), o.text.size());
        o.text = std::string();
    }

    static void start(void* data, const XML_Char* elementName, const XML_Char** attrs) {
        auto* b = static_cast<Builder*>(data);
        XmlTree& t = b->tree;
        XmlElement& e = t.elements_.emplace_back();
        e.name_ = b->name(elementName);
        e.line_ = static_cast<int>(XML_GetCurrentLineNumber(b->parser));
        size_t count = 0;
        while (attrs[count]) ++count;
        if (count > 0) {
            auto** list = static_cast<const char**>(t.allocate((count + 1) * sizeof(const char*)));
            for (size_t k = 0; k < count; ++k) list[k] = k % 2 == 0 ? b->name(attrs[k]) : t.keep(attrs[k], std::strlen(attrs[k]));
            list[count] = nullptr;
            e.attributes_ = list;
        }
        if (b->open.empty()) {
            t.root_ = &e;
        } else {
            Open& parent = b->open.back();
            b->settleText(parent, true);
            if (parent.lastChild) parent.lastChild->next_ = &e;
            else parent.element->firstChild_ = &e;
            parent.lastChild = &e;
        }
        b->open.push_back(Open{&e, nullptr, std::string()});
    }

    static void end(void* data, const XML_Char*) {
        auto* b = static_cast<Builder*>(data);
        b->settleText(b->open.back(), false);
        b->open.pop_back();
    }

    static void characters(void* data, const XML_Char* s, int len) {
        auto* b = static_cast<Builder*>(data);
        if (b->open.empty()) return;
        Open& o = b->open.back();
        if (!o.element->firstChild_) o.text.append(s, static_cast<size_t>(len));
    }
};

bool XmlTree::parse(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        errorCode_ = XML_ERROR_NO_MEMORY;
        errorText_ = XML_ErrorString(XML_ERROR_NO_MEMORY);
        return false;
    }
    Builder builder{*this, parser, {}, {}};
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, &Builder::start, &Builder::end);
    XML_SetCharacterDataHandler(parser, &Builder::characters);
    bool ok = true;
    standIns_ = std::any_of(text.begin(), text.end(), [](char c) { return forbiddenControl(static_cast<unsigned char>(c)); });
    const std::string replaced = standIns_ ? withStandIns(text) : std::string();
    const std::string& parsed = standIns_ ? replaced : text;
    // expat takes an int length: a text beyond that goes in pieces.
    const size_t piece = INT_MAX / 2;
    size_t at = 0;
    do {
        const size_t n = std::min(piece, parsed.size() - at);
        const bool last = at + n == parsed.size();
        ok = XML_Parse(parser, parsed.data() + at, static_cast<int>(n), last) == XML_STATUS_OK;
        at += n;
        if (last) break;
    } while (ok);
    if (!ok) {
        errorCode_ = XML_GetErrorCode(parser);
        errorLine_ = static_cast<int>(XML_GetCurrentLineNumber(parser));
        // An end tag that does not match is told at the element left open.
        if (errorCode_ == XML_ERROR_TAG_MISMATCH && !builder.open.empty()) errorLine_ = builder.open.back().element->line_;
        errorText_ = XML_ErrorString(XML_GetErrorCode(parser));
        root_ = nullptr;
    }
    XML_ParserFree(parser);
    return ok;
}

}  // namespace kelvara
