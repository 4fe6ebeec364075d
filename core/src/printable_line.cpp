// Escaping and cutting text from a file for a one-line message, and making text fit for XML.
#include "printable_line.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kelvara {

// Decodes only multi-byte sequences: a lead byte of 0xC2 to 0xDF gives 2 bytes, 0xE0 to 0xEF gives
// 3, 0xF0 to 0xF4 gives 4; ASCII, continuation bytes, 0xC0, 0xC1 and 0xF5 and up return 0 and
// leave *codePoint as it was; i must be below s.size().
size_t WellFormedUtf8(const std::string& s, size_t i, unsigned long* codePoint) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned long cp;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1Fu;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0Fu;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07u;
    else return 0;
    // A sequence cut off by the end of the string returns 0 before any byte past the end is read.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0u) != 0x80u) return 0;
        // Six payload bits per continuation byte, e.g. E2 80 A6 gives 0x2, then 0x80, then 0x2026.
        cp = (cp << 6) | (d & 0x3Fu);
    }
    const unsigned long shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (E0 80 80 decodes to 0, below the 0x800 a 3-byte form needs), values
    // past U+10FFFF and UTF-16 surrogates.
    if (cp < shortest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    *codePoint = cp;
    return n;
}

namespace {

// Length of the UTF-8 sequence starting at s[i] when it is well formed and no C1 control, else 0.
size_t printableUtf8(const std::string& s, size_t i) {
    unsigned long cp = 0;
    const size_t n = WellFormedUtf8(s, i, &cp);
    // C1 controls U+0080 to U+009F are well-formed 2-byte sequences, so they are turned to 0 here;
    // on a failed decode cp stays 0 and n is already 0.
    return cp > 0x9F ? n : 0;
}

}  // namespace

std::string XmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned long cp = 0;
        size_t n = 1;
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
            else out += "\uFFFD";
        } else if ((n = WellFormedUtf8(text, i, &cp)) != 0 && cp != 0xFFFE && cp != 0xFFFF) {
            out.append(text, i, n);
        } else {
            out += "\uFFFD";
            // A bad byte gives n 0, so the loop steps one byte and tries again at the next; for
            // U+FFFE or U+FFFF n is 3 and the whole sequence becomes one U+FFFD.
            n = std::max<size_t>(n, 1);
        }
        i += n;
    }
    return out;
}

std::string PrintableLine(const std::string& text, size_t maxChars) {
    std::vector<std::string> chars;  // one shown character (or escape) each, so a cut splits none
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r' || c == '\t') {
            chars.emplace_back(" ");
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            chars.emplace_back(1, static_cast<char>(c));
            ++i;
        } else if (size_t n = c >= 0x80 ? printableUtf8(text, i) : 0) {
            chars.push_back(text.substr(i, n));
            i += n;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            chars.emplace_back(esc);
            ++i;
        }
    }
    const size_t total = chars.size();
    std::string out;
    // maxChars counts shown characters, an escape counting as one; below 2 there is no room for
    // the ellipsis and a character, so nothing is cut.
    if (total <= maxChars || maxChars < 2) {
        for (const std::string& ch : chars) out += ch;
        return out;
    }
    // The ellipsis takes one place, and an odd remainder goes to the head: maxChars 200 gives tail
    // 99 and head 100; maxChars 4 gives tail 1 and head 2.
    const size_t tail = (maxChars - 1) / 2, head = maxChars - 1 - tail;
    for (size_t k = 0; k < head; ++k) out += chars[k];
    out += "\u2026";
    for (size_t k = total - tail; k < total; ++k) out += chars[k];
    return out;
}

}  // namespace kelvara
