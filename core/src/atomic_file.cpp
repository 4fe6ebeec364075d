// Saving a file: links followed, mode and owner kept, renamed into place or written in place.
#include "atomic_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvara {

namespace {

constexpr int kMaxLinks = 40;        // the kernel's own limit on links followed in one name
constexpr int kUnknownFailure = -1;  // the writer failed without an errno
constexpr int kOwnerNotKept = -2;    // a new file could not take the old one's owner or group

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

// Runs `write` on `fd`, flushes and syncs it, and closes it in every case. Returns 0 or an errno.
// FIFOs and devices may not support syncing; only `mustSync` files fail on it.
int WriteAndSync(int fd, const std::function<bool(FILE*)>& write, bool mustSync) {
    FILE* f = fdopen(fd, "w");
    if (!f) {
        int err = errno;
        close(fd);
        return err;
    }
    errno = 0;
    bool ok = write(f) && !std::ferror(f);
    int err = ok ? 0 : errno;
    if (ok && std::fflush(f) != 0) {
        ok = false;
        err = errno;
    }
    if (ok && fsync(fileno(f)) != 0 && (mustSync || (errno != EINVAL && errno != EROFS))) {
        ok = false;
        err = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok ? 0 : (err ? err : kUnknownFailure);
}

// Writes the existing file `path` itself: its inode, links, mode and owner stay as they are.
int WriteInPlace(const std::string& path, const std::function<bool(FILE*)>& write) {
    // Opened without blocking first: a FIFO nobody reads fails at once (ENXIO) instead of hanging.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || fstat(fd, &st) != 0 ||
        (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)) {
        int err = errno;
        close(fd);
        return err;
    }
    PipeSignalBlock noPipeSignal;
    return WriteAndSync(fd, write, S_ISREG(st.st_mode));
}

// Writes a temporary file beside `path`, syncs it and renames it over `path`. `old` describes the
// file being replaced (nullptr for a new one): the temporary takes its owner, group and mode first.
int WriteBeside(const std::string& path, const struct stat* old, const std::function<bool(FILE*)>& write) {
    std::string tmp = FolderPrefix(path) + ".kvXXXXXX";  // short: any name that fits, fits beside it
    int fd = mkostemp(&tmp[0], O_CLOEXEC);
    if (fd < 0) return errno;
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
            return discard(kOwnerNotKept);
        mode = old->st_mode & 07777;
    }
    if (fchmod(fd, mode) != 0) return discard(errno);
    int err = WriteAndSync(fd, write, true);
    if (err == 0 && std::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(tmp.c_str());
        return err;
    }
    // The rename itself lasts once the folder is synced; a folder that cannot be synced still holds it.
    int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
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
    if (!exists) return finish(WriteBeside(target, nullptr, write));

    // Effective ids, as the open itself would use them; root passes unless the file system is read-only.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return finish(errno);
    bool inPlace = !S_ISREG(st.st_mode) || st.st_nlink > 1 ||
                   faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0;
    if (inPlace) return finish(WriteInPlace(target, write));
    int err = WriteBeside(target, &st, write);
    if (err == kOwnerNotKept) err = WriteInPlace(target, write);
    return finish(err);
}

}  // namespace kelvara
