// The graph file: a JSON document that is both input and output of the batch tool and the GUI.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "kelvara/graph.h"

namespace kelvara {

// A bad graph file or setting; the message names the file and what is wrong, on one line.
class GraphFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a document; `name` prefixes messages. Builds a new graph, so a failure changes nothing.
std::unique_ptr<Graph> ReadGraph(const std::string& text, const std::string& name);
std::unique_ptr<Graph> LoadGraphFile(const std::string& path);
// The whole file as text (any graph format); fails with a GraphFileError naming the file.
std::string ReadTextFile(const std::string& path);

std::string WriteGraph(const Graph& g);
// Atomic: a temporary file beside `path` is renamed over it after a complete write.
bool SaveGraphFile(const Graph& g, const std::string& path, std::string* error);

// Whether p lies in v's box, its sides included (a size from the settings may be negative): a
// route's end read from a file stays there (orthogonal routes end off the centres), else it is
// the vertex centre.
bool InVertexBox(const Graph& g, const Node* v, Point p);

// Sets one setting from text, as --set NAME=VALUE does; throws GraphFileError when the name is
// unknown or the value does not fit the setting's type.
void SetSetting(Sett& s, const std::string& name, const std::string& value);

}  // namespace kelvara
