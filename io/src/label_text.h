// The plain text of a Graphviz label: what a box shows, without the label's own markup.
#pragma once

#include <string>

namespace kelvara {

// What the escapes of a Graphviz label stand for: \N the node, \G the graph, \T and \H an edge's
// tail and head, \E the edge ("tail->head", or "tail--head" in an undirected graph).
struct LabelNames {
    std::string node, graph, tail, head, edge;
};

// The escapes replaced, line breaks (\n, \l, \r) made '\n' (a last one at the end dropped), and a
// backslash before any other character dropped, as Graphviz shows it.
std::string ExpandDotEscapes(const std::string& text, const LabelNames& names);
// A record label ("{a|<p> b}"): its fields' texts, ports and braces gone, joined by spaces.
std::string RecordText(const std::string& record, const LabelNames& names);
// An HTML-like label's text: tags gone (a <BR/> a line break, cells apart by a space), entities
// decoded, runs of blanks one space.
std::string HtmlText(const std::string& html);

}  // namespace kelvara
