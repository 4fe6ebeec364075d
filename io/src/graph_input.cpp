// Chooses the reader by the file name's extension.
#include "kelvara/graph_input.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "kelvara/dot_file.h"
#include "kelvara/graph_file.h"
#include "kelvara/graphml_file.h"

namespace kelvara {

GraphFormat FormatOf(const std::string& path) {
    // The search takes a slash too, so a dot in a directory name is no extension: for
    // "data.v2/graph" the last match is '/', and the file reads as GraphFile.
    auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return GraphFormat::GraphFile;
    std::string ext = path.substr(dot + 1);
    // Case is ignored: "Net.GV" gives Dot.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "dot" || ext == "gv") return GraphFormat::Dot;
    if (ext == "graphml") return GraphFormat::GraphML;
    return GraphFormat::GraphFile;
}

std::unique_ptr<Graph> LoadAnyGraph(const std::string& path, std::vector<std::string>* warnings,
                                    const ImportOptions& options) {
    // Only a bad_alloc is turned into a GraphFileError naming the path; any other exception passes
    // through as thrown.
    try {
        switch (FormatOf(path)) {
            case GraphFormat::Dot: return LoadDotFile(path, warnings, options);
            case GraphFormat::GraphML: return LoadGraphMLFile(path, warnings, options);
            case GraphFormat::GraphFile: break;
        }
        // Every other extension, and a name without one, reads as the native format, which is
        // given neither the warnings nor the options.
        return LoadGraphFile(path);
    } catch (const std::bad_alloc&) {  // what was built so far is gone again: only the message is made here
        throw GraphFileError(path + ": too big to read with the memory available");
    }
}

}  // namespace kelvara
