// Saving over the user's files: links, modes, owners, hard links, FIFOs, long names and refusals, for
// every kind of file the program writes; full disks, kills, signals, attributes and syncing.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "atomic_file.h"
#include "kelvara/graph.h"
#include "kelvara/graph_file.h"
#include "kelvara/graphml_file.h"
#include "kelvara/picture.h"
#include "kelvara/saving.h"
#include "test_support.h"

using namespace kelvara;

namespace {

const char kOld[] = "old contents\n";
const char kNew[] = "new contents\n";
constexpr uid_t kNobody = 65534;  // the unprivileged user root's tests save as

bool SaveNew(const std::string& path, std::string* error) {
    return WriteFileAtomically(path, [](FILE* f) { return std::fputs(kNew, f) >= 0; }, error);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A drawing for the exports: a grid of vertices joined to their neighbours, large enough that each
// kind of file spans several pages of a file system.
Graph& Drawing() {
    static const test::Built b = [] {
        constexpr int kSide = 8;
        std::vector<Point> corners;
        std::vector<std::pair<int, int>> edges;
        for (int r = 0; r < kSide; ++r) {
            for (int c = 0; c < kSide; ++c) {
                corners.push_back({c * 900, r * 700});
                if (c > 0) edges.push_back({r * kSide + c - 1, r * kSide + c});
                if (r > 0) edges.push_back({(r - 1) * kSide + c, r * kSide + c});
            }
        }
        return test::build(corners, edges);
    }();
    return *b.g;
}

// Each kind of file the program saves, through its own writer.
struct Writer {
    const char* name;
    bool (*save)(const std::string& path, std::string* error);
};

const Writer kWriters[] = {
    {"Text", SaveNew},
    {"Svg", [](const std::string& p, std::string* e) { return Drawing().ExportGraph(p, e); }},
    {"GraphFile", [](const std::string& p, std::string* e) { return SaveGraphFile(Drawing(), p, e); }},
    {"GraphML", [](const std::string& p, std::string* e) { return SaveGraphMLFile(Drawing(), p, e); }},
    {"Png", [](const std::string& p, std::string* e) { return ExportPng(Drawing(), p, 1.0, e); }},
    {"Pdf", [](const std::string& p, std::string* e) { return ExportPdf(Drawing(), p, e); }},
};

// A file's bytes as they are compared: a PDF's creation date is blanked.
std::string Comparable(std::string text) {
    const std::string key = "/CreationDate (";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t end = text.find(')', at);
        if (end == std::string::npos) break;
        text.replace(at, end - at, key);
    }
    return text;
}

// What `w` writes to a fresh file.
const std::string& Expected(const Writer& w) {
    static std::map<std::string, std::string> written;
    auto it = written.find(w.name);
    if (it != written.end()) return it->second;
    char buf[] = "/tmp/kelvara-expected-XXXXXX";
    const std::string dir = mkdtemp(buf);
    std::string error;
    if (!w.save(dir + "/file", &error)) ADD_FAILURE() << w.name << ": " << error;
    std::string text = Comparable(Slurp(dir + "/file"));
    std::system(("rm -rf '" + dir + "'").c_str());
    return written[w.name] = std::move(text);
}

std::string LinkText(const std::string& path) {
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string("(not a link)") : std::string(buf, static_cast<size_t>(n));
}

// Names left in `dir` (and its subfolders) that look like our temporary files.
int Temporaries(const std::string& dir) {
    int found = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (name.compare(0, 3, ".kv") == 0) ++found;
        struct stat st;
        if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) found += Temporaries(dir + "/" + name);
    }
    closedir(d);
    return found;
}

// Who saves in a case.
enum class Saver {
    kAnyone,        // the test's own user
    kUnprivileged,  // a user without root's bypass: the test's user, or nobody when the test runs as root
    kOtherOwner,    // nobody, saving a file that root owns (needs root to build)
    kRoot,          // root, saving a file that nobody owns
};

// How the saved file relates to the one that was there.
enum class Inode { kReplaced, kSame, kCreated };

// One case's folder, with files owned by the user who will save.
struct Scene {
    std::string dir;
    uid_t uid;
    gid_t gid;
    int reader = -1;        // read end of the case's FIFO
    std::string unusable;   // why the saver cannot be given the folder ("" when it can)

