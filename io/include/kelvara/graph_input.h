// Opening a graph by its file name's extension: .dot/.gv (DOT), .graphml (GraphML), else the JSON graph file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kelvara/graph.h"
#include "kelvara/import_options.h"

namespace kelvara {

enum class GraphFormat { GraphFile, Dot, GraphML };

GraphFormat FormatOf(const std::string& path);  // by extension, case-insensitive
// Throws GraphFileError; warnings of the DOT and GraphML readers go to `warnings` when given. The
// options reach the DOT and GraphML readers (a graph file is read as it is).
std::unique_ptr<Graph> LoadAnyGraph(const std::string& path, std::vector<std::string>* warnings = nullptr,
                                    const ImportOptions& options = {});

}  // namespace kelvara
