// Saving a file: content made first, links followed, mode, owner and attributes kept, renamed into
// place or written in place.
#include "atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "kelvara/saving.h"

namespace kelvara {

int (*syncForSaving)(int fd) = fsync;

namespace {

constexpr int kMaxLinks = 40;        // the kernel's own limit on links followed in one name
constexpr int kUnknownFailure = -1;  // the writer failed without an errno
constexpr int kNotKeptBeside = -2;   // a new file could not take the old one's owner, group or attributes

// The name up to and including its last '/', or "" for a bare name.
std::string FolderPrefix(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderOf(const std::string& path) {
    std::string prefix = FolderPrefix(path);
    if (prefix.empty()) return ".";
    if (prefix.size() > 1) prefix.pop_back();
    return prefix;
}

// Follows symbolic links from `path` until it names something that is not a link, or nothing.
// Returns 0 or an errno; `exists` and `st` describe what `path` names at the end.
int ResolveLinks(std::string& path, struct stat& st, bool& exists) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            exists = false;  // a new file, or the target of a dangling link
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return 0;
        }
        std::vector<char> buf(256);
        for (;;) {
            ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
            if (n < 0) return errno;
            if (static_cast<size_t>(n) < buf.size()) {
                buf.resize(static_cast<size_t>(n));
                break;
            }
            buf.resize(buf.size() * 2);
        }
        std::string to(buf.begin(), buf.end());
        path = !to.empty() && to[0] == '/' ? to : FolderPrefix(path) + to;  // relative to the link's folder
    }
    return ELOOP;
}

// The process's umask, read without changing it (setting it, even briefly, would give files that
// other threads create meanwhile the wrong mode); the kernel reports it since Linux 4.7.
mode_t CurrentUmask() {
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask);
    }
    mode_t mask = umask(0);  // older kernels: the only way to ask
    umask(mask);
    return mask;
}

// While alive, a reader that leaves a FIFO makes writes fail with EPIPE instead of ending the program.
class PipeSignalBlock {
public:
    PipeSignalBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalBlock() {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalBlock(const PipeSignalBlock&) = delete;
    PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
};

// The temporary file a save has open, for a signal handler to remove. A fixed buffer: a handler
// may not allocate. One save at a time is covered; the program saves from one thread.
char gPendingPath[PATH_MAX];
std::atomic<int> gPendingState{0};  // 0: none, 1: being filled in, 2: names a temporary file
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

// Names a temporary file for the signal handler while alive, or until it has been renamed.
class PendingTemporary {
public:
    explicit PendingTemporary(const std::string& path) {
        int none = 0;
        if (path.size() >= sizeof gPendingPath || !gPendingState.compare_exchange_strong(none, 1)) return;
        std::memcpy(gPendingPath, path.c_str(), path.size() + 1);
        gPendingState.store(2);
        owned_ = true;
    }
    ~PendingTemporary() { Renamed(); }
    void Renamed() {
        if (owned_) gPendingState.store(0);
        owned_ = false;
    }
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;

private:
    bool owned_ = false;
};

// Removes the pending temporary file, then lets the signal end the program as it would have.
void RemovePendingTemporary(int sig) {
    if (gPendingState.load() == 2) unlink(gPendingPath);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);  // delivered when the handler returns
}

