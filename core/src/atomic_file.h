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
// The whole content is made first, in memory, before anything on disk is touched: a failure or a
// crash while it is made leaves the old file as it was. Normally it then goes to a short-named
// temporary file in the target's folder, which is synced and renamed over the target, so the old
// file or the new one is there, never a torn one; a failure removes the temporary, and so do the
// signals of RemoveTemporaryFilesOnSignals. The temporary takes the old file's extended attributes
// (ACLs and security labels among them).
//
// Where renaming would change what the name stands for, the existing file is written in place: a
// FIFO or device, a file with several hard links, a file in a folder the user may not write, or a
// file whose owner, group or attributes the user could not give to a new file. A regular file
// then gets the part beyond its old end first, so running out of room leaves the old content; only
// then are its old bytes overwritten. A FIFO nobody reads is refused ("No such device or address")
// before the content is made, instead of waiting for a reader.
bool WriteFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write, std::string* error);

// The call that makes a written file or folder last on disk (fsync); tests put a recorder here.
extern int (*syncForSaving)(int fd);

}  // namespace kelvara
