// A temporary file beside the target, renamed over it once complete.
#include "atomic_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvara {

bool WriteFileAtomically(const std::string& path, const std::function<bool(FILE*)>& write, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (path.empty()) return fail("no file name");
    std::string buf = path + ".XXXXXX";
    int fd = mkstemp(&buf[0]);
    if (fd < 0) return fail(std::strerror(errno));
    const std::string tmp(buf.c_str());
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);  // the usual permissions, not mkstemp's private ones
    FILE* f = fdopen(fd, "w");
    if (!f) {
        int err = errno;
        close(fd);
        unlink(tmp.c_str());
        return fail(std::strerror(err));
    }
    errno = 0;
    bool ok = write(f);
    ok = std::fflush(f) == 0 && ok && !std::ferror(f);
    int err = errno;
    if (std::fclose(f) != 0) {
        ok = false;
        if (!err) err = errno;
    }
    if (!ok) {
        unlink(tmp.c_str());
        return fail(err ? std::strerror(err) : "write failed");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        unlink(tmp.c_str());
        return fail(std::strerror(err));
    }
    return true;
}

}  // namespace kelvara
