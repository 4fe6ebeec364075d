// Writing a file so that a failure never destroys what was there, and the user's file stays theirs.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace kelvara {

// Saves what `write` puts on its stream to `path`; on failure returns false and puts the system's
// reason in `error` (when given).
//
// A symbolic link (or a chain of them, dangling or not) is followed: the file it names is saved and
// the link stays. An existing file the user may not write is refused ("Permission denied"). An
// existing file keeps its permission bits, and its owner and group.
//
// Normally the text goes to a short-named temporary file in the target's folder, which is synced
// and renamed over the target, so a failure or a crash leaves the old file or the new one, never a
// torn one; a failed write removes the temporary. Where renaming would change what the name stands
// for, the existing file is written in place instead (truncated, written, flushed and synced): a
// FIFO or device, a file with several hard links, a file in a folder the user may not write, or a
// file whose owner or group the user could not give to a new file. A FIFO nobody reads is refused
// ("No such device or address") instead of waiting for a reader.
bool WriteFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write, std::string* error);

}  // namespace kelvara