    Scene(uid_t u, gid_t g, const std::string& base = "/tmp") : uid(u), gid(g) {
        std::string name = base + "/kelvara-save-XXXXXX";
        dir = mkdtemp(&name[0]) ? name : base + "/(none)";
        if (lchown(dir.c_str(), uid, gid) != 0) unusable = std::strerror(errno);
    }
    ~Scene() {
        if (reader >= 0) close(reader);
        std::system(("chmod -R u+rwX '" + dir + "'; rm -rf '" + dir + "'").c_str());
    }
    std::string At(const std::string& name) const { return dir + "/" + name; }
    void Own(const std::string& path) const {
        if (lchown(path.c_str(), uid, gid) != 0) ADD_FAILURE() << "lchown " << path << ": " << std::strerror(errno);
    }
    void File(const std::string& name, mode_t mode) const {
        std::ofstream(At(name)) << kOld;
        chmod(At(name).c_str(), mode);
        Own(At(name));
    }
    void Folder(const std::string& name, mode_t mode) const {
        mkdir(At(name).c_str(), 0700);
        Own(At(name));
        chmod(At(name).c_str(), mode);
    }
    void Link(const std::string& name, const std::string& to) const {
        if (symlink(to.c_str(), At(name).c_str()) != 0) ADD_FAILURE() << "symlink: " << std::strerror(errno);
        Own(At(name));
    }
    void Fifo(const std::string& name, bool withReader) {
        mkfifo(At(name).c_str(), 0600);
        Own(At(name));
        if (withReader) {
            reader = open(At(name).c_str(), O_RDONLY | O_NONBLOCK);
            fcntl(reader, F_SETPIPE_SZ, 1 << 20);  // room for a whole picture
        }
    }
    // Everything the FIFO's reader has received.
    std::string Received() const {
        std::string got;
        char buf[4096];
        ssize_t n;
        while ((n = read(reader, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        return got;
    }
};

struct Case {
    const char* name;
    Saver saver;
    std::string (*build)(Scene&);  // makes the files, returns the name saved to
    const char* reason;            // nullptr: the save succeeds; otherwise the reason it fails with
    std::string file;              // the file that holds the result ("": the name saved to)
    mode_t mode;                   // its type and permission bits afterwards
    Inode inode;
    std::string link;  // where the name saved to still points ("": it is not a link)
    std::string twin;  // another name that still shares the file's inode
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"PlainFile", Saver::kAnyone, [](Scene& s) { s.File("plain.svg", 0644); return std::string("plain.svg"); },
     nullptr, "", S_IFREG | 0644, Inode::kReplaced, "", ""},
    {"NewFile", Saver::kAnyone, [](Scene&) { return std::string("new.svg"); },
     nullptr, "", S_IFREG | 0644, Inode::kCreated, "", ""},
    {"Symlink", Saver::kAnyone,
     [](Scene& s) {
         s.File("real.svg", 0644);
         s.Link("link.svg", "real.svg");
         return std::string("link.svg");
     },
     nullptr, "real.svg", S_IFREG | 0644, Inode::kReplaced, "real.svg", ""},
    {"SymlinkChain", Saver::kAnyone,
     [](Scene& s) {
         s.Folder("sub", 0755);
         s.File("sub/real.svg", 0640);
         s.Link("mid.svg", s.At("sub/real.svg"));  // absolute, then relative
         s.Link("chain.svg", "mid.svg");
         return std::string("chain.svg");
     },
     nullptr, "sub/real.svg", S_IFREG | 0640, Inode::kReplaced, "mid.svg", ""},
    {"DanglingSymlink", Saver::kAnyone,
     [](Scene& s) {
         s.Folder("sub", 0755);
         s.Link("dangling.svg", "sub/new.svg");
         return std::string("dangling.svg");
     },
     nullptr, "sub/new.svg", S_IFREG | 0644, Inode::kCreated, "sub/new.svg", ""},
    {"Mode0600", Saver::kAnyone, [](Scene& s) { s.File("private.svg", 0600); return std::string("private.svg"); },
     nullptr, "", S_IFREG | 0600, Inode::kReplaced, "", ""},
    {"Mode0640", Saver::kAnyone, [](Scene& s) { s.File("group.svg", 0640); return std::string("group.svg"); },
     nullptr, "", S_IFREG | 0640, Inode::kReplaced, "", ""},
    {"HardLink", Saver::kAnyone,
     [](Scene& s) {
         s.File("a.svg", 0644);
         link(s.At("a.svg").c_str(), s.At("b.svg").c_str());
         return std::string("a.svg");
     },
     nullptr, "", S_IFREG | 0644, Inode::kSame, "", "b.svg"},
    {"NameAtTheLengthLimit", Saver::kAnyone,
     [](Scene& s) {
         long max = pathconf(s.dir.c_str(), _PC_NAME_MAX);
         std::string name = std::string(static_cast<size_t>(max > 0 ? max : 255) - 4, 'n') + ".svg";
         s.File(name, 0644);
         return name;
     },
     nullptr, "", S_IFREG | 0644, Inode::kReplaced, "", ""},
    {"FifoWithReader", Saver::kAnyone, [](Scene& s) { s.Fifo("pipe.svg", true); return std::string("pipe.svg"); },
     nullptr, "", S_IFIFO | 0600, Inode::kSame, "", ""},
    {"FifoWithoutReader", Saver::kAnyone, [](Scene& s) { s.Fifo("pipe.svg", false); return std::string("pipe.svg"); },
     "No such device or address", "", S_IFIFO | 0600, Inode::kSame, "", ""},
    {"ReadOnlyFile", Saver::kUnprivileged, [](Scene& s) { s.File("ro.svg", 0444); return std::string("ro.svg"); },
     "Permission denied", "", S_IFREG | 0444, Inode::kSame, "", ""},
    {"ReadOnlyFileThroughLink", Saver::kUnprivileged,
     [](Scene& s) {
         s.File("ro.svg", 0444);
         s.Link("link.svg", "ro.svg");
         return std::string("link.svg");
     },
     "Permission denied", "ro.svg", S_IFREG | 0444, Inode::kSame, "ro.svg", ""},
    {"WritableFileInLockedFolder", Saver::kUnprivileged,
     [](Scene& s) {
         s.Folder("locked", 0755);
         s.File("locked/f.svg", 0640);
         chmod(s.At("locked").c_str(), 0555);
         return std::string("locked/f.svg");
     },
     nullptr, "", S_IFREG | 0640, Inode::kSame, "", ""},
    {"NewFileInLockedFolder", Saver::kUnprivileged,
     [](Scene& s) {
         s.Folder("locked", 0555);
         return std::string("locked/new.svg");
     },
     "Permission denied", "", 0, Inode::kCreated, "", ""},
    {"GroupWritableFileOfAnotherOwner", Saver::kOtherOwner,
     [](Scene& s) {
         s.File("shared.svg", 0664);
         chown(s.At("shared.svg").c_str(), 0, s.gid);  // root's file, writable through the saver's group
         return std::string("shared.svg");
     },
     nullptr, "", S_IFREG | 0664, Inode::kSame, "", ""},
    {"RootKeepsTheOwner", Saver::kRoot,
     [](Scene& s) {
         s.File("theirs.svg", 0640);
         chown(s.At("theirs.svg").c_str(), kNobody, kNobody);
         return std::string("theirs.svg");
     },
     nullptr, "", S_IFREG | 0640, Inode::kReplaced, "", ""},
};

// The user who saves in a case; false when the case needs root to be built and the test is not root.
bool SaverOf(Saver saver, test::User& user) {
    const bool root = geteuid() == 0;
    user = {geteuid(), getegid()};
    if ((saver == Saver::kOtherOwner || saver == Saver::kRoot) && !root) return false;
    if (saver == Saver::kUnprivileged || saver == Saver::kOtherOwner) user = test::unprivilegedUser();
    if (saver == Saver::kRoot) user = {0, 0};
    return true;
}

const Case& CaseNamed(const std::string& name) {
    for (const Case& c : kCases)
        if (name == c.name) return c;
    throw std::logic_error("no case " + name);
}

// Saves with `w` as `user`, in a child process unless that is the test's own user. Returns "" or
// why the child could not become that user.
std::string SaveAs(test::User user, const Writer& w, const std::string& path, bool& ok, std::string& error) {
    if (user.uid == geteuid()) {
        ok = w.save(path, &error);
        return "";
    }
    std::string out;
    if (!test::runAs(user, [&] {
            std::string err;
            return w.save(path, &err) ? std::string("1") : "0" + err;
        }, out))
        return out;
    ok = out[0] == '1';
    error = out.substr(1);
    return "";
}

class SaveTarget : public ::testing::TestWithParam<std::tuple<Case, Writer>> {
protected:
    void SetUp() override { oldMask_ = umask(022); }
    void TearDown() override { umask(oldMask_); }

private:
    mode_t oldMask_ = 0;
};

TEST_P(SaveTarget, KeepsWhatTheUserHad) {
    const Case& c = std::get<0>(GetParam());
    const Writer& w = std::get<1>(GetParam());
    test::User user;
    if (!SaverOf(c.saver, user)) GTEST_SKIP() << "needs root to give a file to another owner";
    const uid_t uid = user.uid;
    const gid_t gid = user.gid;
    const std::string& expected = Expected(w);

    Scene s(uid, gid);
    if (!s.unusable.empty()) GTEST_SKIP() << "cannot give files to uid " << uid << ": " << s.unusable;
    const std::string name = c.build(s);
    const std::string file = s.At(c.file.empty() ? name : c.file);
    struct stat before;
    const bool existed = lstat(file.c_str(), &before) == 0;
    ASSERT_EQ(existed, c.inode != Inode::kCreated);

    bool ok = false;
    std::string error;
    std::string why = SaveAs(user, w, s.At(name), ok, error);
    if (!why.empty()) GTEST_SKIP() << "needs a user without root's rights: " << why;

    if (c.reason) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.reason);
    } else {
        EXPECT_TRUE(ok) << error;
    }
    struct stat after {};
    const bool exists = lstat(file.c_str(), &after) == 0;
    EXPECT_EQ(exists, ok || existed);
    if (exists) {
        EXPECT_EQ(after.st_mode, c.mode) << std::oct << after.st_mode;
        if (S_ISFIFO(after.st_mode)) {
            if (s.reader >= 0) {
                EXPECT_EQ(Comparable(s.Received()), expected);
            }
        } else {
            EXPECT_EQ(Comparable(Slurp(file)), ok ? expected : kOld);
        }
        EXPECT_EQ(after.st_uid, existed ? before.st_uid : uid);
        EXPECT_EQ(after.st_gid, existed ? before.st_gid : gid);
    }
    if (c.inode == Inode::kSame) {
        EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    } else if (c.inode == Inode::kReplaced) {
        EXPECT_NE(after.st_ino, before.st_ino) << "renamed into place";
    }
    if (!c.link.empty()) {
        EXPECT_EQ(LinkText(s.At(name)), c.link);
    }
    if (!c.twin.empty()) {
        struct stat twin;
        ASSERT_EQ(stat(s.At(c.twin).c_str(), &twin), 0);
        EXPECT_EQ(twin.st_ino, after.st_ino);
        EXPECT_EQ(Comparable(Slurp(s.At(c.twin))), expected);
    }
    EXPECT_EQ(Temporaries(s.dir), 0);
}

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

