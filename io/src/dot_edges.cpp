// Counting the edges of DOT edge statements, subgraph products included, from the text alone.
#include "dot_edges.h"

#include <cctype>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvara {

namespace {

enum class Tok { End, Id, Keyword, EdgeOp, Open, Close, OpenList, CloseList, Equals, Colon, Plus, Other };

struct Token {
    Tok type = Tok::End;
    std::string_view text;
};

bool idStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool idChar(unsigned char c) { return idStart(c) || std::isdigit(c); }

bool sameWord(std::string_view a, const char* keyword) {
    size_t i = 0;
    for (; i < a.size() && keyword[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != keyword[i]) return false;
    return i == a.size() && !keyword[i];
}

// DOT's tokens as its scanner sees them; what the scanner would refuse comes out as Other (the
// parser reports it later).
class Scanner {
public:
    explicit Scanner(const std::string& text) : s_(text) {}

    Token next() {
        skipBlanks();
        if (at_ >= s_.size()) return {};
        const size_t from = at_;
        const unsigned char c = static_cast<unsigned char>(s_[at_]);
        if (c == '-' && at_ + 1 < s_.size() && (s_[at_ + 1] == '-' || s_[at_ + 1] == '>')) {
            at_ += 2;
            return {Tok::EdgeOp, view(from)};
        }
        if (idStart(c)) {
            while (at_ < s_.size() && idChar(static_cast<unsigned char>(s_[at_]))) ++at_;
            const std::string_view w = view(from);
            const bool keyword = sameWord(w, "node") || sameWord(w, "edge") || sameWord(w, "graph") ||
                                 sameWord(w, "digraph") || sameWord(w, "subgraph") || sameWord(w, "strict");
            return {keyword ? Tok::Keyword : Tok::Id, w};
        }
        if (c == '-' || c == '.' || std::isdigit(c)) {  // a numeral
            ++at_;
            while (at_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '.')) ++at_;
            return {Tok::Id, view(from)};
        }
        if (c == '"') {
            for (++at_; at_ < s_.size() && s_[at_] != '"'; ++at_)
                if (s_[at_] == '\\' && at_ + 1 < s_.size()) ++at_;
            if (at_ < s_.size()) ++at_;
            return {Tok::Id, view(from)};
        }
        if (c == '<') {  // an HTML string, its brackets nested
            int depth = 0;
            for (; at_ < s_.size(); ++at_) {
                if (s_[at_] == '<') ++depth;
                if (s_[at_] == '>' && --depth == 0) break;
            }
            if (at_ < s_.size()) ++at_;
            return {Tok::Id, view(from)};
        }
        ++at_;
        switch (c) {
            case '{': return {Tok::Open, view(from)};
            case '}': return {Tok::Close, view(from)};
            case '[': return {Tok::OpenList, view(from)};
            case ']': return {Tok::CloseList, view(from)};
            case '=': return {Tok::Equals, view(from)};
            case ':': return {Tok::Colon, view(from)};
            case '+': return {Tok::Plus, view(from)};
            default: return {Tok::Other, view(from)};
        }
    }

private:
    std::string_view view(size_t from) const { return std::string_view(s_).substr(from, at_ - from); }

    // Blanks, comments, and lines of the C preprocessor (a '#' first on its line).
    void skipBlanks() {
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (c == '#' && (at_ == 0 || s_[at_ - 1] == '\n')) {
                while (at_ < s_.size() && s_[at_] != '\n') ++at_;
            } else if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '/') {
                while (at_ < s_.size() && s_[at_] != '\n') ++at_;
            } else if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '*') {
                const size_t end = s_.find("*/", at_ + 2);
                at_ = end == std::string::npos ? s_.size() : end + 2;
            } else if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',') {
                ++at_;  // separators end nothing the count needs
            } else {
                return;
            }
        }
    }

    const std::string& s_;
    size_t at_ = 0;
};

const std::uint64_t kSaturated = std::uint64_t(1) << 62;

std::uint64_t add(std::uint64_t a, std::uint64_t b) { return a + b >= kSaturated ? kSaturated : a + b; }
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
    if (a == 0 || b == 0) return 0;
    return a >= kSaturated / b ? kSaturated : a * b;
}

}  // namespace

std::uint64_t DotEdgeBound(const std::string& text) {
    // One open body ({...}) each: the node names in it so far, the statement it interrupts.
    struct Body {
        std::uint64_t nodes = 0;
        std::uint64_t lastEnd = 0;  // the nodes of the last end of the statement under way, 0 for none
        bool afterOp = false;       // an edge operator waits for its right end
        std::string_view name;      // of a subgraph, "" when anonymous
    };
    std::vector<Body> open;
    std::unordered_map<std::string_view, std::uint64_t> named;  // a named subgraph's nodes so far
    std::uint64_t edges = 0;
    Scanner scan(text);
    Token t = scan.next();
    // An end of an edge statement, with `count` nodes, in the innermost body.
    auto end = [&](std::uint64_t count) {
        Body& b = open.back();
        if (b.afterOp) edges = add(edges, times(b.lastEnd, count));
        b.afterOp = false;
        b.lastEnd = count;
        b.nodes = add(b.nodes, count);
    };
    while (t.type != Tok::End) {
        if (open.empty()) {  // a graph's header: "strict digraph name {"
            if (t.type == Tok::Open) open.push_back(Body{});
            t = scan.next();
            continue;
        }
        Body& b = open.back();
        switch (t.type) {
            case Tok::Id: {
                Token after = scan.next();
                if (after.type == Tok::Equals) {  // an attribute of the graph: neither side is a node
                    scan.next();
                    t = scan.next();
                    b.lastEnd = 0, b.afterOp = false;
                    continue;
                }
                end(1);
                while (after.type == Tok::Colon || after.type == Tok::Plus) {  // a port, or a string's next part
                    scan.next();
                    after = scan.next();
                }
                t = after;
                continue;
            }
            case Tok::Keyword:
                if (sameWord(t.text, "subgraph")) {
                    Token after = scan.next();
                    std::string_view name;
                    if (after.type == Tok::Id) {
                        name = after.text;
                        after = scan.next();
                    }
                    if (after.type == Tok::Open) {
                        open.push_back(Body{0, 0, false, name});
                        t = scan.next();
                    } else {  // a subgraph given before, by name
                        auto it = named.find(name);
                        end(it == named.end() ? 0 : it->second);
                        t = after;
                    }
                    continue;
                }
                b.lastEnd = 0, b.afterOp = false;  // node, edge or graph defaults
                break;
            case Tok::EdgeOp:
                b.afterOp = true;
                break;
            case Tok::Open:
                open.push_back(Body{});
                break;
            case Tok::Close: {
                const Body done = b;
                open.pop_back();
                std::uint64_t count = done.nodes;
                if (!done.name.empty()) count = named[done.name] = add(named[done.name], done.nodes);
                if (!open.empty()) end(count);
                break;
            }
            case Tok::OpenList:  // attributes: nothing in them is a node, and the statement is over
                while (t.type != Tok::CloseList && t.type != Tok::End) t = scan.next();
                b.lastEnd = 0, b.afterOp = false;
                break;
            default:
                break;
        }
        t = scan.next();
    }
    return edges;
}

}  // namespace kelvara
