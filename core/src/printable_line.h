// Text from a file made fit to be quoted in a one-line message or written into XML.
#pragma once

#include <cstddef>
#include <string>

namespace kelvara {

// Text from a file made fit for one message line: line breaks and tabs become blanks, other control
// characters, bytes that are not UTF-8 and C1 controls become \xNN, and beyond `maxChars`
// characters the middle gives way to an ellipsis, so the start (the place) and the end (the reason)
// both stay.
std::string PrintableLine(const std::string& text, size_t maxChars = 200);

// Text as XML 1.0 can hold it: each character it cannot (controls other than tab and line breaks,
// NUL, U+FFFE, U+FFFF) and each byte that is not UTF-8 becomes U+FFFD; everything else stays.
std::string XmlText(const std::string& text);

// The length of the well-formed multi-byte UTF-8 sequence at s[i], its code point in *codePoint;
// 0 when s[i] starts none (ASCII included).
size_t WellFormedUtf8(const std::string& s, size_t i, unsigned long* codePoint);

}  // namespace kelvara
