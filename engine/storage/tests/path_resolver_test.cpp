/*
 * Runs PathResolver against real files, folders and symbolic links, and checks the results mostly
 * with plain filesystem calls, so a fault in the resolver cannot hide itself. The fixture builds a
 * root with neighbours that must stay out of reach, then registers it as "world". The tests cover
 * which paths are refused or resolved, replacing writes and their temporary files, whole and
 * limited reads, folder operations, and read-only or additional roots. Refusals are checked twice
 * where it matters: the call fails, and the disk is unchanged afterwards.
 */
#include "engine/storage/path_resolver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <functional>

#include "engine/storage/tests/temp_dir.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

// Layout: <tmp>/world is the root; <tmp>/outside and <tmp>/world2 lie beside it.
class PathResolverTest : public ::testing::Test {
  protected:
    // Folders come before the files and links that live in them, and add_root comes last because
    // it takes only an existing directory. missing.txt is never created, which is what makes
    // dangling_out dangle; a write that followed that link would create it.
    void SetUp() override {
        root = tmp / "world";
        fs::create_directories(root / "sub");
        fs::create_directories(tmp / "outside");
        fs::create_directories(tmp / "world2");
        write_text(tmp / "outside" / "secret.txt", "secret");
        write_text(root / "sub" / "in.txt", "inside");
        fs::create_directory_symlink(tmp / "outside", root / "link_out");
        fs::create_symlink(tmp / "outside" / "secret.txt", root / "file_out");
        fs::create_symlink(tmp / "outside" / "missing.txt", root / "dangling_out");
        // Shares the root's name as a string prefix, which must not count as inside.
        fs::create_directory_symlink(tmp / "world2", root / "link_sibling");
        // This link points back into the root, so paths through it must keep working: being a link
        // is no reason for refusal, only where it leads.
        fs::create_directory_symlink(root / "sub", root / "link_in");
        // A relative link target counts from the folder holding the link. From world/sub, "../.."
        // is <tmp>, so sub/up/outside/secret.txt really names the secret file although the path
        // has no ".." in it.
        fs::create_directory_symlink("../..", root / "sub" / "up");
        ASSERT_TRUE(files.add_root("world", root));
    }

    // The test framework builds a new fixture object for each test, so each one starts with its
    // own folder. Members are destroyed in reverse order, which removes the folder last.
    TempDir tmp;
    fs::path root;
    PathResolver files;
};

