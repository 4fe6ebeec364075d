// Layout of graphs without positions through Graphviz's layout library.
#pragma once

#include <string>

namespace kelvara {

// The DOT text laid out with `engine` ("dot", or "neato" with overlap removal) as DOT text with
// positions (`out`); false with `error` set when Graphviz cannot.
bool LayOutDot(const std::string& text, const std::string& engine, std::string& out, std::string& error);

}  // namespace kelvara
