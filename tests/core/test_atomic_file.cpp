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
        constexpr int kSide = 16;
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

// Where a save runs out of room: a size limit on the files the saving process writes, or a small
// file system of its own that the test fills up.
enum class Room { kFileSizeLimit, kFullFileSystem };

// A small file system (tmpfs) mounted for one case, in a mount namespace of the test's own so that
// nothing shows outside it. Mounting needs root; `unusable` says why it could not be made.
struct SmallFileSystem {
    std::string path;
    std::string unusable;
    bool mounted = false;

    SmallFileSystem() {
        static const std::string privateMounts = [] {
            if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("mount: ") + std::strerror(errno);
            return std::string();
        }();
        char buf[] = "/tmp/kelvara-small-XXXXXX";
        path = mkdtemp(buf);
        unusable = privateMounts;
        if (unusable.empty() && mount("kelvara", path.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            unusable = std::string("mount: ") + std::strerror(errno);
        mounted = unusable.empty();
    }
    ~SmallFileSystem() {
        if (mounted) umount2(path.c_str(), MNT_DETACH);
        rmdir(path.c_str());
    }
    std::string Filler() const { return path + "/filler"; }
    // Takes up every page left.
    void Fill() const {
        int fd = open(Filler().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::vector<char> page(4096, 'f');
        while (fd >= 0 && write(fd, page.data(), page.size()) > 0) {
        }
        if (fd >= 0) close(fd);
    }
};

const char* const kOverwrittenTargets[] = {"PlainFile", "HardLink", "WritableFileInLockedFolder"};

class SaveOutOfRoom : public ::testing::TestWithParam<std::tuple<const char*, Writer, Room>> {};

// Whatever the kind of file, a save that runs out of room leaves the old content whole, under
// every name it has; with room again the next save puts the new content whole.
TEST_P(SaveOutOfRoom, LeavesTheOldContentWhole) {
    const Case& c = CaseNamed(std::get<0>(GetParam()));
    const Writer& w = std::get<1>(GetParam());
    const Room room = std::get<2>(GetParam());
    const std::string& expected = Expected(w);
    ASSERT_GT(expected.size(), 8192u) << "the content spans several pages, so a full disk stops it midway";

    std::unique_ptr<SmallFileSystem> fs;
    if (room == Room::kFullFileSystem) {
        fs = std::make_unique<SmallFileSystem>();
        if (!fs->unusable.empty()) GTEST_SKIP() << "a small file system needs root: " << fs->unusable;
    }
    test::User user;
    ASSERT_TRUE(SaverOf(c.saver, user));
    Scene s(user.uid, user.gid, fs ? fs->path : "/tmp");
    ASSERT_EQ(s.unusable, "");
    const std::string name = c.build(s);
    if (fs) fs->Fill();

    auto save = [&](bool limited) {
        std::string out;
        const bool ran = test::runAs(user, [&] {
            if (limited && room == Room::kFileSizeLimit) {
                signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
                const rlimit limit{expected.size() / 2, expected.size() / 2};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::string error;
            return w.save(s.At(name), &error) ? std::string("saved") : error;
        }, out);
        EXPECT_TRUE(ran) << out;
        return out;
    };
    EXPECT_EQ(save(true), room == Room::kFileSizeLimit ? "File too large" : "No space left on device");
    EXPECT_EQ(Slurp(s.At(name)), kOld);
    if (!c.twin.empty()) {
        EXPECT_EQ(Slurp(s.At(c.twin)), kOld);
    }
    EXPECT_EQ(Temporaries(s.dir), 0);

    if (fs) unlink(fs->Filler().c_str());
    EXPECT_EQ(save(false), "saved");
    EXPECT_EQ(Comparable(Slurp(s.At(name))), expected);
    if (!c.twin.empty()) {
        EXPECT_EQ(Comparable(Slurp(s.At(c.twin))), expected);
    }
    EXPECT_EQ(Temporaries(s.dir), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveOutOfRoom,
                         ::testing::Combine(::testing::ValuesIn(kOverwrittenTargets),
                                            ::testing::ValuesIn(kWriters + 1, std::end(kWriters)),  // the exports
                                            ::testing::Values(Room::kFileSizeLimit, Room::kFullFileSystem)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, Writer, Room>>& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name +
                                    (std::get<2>(info.param) == Room::kFileSizeLimit ? "_SizeLimit" : "_FullDisk");
                         });

// A child that saves `path` as `user` and stops where `stop` is called, after telling the parent so.
// The parent then signals it: what is on disk is what a save interrupted there leaves.
class StoppedSave {
public:
    StoppedSave(test::User user, const std::function<void()>& setUp, const std::function<void()>& save) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            tellParent_ = fds[1];
            std::string why;
            if (!test::becomeUser(user, why)) _exit(2);
            setUp();
            save();
            _exit(0);
        }
        close(fds[1]);
        char c = 0;
        stopped_ = pid_ > 0 && read(fds[0], &c, 1) == 1;
        close(fds[0]);
    }
    // Called in the child where the save is to stop.
    static void Stop() {
        if (write(tellParent_, "s", 1) != 1) _exit(3);
        for (;;) pause();
    }
    bool Stopped() const { return stopped_; }
    // Sends `sig` and returns the child's status once it has ended.
    int End(int sig) {
        int status = 0;
        if (pid_ > 0) {
            kill(pid_, sig);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return status;
    }
    ~StoppedSave() { End(SIGKILL); }
    StoppedSave(const StoppedSave&) = delete;
    StoppedSave& operator=(const StoppedSave&) = delete;

private:
    pid_t pid_ = -1;
    bool stopped_ = false;
    static int tellParent_;
};
int StoppedSave::tellParent_ = -1;

class SaveKilled : public ::testing::TestWithParam<const char*> {};

// Killed while the content is made (a picture being drawn, say): the old content stays whole under
// every name, and no temporary file is left.
TEST_P(SaveKilled, WhileTheContentIsMadeLeavesTheOldFile) {
    const Case& c = CaseNamed(GetParam());
    test::User user;
    ASSERT_TRUE(SaverOf(c.saver, user));
    Scene s(user.uid, user.gid);
    ASSERT_EQ(s.unusable, "");
    const std::string name = c.build(s);
    StoppedSave child(user, [] {}, [&] {
        WriteFileAtomically(s.At(name), [](FILE* f) {
            const std::string half(256 * 1024, 'n');
            std::fwrite(half.data(), 1, half.size(), f);
            std::fflush(f);
            StoppedSave::Stop();
            return true;
        }, nullptr);
    });
    ASSERT_TRUE(child.Stopped());
    const int status = child.End(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(Slurp(s.At(name)), kOld);
    if (!c.twin.empty()) {
        EXPECT_EQ(Slurp(s.At(c.twin)), kOld);
    }
    EXPECT_EQ(Temporaries(s.dir), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveKilled, ::testing::ValuesIn(kOverwrittenTargets));

int SyncAndStop(int) {
    StoppedSave::Stop();
    return 0;
}

// A program that removes temporary files on signals: interrupted while the temporary file is
// synced (complete, not yet renamed), it ends by the signal as before, and leaves no temporary.
TEST(SaveInterrupted, BySignalLeavesNoTemporaryFile) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (const char* target : {"PlainFile", "NewFile"}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", " + target);
            const Case& c = CaseNamed(target);
            Scene s(geteuid(), getegid());
            const std::string name = c.build(s);
            StoppedSave child({geteuid(), getegid()},
                              [] {
                                  for (int each : {SIGINT, SIGTERM, SIGHUP}) signal(each, SIG_DFL);  // as a program starts
                                  RemoveTemporaryFilesOnSignals();
                                  syncForSaving = SyncAndStop;
                              },
                              [&] { SaveNew(s.At(name), nullptr); });
            ASSERT_TRUE(child.Stopped());
            EXPECT_EQ(Temporaries(s.dir), 1) << "stopped while the temporary file is there";
            const int status = child.End(sig);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            EXPECT_EQ(Temporaries(s.dir), 0);
            struct stat st;
            if (c.inode == Inode::kCreated) {
                EXPECT_NE(lstat(s.At(name).c_str(), &st), 0);
            } else {
                EXPECT_EQ(Slurp(s.At(name)), kOld);
            }
        }
    }
}

// A writer that throws (memory running out while a picture is drawn, say) passes the exception on
// and leaves the old file whole under every name, and no temporary file.
TEST(SaveFailure, AWriterThatThrowsLeavesTheOldFileAndNoTemporary) {
    for (const char* target : {"PlainFile", "HardLink", "NewFile"}) {
        SCOPED_TRACE(target);
        const Case& c = CaseNamed(target);
        Scene s(geteuid(), getegid());
        const std::string name = c.build(s);
        EXPECT_THROW(WriteFileAtomically(s.At(name), [](FILE* f) -> bool {
            std::fputs("half", f);
            std::fflush(f);
            throw std::runtime_error("out of memory while drawing");
        }, nullptr), std::runtime_error);
        struct stat st;
        if (c.inode == Inode::kCreated) {
            EXPECT_NE(lstat(s.At(name).c_str(), &st), 0);
        } else {
            EXPECT_EQ(Slurp(s.At(name)), kOld);
        }
        if (!c.twin.empty()) {
            EXPECT_EQ(Slurp(s.At(c.twin)), kOld);
        }
        EXPECT_EQ(Temporaries(s.dir), 0);
    }
}

// An access ACL as the kernel stores it: user::rw- user:nobody:r-- group::r-- mask::r-- other::---.
std::string AclGivingNobodyRead() {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t version = 2, none = 0xFFFFFFFFu;
    const Entry entries[] = {{0x01, 6, none}, {0x02, 4, kNobody}, {0x04, 4, none}, {0x10, 4, none}, {0x20, 0, none}};
    std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
    for (const Entry& e : entries) {
        acl.append(reinterpret_cast<const char*>(&e.tag), 2);
        acl.append(reinterpret_cast<const char*>(&e.perm), 2);
        acl.append(reinterpret_cast<const char*>(&e.id), 4);
    }
    return acl;
}

std::string Attribute(const std::string& path, const char* name) {
    char buf[1024];
    ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
    return n < 0 ? std::string("(none: ") + std::strerror(errno) + ")" : std::string(buf, static_cast<size_t>(n));
}

// The file renamed into place carries the old one's extended attributes: a user's own, and the ACL.
TEST(SaveAttributes, TheRenamedFileKeepsExtendedAttributesAndTheAcl) {
    Scene s(geteuid(), getegid());
    s.File("marked.svg", 0640);
    const std::string f = s.At("marked.svg");
    const std::string acl = AclGivingNobodyRead();
    if (setxattr(f.c_str(), "user.kelvara.note", "kept", 4, 0) != 0 ||
        setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the test folder's file system holds no attributes: " << std::strerror(errno);
    struct stat before, after;
    ASSERT_EQ(stat(f.c_str(), &before), 0);
    std::string error;
    ASSERT_TRUE(SaveNew(f, &error)) << error;
    ASSERT_EQ(stat(f.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "renamed into place";
    EXPECT_EQ(Slurp(f), kNew);
    EXPECT_EQ(Attribute(f, "user.kelvara.note"), "kept");
    EXPECT_EQ(Attribute(f, "system.posix_acl_access"), acl);
    EXPECT_EQ(after.st_mode, static_cast<mode_t>(S_IFREG | 0640));
}

// What was synced, and what the saved name showed at that moment.
struct Synced {
    ino_t ino;
    bool folder;
    ino_t nameIno;         // the inode the saved name stood for then (0: none)
    std::string nameText;  // and what it held
};
std::vector<Synced> gSynced;
std::string gSyncedName;

int RecordSync(int fd) {
    struct stat st {}, name {};
    fstat(fd, &st);
    stat(gSyncedName.c_str(), &name);
    gSynced.push_back({st.st_ino, S_ISDIR(st.st_mode), name.st_ino, Slurp(gSyncedName)});
    return fsync(fd);
}

// A save lasts on disk: a renamed file is synced before the rename and its folder after it; a file
// written in place is synced once its new content is complete.
TEST(SaveSync, TheFileAndTheFolderAreSynced) {
    for (const char* target : {"PlainFile", "NewFile", "HardLink"}) {
        SCOPED_TRACE(target);
        const Case& c = CaseNamed(target);
        Scene s(geteuid(), getegid());
        gSyncedName = s.At(c.build(s));
        gSynced.clear();
        syncForSaving = RecordSync;
        std::string error;
        const bool ok = SaveNew(gSyncedName, &error);
        syncForSaving = fsync;
        ASSERT_TRUE(ok) << error;
        struct stat file, folder;
        ASSERT_EQ(stat(gSyncedName.c_str(), &file), 0);
        ASSERT_EQ(stat(s.dir.c_str(), &folder), 0);
        auto synced = [&](ino_t ino, bool isFolder) -> const Synced* {
            for (const Synced& r : gSynced)
                if (r.ino == ino && r.folder == isFolder) return &r;
            return nullptr;
        };
        const Synced* f = synced(file.st_ino, false);
        ASSERT_NE(f, nullptr) << "the file was not synced";
        if (c.inode == Inode::kSame) {
            EXPECT_EQ(f->nameText, kNew) << "synced once the content is complete";
        } else {
            EXPECT_NE(f->nameIno, file.st_ino) << "synced before the rename";
            const Synced* d = synced(folder.st_ino, true);
            ASSERT_NE(d, nullptr) << "the folder was not synced";
            EXPECT_EQ(d->nameIno, file.st_ino) << "the folder synced after the rename";
        }
    }
}

}  // namespace
