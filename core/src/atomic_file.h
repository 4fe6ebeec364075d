// Writing a file so that a failure never destroys what was there.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace kelvara {

// Calls `write` on a temporary file in the target's folder and renames it over `path` only after
// a complete, successful write. On failure returns false, removes the temporary file, and puts the
// reason in `error` (when given).
bool WriteFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write, std::string* error);

}  // namespace kelvara
