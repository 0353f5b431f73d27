// The save on a disk that is full or read-only, for real: a small tmpfs mounted in a mount
// namespace of the test's own (skipped, with the reason, where the machine does not allow it). The
// prefs command and a script's pref commands fail with the reason, claim nothing they did not
// store, change nothing, and a failed set leaves no save where there was none; reading works.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// A small file system of the test's own, gone with the test's process.
class SmallDisk {
public:
    // Empty `why` when mounted; otherwise why the machine does not allow it.
    explicit SmallDisk(std::string& why) {
        std::string tmpl = (fs::temp_directory_path() / "tq-disk-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            why = std::string("no temporary folder: ") + std::strerror(errno);
            return;
        }
        base_ = tmpl;
        mount_ = base_ / "disk";
        fs::create_directories(mount_);
        // A private mount namespace: nothing mounted here is seen outside this process and its children.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = std::string("cannot make a mount namespace (") + std::strerror(errno) + ")";
            return;
        }
        if (mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=512k") != 0) {
            why = std::string("cannot mount a tmpfs (") + std::strerror(errno) + ")";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) umount2(mount_.c_str(), MNT_DETACH);
        std::error_code ec;
        if (!base_.empty()) fs::remove_all(base_, ec);
    }
    const fs::path& root() const { return mount_; }
    const fs::path& scratch() const { return base_; }  // off the small disk

    // Fills what is left of the disk.
    void Fill() {
        std::FILE* f = std::fopen((mount_ / "filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    void Free() { fs::remove(mount_ / "filler"); }
    // Frees this much of a full disk.
    void Leave(std::uintmax_t bytes) {
        const fs::path filler = mount_ / "filler";
        fs::resize_file(filler, fs::file_size(filler) > bytes ? fs::file_size(filler) - bytes : 0);
    }
    void MakeReadOnly() {
        ASSERT_EQ(mount(nullptr, mount_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    }
    void MakeWritable() { ASSERT_EQ(mount(nullptr, mount_.c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno); }

    // The torquelle binary on a data directory; its output kept off the small disk.
    Outcome Run(const fs::path& dataDir, const std::string& args) const {
        const std::string out = (base_ / "out.txt").string(), err = (base_ / "err.txt").string();
        const std::string command = "cd '" + std::string(TQ_SOURCE_DIR) + "' && '" + TQ_TORQUELLE_BIN + "' --data-dir '" +
                                    dataDir.string() + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadBytes(out), ReadBytes(err)};
    }

private:
    fs::path base_, mount_;
    bool mounted_ = false;
};

std::string Listing(const fs::path& dir) {
    std::string out;
    for (const auto& e : fs::directory_iterator(dir)) out += " " + e.path().filename().string();
    return out.empty() ? " (empty)" : out;
}

void ExpectFailedWithReason(const Outcome& o, const std::string& reason, const std::string& what) {
    EXPECT_NE(o.status, 0) << what << "\n" << o.out << o.err;
    EXPECT_NE(o.err.find(reason), std::string::npos) << what << ": the reason is not given\n" << o.err;
    EXPECT_EQ(o.out.find("deleted"), std::string::npos) << what << ": it claims a deletion\n" << o.out;
}

TEST(FullDisk, PrefsAndScriptsFailWithTheReasonAndChangeNothing) {
    std::string why;
    SmallDisk disk(why);
    if (!why.empty()) GTEST_SKIP() << "a full disk cannot be made on this machine: " << why;
    const fs::path data = disk.root() / "data";
    ASSERT_EQ(disk.Run(data, "prefs set Coins int 100").status, 0);
    ASSERT_EQ(disk.Run(data, "prefs set Name string ann").status, 0);
    const std::string before = disk.Run(data, "prefs list").out;
    disk.Fill();

    const Outcome set = disk.Run(data, "prefs set Coins int 5");
    ExpectFailedWithReason(set, "no space left on device", "prefs set");
    EXPECT_EQ(set.out, "") << "prefs set printed the value it did not store";
    EXPECT_NE(set.err.find("\"Coins\""), std::string::npos) << set.err;
    ExpectFailedWithReason(disk.Run(data, "prefs set Note string '" + std::string(3000, 'n') + "'"), "no space left on device",
                           "prefs set of a long text");
    ExpectFailedWithReason(disk.Run(data, "prefs delete Name"), "no space left on device", "prefs delete");
    ExpectFailedWithReason(disk.Run(data, "prefs reset --yes"), "no space left on device", "prefs reset");

    const fs::path script = disk.scratch() / "full.tqs";
    std::ofstream(script) << "pref set Coins int 7\n";
    const Outcome run = disk.Run(data, "run '" + script.string() + "' --content content");
    EXPECT_NE(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("FAIL"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("no space left on device"), std::string::npos) << run.out;

    // A directory with no save gets none from a set that failed: on a disk with no room for the
    // save at all, and on one with room for an empty save but not for the value.
    const fs::path empty = disk.root() / "fresh";
    fs::create_directories(empty);
    ExpectFailedWithReason(disk.Run(empty, "prefs set Coins int 5"), "no space left on device", "prefs set into a new save");
    EXPECT_TRUE(fs::is_empty(empty)) << "left behind:" << Listing(empty);
    disk.Leave(32 * 1024);
    ExpectFailedWithReason(disk.Run(empty, "prefs set Note string '" + std::string(100000, 'n') + "'"), "no space left on device",
                           "prefs set of a value too long for the room left");
    EXPECT_TRUE(fs::is_empty(empty)) << "left behind:" << Listing(empty);

    disk.Free();
    EXPECT_EQ(disk.Run(data, "prefs list").out, before) << "the failed commands changed the save";
}

TEST(FullDisk, OnAReadOnlyFileSystemPrefsFailWithTheReason) {
    std::string why;
    SmallDisk disk(why);
    if (!why.empty()) GTEST_SKIP() << "a read-only file system cannot be made on this machine: " << why;
    const fs::path data = disk.root() / "data";
    ASSERT_EQ(disk.Run(data, "prefs set Coins int 100").status, 0);
    disk.MakeReadOnly();
    const Outcome set = disk.Run(data, "prefs set Coins int 5");
    ExpectFailedWithReason(set, "read-only file system", "prefs set");
    EXPECT_EQ(set.out, "");
    ExpectFailedWithReason(disk.Run(data, "prefs reset --yes"), "read-only file system", "prefs reset");
    // Reading takes no lock there: nothing can change the save.
    const Outcome get = disk.Run(data, "prefs get Coins");
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "100\n");
    EXPECT_EQ(disk.Run(data, "prefs list").out, "Coins int 100\n");
    disk.MakeWritable();
    EXPECT_EQ(disk.Run(data, "prefs get Coins").out, "100\n");
}

}  // namespace
