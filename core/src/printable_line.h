// Text from a file made fit to be quoted in a one-line message.
#pragma once

#include <cstddef>
#include <string>

namespace kelvara {

// Text from a file made fit for one message line: line breaks and tabs become blanks, other control
// characters, bytes that are not UTF-8 and C1 controls become \xNN, and beyond `maxChars`
// characters the middle gives way to an ellipsis, so the start (the place) and the end (the reason)
// both stay.
std::string PrintableLine(const std::string& text, size_t maxChars = 200);

}  // namespace kelvara