INSTANTIATE_TEST_SUITE_P(Table, SaveTarget, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kWriters)),
                         [](const ::testing::TestParamInfo<std::tuple<Case, Writer>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

struct TempFolder {
    std::string path;
    TempFolder() {
        char buf[] = "/tmp/kelvara-save-XXXXXX";
        path = mkdtemp(buf);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(SaveFailure, AFailedWriteKeepsTheOldFileAndNoTemporary) {
    TempFolder d;
    const std::string f = d.path + "/keep.svg";
    { std::ofstream(f) << kOld; }
    chmod(f.c_str(), 0640);
    struct {
        std::function<bool(FILE*)> write;
        const char* reason;
    } failures[] = {
        {[](FILE* out) { std::fputs("half", out); return false; }, "write failed"},
        {[](FILE* out) { std::fputs("half", out); errno = ENOSPC; return false; }, "No space left on device"},
    };
    for (const auto& w : failures) {
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(f, w.write, &error));
        EXPECT_EQ(error, w.reason);
        EXPECT_EQ(Slurp(f), kOld);
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode, static_cast<mode_t>(S_IFREG | 0640));
        EXPECT_EQ(Temporaries(d.path), 0);
    }
}

TEST(SaveFailure, AReaderLeavingTheFifoIsABrokenPipeNotAFatalSignal) {
    TempFolder d;
    const std::string fifo = d.path + "/pipe.svg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    bool ok = WriteFileAtomically(fifo, [&](FILE* f) {
        close(reader);  // the reader leaves before anything arrives
        return std::fputs(kNew, f) >= 0;
    }, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Broken pipe");
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the signal was consumed, not left pending";
}

