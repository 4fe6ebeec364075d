// Graphviz labels as plain text: escapes, record fields and HTML-like markup.
#include "label_text.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace kelvara {

namespace {

// Blanks at both ends gone.
std::string trimmed(const std::string& s) {
    // Uses std::isspace, so tabs and newlines count as blanks too, including a '\n' that HtmlText
    // leaves at either end.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// A code point as UTF-8 (a bad one as U+FFFD).
std::string utf8(unsigned long c) {
    // Zero, values past U+10FFFF and surrogate halves all become U+FFFD, so "&#0;" yields a
    // replacement character rather than an empty string.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two-byte form, for example U+00E9: 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F)
        // = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The character an entity at text[at] == '&' stands for, advancing `at` past it; a lone '&' is itself.
std::string entity(const std::string& text, size_t& at) {
    const size_t semi = text.find(';', at);
    // An entity name may be at most 9 characters. With no ';' close enough, only the '&' is taken
    // and `at` moves one place, so the rest is read as ordinary text.
    if (semi == std::string::npos || semi - at > 10) return text.substr(at++, 1);
    const std::string name = text.substr(at + 1, semi - at - 1);
    std::string out;
    if (name == "amp") out = "&";
    else if (name == "lt") out = "<";
    else if (name == "gt") out = ">";
    else if (name == "quot") out = "\"";
    else if (name == "apos") out = "'";
    else if (name == "nbsp") out = " ";
    else if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        char* end = nullptr;
        const std::string digits = name.substr(hex ? 2 : 1);
        const unsigned long c = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // The digits must fill the whole name: "&#65;" gives "A", while "&#x;" or "&#6z;" stay
        // undecoded.
        if (!digits.empty() && end && *end == '\0') out = utf8(c);
    }
    // An unknown or malformed entity gives back just the '&'. The caller then reads the name and
    // ';' as plain characters.
    if (out.empty()) return text.substr(at++, 1);
    at = semi + 1;
    return out;
}

}  // namespace

std::string ExpandDotEscapes(const std::string& text, const LabelNames& names) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last character is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (const char c = text[++i]) {
            case 'N': out += names.node; break;
            case 'G': out += names.graph; break;
            case 'T': out += names.tail; break;
            case 'H': out += names.head; break;
            case 'E': out += names.edge; break;
            case 'n':
            case 'l':
            case 'r': out += '\n'; break;
            // Any other escaped character, such as "\\" or "\"", keeps the character and drops the
            // backslash.
            default: out += c;
        }
    }
    // Only one trailing break is removed, so "a\n\n" gives "a\n".
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string RecordText(const std::string& record, const LabelNames& names) {
    // Starts with one empty field, so text before any separator has a place to go.
    std::vector<std::string> fields(1);
    bool inPort = false;
    for (size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        // An escaped separator, blank or angle bracket becomes literal text in the field. Inside a
        // port name it is skipped.
        if (c == '\\' && i + 1 < record.size() && std::string("{}|<> ").find(record[i + 1]) != std::string::npos) {
            if (!inPort) fields.back() += record[i + 1];
            ++i;
        } else if (c == '\\' && i + 1 < record.size()) {  // an escape of the label's own, kept for later
            // The backslash is kept so that ExpandDotEscapes can turn \N, \n and the rest into
            // text for each field.
            if (!inPort) fields.back() += record.substr(i, 2);
            ++i;
        } else if (inPort) {
            // Everything up to and including the closing '>' is a port name and is left out.
            inPort = c != '>';
        } else if (c == '<') {
            inPort = true;
        } else if (c == '{' || c == '}' || c == '|') {
            // Each brace or bar starts a new field. For "{a|<p> b}" the fields are "", "a", " b",
            // "", which gives "a b".
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    std::string out;
    for (const std::string& f : fields) {
        const std::string text = trimmed(ExpandDotEscapes(f, names));
        // Fields that are empty or only blanks leave no doubled spaces.
        if (text.empty()) continue;
        out += (out.empty() ? "" : " ") + text;
    }
    return out;
}

std::string HtmlText(const std::string& html) {
    // Blanks of the markup collapse to one space; a break is kept as '\n' with no blanks beside it.
    std::string out;
    bool blank = false;
    auto put = [&](const std::string& s) {
        // A pending blank becomes one space only after text that is not a break, so output never
        // starts with a space or puts one after '\n'.
        if (blank && !out.empty() && out.back() != '\n') out += ' ';
        blank = false;
        out += s;
    };
    for (size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<') {
            const size_t close = html.find('>', i);
            // A '<' with no '>' treats the rest of the text as the tag.
            std::string tag = html.substr(i + 1, (close == std::string::npos ? html.size() : close) - i - 1);
            i = close == std::string::npos ? html.size() : close + 1;
            // Leading '/' and blanks are skipped, so closing tags such as "</TD>" match too. An
            // npos here stops the loop below.
            size_t b = tag.find_first_not_of("/ \t\n");
            std::string name;
            while (b < tag.size() && std::isalpha(static_cast<unsigned char>(tag[b])))
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(tag[b++])));
            if (name == "BR") {
                while (!out.empty() && out.back() == ' ') out.pop_back();
                out += '\n';
                blank = false;
            } else if (name == "TD" || name == "TR" || name == "TABLE") {
                // Cell, row and table tags only separate words. Every other tag disappears without
                // a blank, so "a<B>b</B>c" gives "abc".
                blank = true;
            }
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            blank = true;
            ++i;
        } else if (c == '&') {
            // entity() moves `i` past the entity. A decoded &nbsp; is put as text, so it is never
            // merged with other blanks.
            put(entity(html, i));
        } else {
            put(std::string(1, c));
            ++i;
        }
    }
    return trimmed(out);
}

}  // namespace kelvara
