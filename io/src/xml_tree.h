// A read-only XML element tree parsed by expat without recursion, so any depth reads and frees.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {

class XmlTree;

// One element: its name as written (with any prefix), attributes, text and place in the tree.
class XmlElement {
public:
    const char* Name() const { return name_; }
    // The attribute's value, or nullptr when the element has none of that name.
    const char* Attribute(const char* name) const;
    const XmlElement* FirstChildElement() const { return firstChild_; }
    const XmlElement* NextSiblingElement() const { return next_; }
    // The character data before the first child element; nullptr when there is none, or when it
    // is only blanks before a child element (indentation).
    const char* GetText() const { return text_; }
    int GetLineNum() const { return line_; }

private:
    friend class XmlTree;
    const char* name_ = nullptr;
    const char* const* attributes_ = nullptr;  // name, value, name, value, ..., nullptr
    const char* text_ = nullptr;
    const XmlElement* firstChild_ = nullptr;
    const XmlElement* next_ = nullptr;
    int line_ = 0;
};

class XmlTree {
public:
    XmlTree();
    ~XmlTree();
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    // Parses the whole text; false on a syntax error, with the error's code (an XML_Error of
    // expat), its line and expat's description.
    bool parse(const std::string& text);
    int errorCode() const { return errorCode_; }
    int errorLine() const { return errorLine_; }
    const std::string& errorText() const { return errorText_; }

    // The document's element, or nullptr before a successful parse.
    const XmlElement* RootElement() const { return root_; }

private:
    struct Builder;
    // Strings and attribute lists live in blocks that never move, so the elements' pointers stay
    // valid; a block is freed whole.
    void* allocate(size_t bytes);
    const char* keep(const char* s, size_t n);
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockUsed_ = 0, blockSize_ = 0;
    std::deque<XmlElement> elements_;
    const XmlElement* root_ = nullptr;
    bool standIns_ = false;  // forbidden control characters stand in as noncharacters while parsing
    int errorCode_ = 0, errorLine_ = 0;
    std::string errorText_;
};

}  // namespace kelvara