// Feeds each bad path to the resolver and to the operations built on it, since an operation that
// skipped the check would be a way out of the root.
TEST_F(PathResolverTest, RefusesPathsThatLeaveTheRootOrAreMalformed) {
    struct Case {
        // A std::string rather than a char pointer, because the NUL row needs its length:
        // "sub/in.txt" is 10 characters, the NUL 1 and ".png" 4, so 15. A char pointer would end
        // at the NUL and name the valid sub/in.txt.
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {"", "empty path"},
        {"/etc/passwd", "absolute"},
        {"..", "parent"},
        {"../outside/secret.txt", "parent then outside"},
        {"sub/../sub/in.txt", "parent even when it stays inside"},
        {"sub/..", "trailing parent"},
        {"sub//in.txt", "empty name inside"},
        {"sub/", "empty last name"},
        {std::string("sub/in.txt\0.png", 15), "embedded NUL"},
        {"link_out/secret.txt", "folder link to outside"},
        {"link_out", "the outward folder link itself"},
        {"file_out", "file link to outside"},
        {"dangling_out", "dangling link to outside"},
        {"link_out/new.txt", "new file through an outward link"},
        {"link_sibling/x", "sibling folder sharing the name prefix"},
        {"sub/up/outside/secret.txt", "relative link climbing out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string error;
        EXPECT_FALSE(files.resolve("world", c.path, &error));
        EXPECT_FALSE(error.empty());
        // Emptied so that the next check cannot pass on the message resolve left behind.
        error.clear();
        EXPECT_FALSE(files.read_file("world", c.path, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(files.write_file("world", c.path, "x"));
        EXPECT_FALSE(files.create_directories("world", c.path));
        EXPECT_FALSE(files.remove("world", c.path));
        EXPECT_FALSE(files.list_dir("world", c.path));
        EXPECT_FALSE(files.exists("world", c.path));
    }
    // Nothing outside was read into, written or removed.
    EXPECT_EQ(read_text(tmp / "outside" / "secret.txt"), "secret");
    // Would exist if the write to link_out/new.txt had gone through the folder link; missing.txt,
    // below, would come from the write to dangling_out.
    EXPECT_FALSE(fs::exists(tmp / "outside" / "new.txt"));
    EXPECT_FALSE(fs::exists(tmp / "outside" / "missing.txt"));
    EXPECT_TRUE(fs::is_empty(tmp / "world2"));
    // symlink_status looks at the link itself instead of its target, so this proves that
    // remove("link_out") did not delete the link.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "link_out")));
}

TEST_F(PathResolverTest, ResolvesPathsThatStayInside) {
    struct Case {
        const char* path;
        const char* expected;  // relative to the root; empty for the root itself
    };
    const Case cases[] = {
        {"sub/in.txt", "sub/in.txt"},
        {"./sub/./in.txt", "sub/in.txt"},
        {".", ""},
        {"new.txt", "new.txt"},
        {"not/yet/there.txt", "not/yet/there.txt"},
        {"link_in/in.txt", "link_in/in.txt"},
        {"name with blanks", "name with blanks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        auto resolved = files.resolve("world", c.path, &error);
        ASSERT_TRUE(resolved) << error;
        // The resolver answers with paths below the canonical root, and the system's temporary
        // folder may itself be reached through a link, so the expected path has to be canonical
        // too.
        fs::path want = fs::canonical(root);
        // Appending an empty path would add a trailing separator, and "/x/" does not compare equal
        // to "/x", so the row for "." leaves the root as it is.
        if (*c.expected) want /= c.expected;
        EXPECT_EQ(*resolved, want);
    }
    EXPECT_EQ(files.read_file("world", "link_in/in.txt"), "inside");
}

TEST_F(PathResolverTest, UnknownRootAndMissingFolderAreRefused) {
    std::string error;
    EXPECT_FALSE(files.resolve("default", "init.txt", &error));
    // The message has to name the root that was asked for.
    EXPECT_NE(error.find("default"), std::string::npos);

    PathResolver other;
    EXPECT_FALSE(other.add_root("pkg", tmp / "no_such_folder", &error));
    // An existing path is not enough: in.txt is a file, so it cannot be a root. A failed add_root
    // leaves the name unregistered.
    EXPECT_FALSE(other.add_root("pkg", root / "sub" / "in.txt", &error));
    EXPECT_FALSE(other.has_root("pkg"));
}

TEST_F(PathResolverTest, WriteIsAtomicReplaceAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(files.write_file("world", "sub/data.txt", "first"));
    // The length is given because the data holds a NUL: 6 + 1 + 5 = 12 bytes. Content must be
    // written by length, not up to the first NUL.
    ASSERT_TRUE(files.write_file("world", "sub/data.txt", std::string("second\0bytes", 12)));
    EXPECT_EQ(files.read_file("world", "sub/data.txt"), std::string("second\0bytes", 12));
    auto entries = files.list_dir("world", "sub");
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const auto& e : *entries) names.push_back(e.name);
    // The exact list leaves no room for a temporary file. It also shows that an outward link such
    // as "up" is still listed by name, although resolving it is refused.
    EXPECT_EQ(names, (std::vector<std::string>{"data.txt", "in.txt", "up"}));

    std::string error;
    EXPECT_FALSE(files.write_file("world", "missing_folder/data.txt", "x", &error));
    EXPECT_FALSE(error.empty());
    // write_file does not make missing folders; callers need create_directories first.
    EXPECT_FALSE(fs::exists(root / "missing_folder"));
    // A folder in the way stays a folder.
    EXPECT_FALSE(files.write_file("world", "sub", "x", &error));
    EXPECT_TRUE(fs::is_directory(root / "sub"));
}

// A writer killed before its rename leaves ".NAME.tmp.PID.N" behind. The next write of that
// file, and the opening of the world, clear what a process that is gone (or, at the opening,
// this one) left; a live writer's file and look-alike names stay.
TEST_F(PathResolverTest, LeftoversOfKilledWritersAreRemoved) {
    // Above the largest process id the system hands out: certainly gone.
    const std::string gone = "4999999", live = std::to_string(::getppid()),
                      self = std::to_string(::getpid());
    // by_write tells whether the next write of data.txt removes the file, by_opening whether
    // remove_stray_temp_files does.
    struct Row {
        std::string name;
        bool by_write, by_opening;
    };
    // A write clears only leftovers of its own target, so .other.txt waits for the opening, and so
    // does the file carrying this process's id. The last five rows are not valid leftover names:
    // no number after the process id, "12x" is no number, twenty nines overflow 64 bits, the
    // leading dot is missing, and the NAME part is empty.
    const std::vector<Row> rows = {
        {".data.txt.tmp." + gone + ".3", true, true},
        {".data.txt.tmp." + gone + ".0", true, true},
        {".data.txt.tmp." + live + ".7", false, false},
        {".data.txt.tmp." + self + ".9", false, true},
        {".other.txt.tmp." + gone + ".1", false, true},
        {".data.txt.tmp." + gone, false, false},
        {".data.txt.tmp.12x.1", false, false},
        {".data.txt.tmp.99999999999999999999.1", false, false},
        {"data.txt.tmp." + gone + ".1", false, false},
        {".tmp." + gone + ".1", false, false},
    };
    for (const Row& r : rows) write_text(root / "sub" / r.name, "part");
    ASSERT_TRUE(files.write_file("world", "sub/data.txt", "whole"));
    for (const Row& r : rows)
        EXPECT_EQ(fs::exists(root / "sub" / r.name), !r.by_write) << r.name;

    // Puts back the files that the write removed, so the second pass is judged on the full set.
    for (const Row& r : rows) write_text(root / "sub" / r.name, "part");
    const std::vector<fs::path> removed = remove_stray_temp_files(root);
    for (const Row& r : rows) {
        EXPECT_EQ(fs::exists(root / "sub" / r.name), !r.by_opening) << r.name;
        // Each removed file must be reported exactly once, with a path that starts with the folder
        // as it was passed in; a file that stays must not be reported.
        EXPECT_EQ(std::count(removed.begin(), removed.end(), root / "sub" / r.name),
                  r.by_opening ? 1 : 0)
            << r.name;
    }
    // The finished file beside the leftovers is untouched.
    EXPECT_EQ(read_text(root / "sub" / "data.txt"), "whole");
    // Links are not followed out of the world.
    EXPECT_TRUE(fs::exists(tmp / "outside" / "secret.txt"));
}

TEST_F(PathResolverTest, ReadRefusesMissingFoldersAndOversizedFiles) {
    std::string error;
    EXPECT_FALSE(files.read_file("world", "nothing.txt", &error));
    EXPECT_NE(error.find("no such file"), std::string::npos);
    EXPECT_FALSE(files.read_file("world", "sub", &error));
    write_text(root / "big.txt", std::string(1000, 'b'));
    // The limit is inclusive: 1000 bytes are refused at 999 and returned at 1000.
    EXPECT_FALSE(files.read_file("world", "big.txt", &error, 999));
    EXPECT_EQ(files.read_file("world", "big.txt", &error, 1000), std::string(1000, 'b'));
    // A pipe is refused at once instead of waiting for a writer.
    ASSERT_EQ(::mkfifo((root / "pipe.qdf").c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does, so a plain open would hang the test.
    EXPECT_FALSE(files.read_file("world", "pipe.qdf", &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos);
}

// Read whole, whatever the size: empty, one byte, sizes around and well past the reads the
// system may split a file into, every byte value kept.
TEST_F(PathResolverTest, ReadsFilesWhole) {
    // The shift binds tighter than the "or", so the last size is 1048576 + 3 = 1048579, a length
    // that is not a multiple of any usual block size.
    for (size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{65536}, size_t{65537},
                        size_t{1} << 20 | 3}) {
        std::string bytes(size, '\0');
        // 131 is odd, so 256 bytes in a row take every value from 0 to 255 once, NUL and line
        // feeds included.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + size) % 256);
        write_text(root / "whole.bin", bytes);
        EXPECT_EQ(files.read_file("world", "whole.bin"), bytes) << size;
        std::string error;
        // For an empty file size - 1 would wrap round to the largest size_t and limit nothing.
        if (size > 0) {
            EXPECT_FALSE(files.read_file("world", "whole.bin", &error, size - 1)) << size;
            EXPECT_NE(error.find("larger than"), std::string::npos) << size;
        }
    }
    // A file that holds more than its size tells (a kernel file, whose size reads as 0) is
    // read to its end.
    ASSERT_TRUE(files.add_root("proc", "/proc/self"));
    const std::string cmdline = read_text("/proc/self/cmdline");
    ASSERT_FALSE(cmdline.empty());
    EXPECT_EQ(files.read_file("proc", "cmdline"), cmdline);
    // The limit has to count the bytes really read; a check against the reported size of 0 would
    // let this through.
    EXPECT_FALSE(files.read_file("proc", "cmdline", nullptr, cmdline.size() - 1));
}

// A buffer read into again and again holds exactly the last file: a longer earlier one leaves
// no tail, a shorter one no zeros.
TEST_F(PathResolverTest, ReadsIntoAKeptBufferWhole) {
    std::string buffer;
    // Long and short files alternate, so the buffer has to shrink and grow: 1048579 bytes, then
    // none, then 65537.
    for (size_t size : {size_t{1} << 20 | 3, size_t{0}, size_t{65537}, size_t{4095},
                        size_t{65536}, size_t{1}, size_t{1} << 20 | 3}) {
        std::string bytes(size, '\0');
        // The size shifts the pattern, so bytes left from the previous file show up: the first
        // byte is 26 for size 65537, 79 for 4095 and 25 for 65536.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + size) % 251);
        write_text(root / "kept.bin", bytes);
        ASSERT_TRUE(files.read_file("world", "kept.bin", buffer)) << size;
        EXPECT_EQ(buffer, bytes) << size;
    }
    // A kernel file (its size read as 0) into a buffer holding more than it.
    buffer.assign(size_t{1} << 16, 'x');
    ASSERT_TRUE(files.add_root("proc", "/proc/self"));
    ASSERT_TRUE(files.read_file("proc", "cmdline", buffer));
    EXPECT_EQ(buffer, read_text("/proc/self/cmdline"));
    std::string error;
    EXPECT_FALSE(files.read_file("world", "missing.bin", buffer, &error));
    EXPECT_NE(error.find("no such file"), std::string::npos);
    // kept.bin still holds the 1048579 bytes of the last round, far over this limit.
    EXPECT_FALSE(files.read_file("world", "kept.bin", buffer, &error, 1000));
    EXPECT_NE(error.find("larger than"), std::string::npos);
    EXPECT_FALSE(files.read_file("world", "../outside/secret.txt", buffer));
}

TEST_F(PathResolverTest, ListsCreatesRenamesAndRemoves) {
    ASSERT_TRUE(files.create_directories("world", "schems/deep"));
    ASSERT_TRUE(files.create_directories("world", "schems"));  // existing is fine
    ASSERT_TRUE(files.write_file("world", "schems/b.qdf", "b"));
    ASSERT_TRUE(files.write_file("world", "schems/a.qdf", "a"));
    auto entries = files.list_dir("world", "schems");
    ASSERT_TRUE(entries);
    // Files and folders are sorted together by name, so "deep" is last because of its letter and
    // not because it is a folder.
    EXPECT_EQ(*entries,
              (std::vector<DirEntry>{{"a.qdf", false, 1}, {"b.qdf", false, 1}, {"deep", true, 0}}));
    // A file can be neither listed as a folder nor accepted as an existing one by
    // create_directories.
    EXPECT_FALSE(files.list_dir("world", "schems/a.qdf"));
    EXPECT_FALSE(files.create_directories("world", "schems/a.qdf"));

    ASSERT_TRUE(files.rename("world", "schems/a.qdf", "schems/a.qdf.backup"));
    EXPECT_FALSE(files.exists("world", "schems/a.qdf"));
    EXPECT_EQ(files.read_file("world", "schems/a.qdf.backup"), "a");
    // Rename replaces an existing file.
    ASSERT_TRUE(files.rename("world", "schems/b.qdf", "schems/a.qdf.backup"));
    EXPECT_EQ(files.read_file("world", "schems/a.qdf.backup"), "b");
    // Neither end may leave the root, and a refused rename moves nothing.
    EXPECT_FALSE(files.rename("world", "schems/a.qdf.backup", "link_out/stolen.qdf"));
    EXPECT_FALSE(files.rename("world", "link_out/secret.txt", "stolen.txt"));
    EXPECT_FALSE(files.rename("world", "missing.txt", "other.txt"));
    EXPECT_TRUE(files.exists("world", "schems/a.qdf.backup"));
    EXPECT_FALSE(fs::exists(tmp / "outside" / "stolen.qdf"));

    ASSERT_TRUE(files.remove("world", "schems/a.qdf.backup"));
    EXPECT_FALSE(files.exists("world", "schems/a.qdf.backup"));
    std::string error;
    EXPECT_FALSE(files.remove("world", "schems/a.qdf.backup", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(files.remove("world", "schems"));  // not empty
    EXPECT_TRUE(files.remove("world", "schems/deep"));
    // "." resolves to the root itself, so remove and rename have to refuse it on their own;
    // resolve does not do it for them.
    EXPECT_FALSE(files.remove("world", "."));
    EXPECT_FALSE(files.rename("world", ".", "moved"));
    EXPECT_TRUE(fs::is_directory(root));
}

TEST_F(PathResolverTest, ReadOnlyRootRefusesEveryChangeAndKeepsItsFiles) {
    fs::create_directories(tmp / "mods" / "HUD" / "guide");
    write_text(tmp / "mods" / "HUD" / "guide" / "list.txt", "guide list");
    // The bool selects the overload with the read-only flag.
    ASSERT_TRUE(files.add_root("mods", tmp / "mods", true));
    EXPECT_TRUE(files.is_read_only("mods"));
    EXPECT_FALSE(files.is_read_only("world"));
    // Nested package folders are reached for reading.
    EXPECT_EQ(files.read_file("mods", "HUD/guide/list.txt"), "guide list");
    auto listed = files.list_dir("mods", "HUD/guide");
    ASSERT_TRUE(listed);
    // The size is the length of "guide list", 10 bytes.
    EXPECT_EQ(*listed, (std::vector<DirEntry>{{"list.txt", false, 10}}));

    using Change = std::function<bool(std::string*)>;
    const std::vector<std::pair<const char*, Change>> changes = {
        {"write over",
         [&](std::string* e) { return files.write_file("mods", "HUD/guide/list.txt", "x", e); }},
        {"write new", [&](std::string* e) { return files.write_file("mods", "new.txt", "x", e); }},
        {"make folder",
         [&](std::string* e) { return files.create_directories("mods", "made", e); }},
        {"rename",
         [&](std::string* e) {
             return files.rename("mods", "HUD/guide/list.txt", "moved.txt", e);
         }},
        {"remove", [&](std::string* e) { return files.remove("mods", "HUD/guide/list.txt", e); }},
        {"remove folder", [&](std::string* e) { return files.remove("mods", "HUD/guide", e); }},
        // Refused as read-only before the path is looked at.
        {"write outside",
         [&](std::string* e) { return files.write_file("mods", "../x.txt", "x", e); }},
    };
    for (const auto& [what, change] : changes) {
        std::string error;
        EXPECT_FALSE(change(&error)) << what;
        // The whole message is compared. For "../x.txt" this proves the order of checks, as a path
        // check made first would give another error.
        EXPECT_EQ(error, "root mods is read-only") << what;
    }
    EXPECT_EQ(read_text(tmp / "mods" / "HUD" / "guide" / "list.txt"), "guide list");
    EXPECT_FALSE(fs::exists(tmp / "mods" / "new.txt"));
    EXPECT_FALSE(fs::exists(tmp / "mods" / "made"));
    EXPECT_FALSE(fs::exists(tmp / "mods" / "moved.txt"));
    EXPECT_FALSE(fs::exists(tmp / "x.txt"));
    // The same folder added again as writable is writable.
    ASSERT_TRUE(files.add_root("mods", tmp / "mods"));
    // Registering a name again replaces its read-only flag along with its folder, so the last
    // add_root decides.
    EXPECT_TRUE(files.write_file("mods", "new.txt", "x"));
}

TEST_F(PathResolverTest, RootsAreIndependent) {
    fs::create_directories(tmp / "pkg");
    write_text(tmp / "pkg" / "list.txt", "pkg");
    ASSERT_TRUE(files.add_root("default", tmp / "pkg"));
    EXPECT_EQ(files.read_file("default", "list.txt"), "pkg");
    // list.txt exists only under "default"; a lookup must not fall through to another root.
    EXPECT_FALSE(files.exists("world", "list.txt"));
    // A package cannot reach the world folder from its own root.
    EXPECT_FALSE(files.read_file("default", "../world/sub/in.txt"));
}

}  // namespace
}  // namespace tessera