TEST(SaveFailure, LinkLoopIsRefused) {
    TempFolder d;
    ASSERT_EQ(symlink("b.svg", (d.path + "/a.svg").c_str()), 0);
    ASSERT_EQ(symlink("a.svg", (d.path + "/b.svg").c_str()), 0);
    std::string error;
    EXPECT_FALSE(SaveNew(d.path + "/a.svg", &error));
    EXPECT_EQ(error, "Too many levels of symbolic links");
    EXPECT_EQ(LinkText(d.path + "/a.svg"), "b.svg");
    EXPECT_EQ(Temporaries(d.path), 0);
}

// The SVG export and the graph file save through the same writer.
TEST(SaveWriters, ExportAndGraphFileFollowLinksAndKeepTheMode) {
    TempFolder d;
    auto b = test::build({{350, 250}});
    for (const char* ext : {"svg", "json"}) {
        const std::string real = d.path + "/real." + ext, link = d.path + "/link." + ext;
        { std::ofstream(real) << kOld; }
        chmod(real.c_str(), 0600);
        ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
        std::string error;
        EXPECT_TRUE(std::string(ext) == "svg" ? b.g->ExportGraph(link, &error) : SaveGraphFile(*b.g, link, &error))
            << error;
        EXPECT_EQ(LinkText(link), real);
        struct stat st;
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode, static_cast<mode_t>(S_IFREG | 0600));
        EXPECT_NE(Slurp(real).find(std::string(ext) == "svg" ? "<svg" : "\"vertices\""), std::string::npos);
    }
}

}  // namespace