// An attribute list or value read whole: `get` is asked for the size, then the bytes, again if the
// size changed meanwhile. Returns false with errno set.
template <class Get>
bool ReadWhole(std::vector<char>& buf, Get get) {
    for (;;) {
        ssize_t n = get(nullptr, 0);
        if (n < 0) return false;
        buf.resize(static_cast<size_t>(n));
        if (n == 0) return true;
        n = get(buf.data(), buf.size());
        if (n >= 0) {
            buf.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

// Copies the extended attributes of `from` (ACLs and security labels are among them) to `fd`.
// False when one cannot be set on the new file; a file system without them has nothing to copy.
bool CopyAttributes(const std::string& from, int fd) {
    std::vector<char> names, value;
    if (!ReadWhole(names, [&](char* b, size_t n) { return listxattr(from.c_str(), b, n); }))
        return errno == ENOTSUP;
    for (size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
        const char* name = &names[at];
        if (!ReadWhole(value, [&](char* b, size_t n) { return getxattr(from.c_str(), name, b, n); })) {
            if (errno == ENODATA || errno == ENOTSUP) continue;  // gone meanwhile, or not for reading
            return false;
        }
        if (fsetxattr(fd, name, value.data(), value.size(), 0) != 0 && errno != ENOTSUP) return false;
    }
    return true;
}

// The complete new content, made in memory before anything on disk is touched.
class Content {
public:
    Content() = default;
    ~Content() { std::free(data_); }
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    // Runs `write` on a stream into memory. Returns 0 or an errno; an exception from `write` passes
    // on with nothing left behind.
    int Make(const std::function<bool(FILE*)>& write) {
        FILE* f = open_memstream(&data_, &size_);
        if (!f) return errno;
        struct Closer {
            FILE* f;
            ~Closer() {
                if (f) std::fclose(f);
            }
        } closer{f};
        errno = 0;
        bool ok = write(f) && !std::ferror(f);
        int err = ok ? 0 : errno;
        closer.f = nullptr;
        if (std::fclose(f) != 0 && ok) {
            ok = false;
            err = errno;
        }
        return ok ? 0 : (err ? err : kUnknownFailure);
    }
    const char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
};

// Writes `size` bytes at `offset` (or at the current position when `offset` is negative).
int WriteAll(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = offset < 0 ? write(fd, data, size) : pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        data += n;
        size -= static_cast<size_t>(n);
        if (offset >= 0) offset += n;
    }
    return 0;
}

// Syncs `fd`; FIFOs and devices may not support it, and only `mustSync` files fail on that.
int Sync(int fd, bool mustSync) {
    if (syncForSaving(fd) == 0) return 0;
    return !mustSync && (errno == EINVAL || errno == EROFS) ? 0 : errno;
}

// Replaces the content of the regular file `fd`, `oldSize` bytes long, so that running out of room
// leaves the old content: the part beyond the old end goes first (a full disk, a quota or a size
// limit stops it there, and the file is cut back), and only then are the old bytes overwritten,
// which needs no new room.
int ReplaceContent(int fd, const Content& c, off_t oldSize) {
    const size_t keep = std::min(c.size(), static_cast<size_t>(oldSize));
    if (int err = WriteAll(fd, c.data() + keep, c.size() - keep, static_cast<off_t>(keep))) {
        if (ftruncate(fd, oldSize) != 0) return errno;
        return err;
    }
    if (int err = WriteAll(fd, c.data(), keep, 0)) return err;
    if (c.size() < static_cast<size_t>(oldSize) && ftruncate(fd, static_cast<off_t>(c.size())) != 0) return errno;
    return 0;
}

// Closes `fd` and returns `err`.
int Closing(int fd, int err) {
    if (close(fd) != 0 && err == 0) err = errno;
    return err;
}

// Writes the existing file `path` itself: its inode, links, mode and owner stay as they are. The
// content is made only once the file is open, so a FIFO nobody reads is refused before the work.
int WriteInPlace(const std::string& path, Content& c, const std::function<bool(FILE*)>* write) {
    // Opened without blocking first: a FIFO nobody reads fails at once (ENXIO) instead of hanging.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || fstat(fd, &st) != 0) return Closing(fd, errno);
    int err = 0;
    try {
        if (write) err = c.Make(*write);
    } catch (...) {
        close(fd);
        throw;
    }
    if (err) return Closing(fd, err);
    if (S_ISREG(st.st_mode)) {
        err = ReplaceContent(fd, c, st.st_size);
    } else {
        PipeSignalBlock noPipeSignal;
        err = WriteAll(fd, c.data(), c.size(), -1);
    }
    if (err == 0) err = Sync(fd, S_ISREG(st.st_mode));
    return Closing(fd, err);
}

// Writes `c` to a temporary file beside `path`, syncs it and renames it over `path`. `old`
// describes the file being replaced (nullptr for a new one): the temporary takes its owner, group,
// extended attributes and mode first.
int WriteBeside(const std::string& path, const struct stat* old, const Content& c) {
    std::string tmp = FolderPrefix(path) + ".kvXXXXXX";  // short: any name that fits, fits beside it
    int fd = mkostemp(&tmp[0], O_CLOEXEC);
    if (fd < 0) return errno;
    PendingTemporary pending(tmp);
    auto discard = [&](int err) {
        close(fd);
        unlink(tmp.c_str());
        return err;
    };
    mode_t mode = 0666 & ~CurrentUmask();  // the usual permissions, not mkstemp's private ones
    if (old) {
        struct stat now;
        if (fstat(fd, &now) != 0) return discard(errno);
        // The owner first: changing it clears the set-id bits that fchmod then restores.
        if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) && fchown(fd, old->st_uid, old->st_gid) != 0)
            return discard(kNotKeptBeside);
        if (!CopyAttributes(path, fd)) return discard(kNotKeptBeside);
        mode = old->st_mode & 07777;
    }
    if (fchmod(fd, mode) != 0) return discard(errno);
    int err = WriteAll(fd, c.data(), c.size(), 0);
    if (err == 0) err = Sync(fd, true);
    err = Closing(fd, err);
    if (err == 0 && std::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(tmp.c_str());
        return err;
    }
    pending.Renamed();
    // The rename itself lasts once the folder is synced; a folder that cannot be synced still holds it.
    int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        syncForSaving(dir);
        close(dir);
    }
    return 0;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write, std::string* error) {
    auto finish = [&](int err) {
        if (err != 0 && error) *error = err == kUnknownFailure ? "write failed" : std::strerror(err);
        return err == 0;
    };
    if (path.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    std::string target = path;
    struct stat st;
    bool exists = false;
    if (int err = ResolveLinks(target, st, exists)) return finish(err);
    Content content;
    if (!exists) {
        if (int err = content.Make(write)) return finish(err);
        return finish(WriteBeside(target, nullptr, content));
    }

    // Effective ids, as the open itself would use them; root passes unless the file system is read-only.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return finish(errno);
    bool inPlace = !S_ISREG(st.st_mode) || st.st_nlink > 1 ||
                   faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0;
    if (inPlace) return finish(WriteInPlace(target, content, &write));
    if (int err = content.Make(write)) return finish(err);
    int err = WriteBeside(target, &st, content);
    if (err == kNotKeptBeside) err = WriteInPlace(target, content, nullptr);
    return finish(err);
}

void RemoveTemporaryFilesOnSignals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // keep what was chosen
        struct sigaction act {};
        act.sa_handler = RemovePendingTemporary;
        sigemptyset(&act.sa_mask);
        sigaction(sig, &act, nullptr);
    }
}

}  // namespace kelvara
