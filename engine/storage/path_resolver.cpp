/*
 * Turns a root name plus a relative path into a real path below that root's folder, and does the
 * file work on the result. `roots_` is the state the methods share: `add_root` fills it with
 * canonical folders, and the others look names up there. Operations that change the disk ask
 * `writable` first, then `resolve`, and touch the file system only once both agree. Writes go
 * through a temporary file renamed over the target, and `remove_stray_temp_files` clears those
 * that dead processes left behind. Failures come back as false or an empty optional, with the
 * reason in `error` when the caller passed one.
 */
#include "engine/storage/path_resolver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

namespace tessera {

namespace fs = std::filesystem;

namespace {

void set_error(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// A NUL is spelled out as \0, so that a refused path containing one stays readable in the error
// text.
std::string shown(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    out += "'";
    return out;
}

// Both paths canonical: true when `path` is `root` or lies below it.
bool is_within(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// Where `relative` under the folder `start` (a path free of links) really leads: every link on the
// way is followed, dangling ones too (their target is where a write would land), unlike
// weakly_canonical, which stops at the first missing name.
std::optional<fs::path> physical_path(const fs::path& start, const fs::path& relative) {
    constexpr int MAX_LINKS = 40;
    // A stack of names still to walk, the next one at the back. With start /w, path a/b and a link
    // a -> ../x, the names of the target go on top of b: ".." leads to /, then x to /x, then b to
    // /x/b.
    std::vector<fs::path> todo(relative.begin(), relative.end());
    std::reverse(todo.begin(), todo.end());
    fs::path result = start;
    int links = 0;
    while (!todo.empty()) {
        fs::path part = std::move(todo.back());
        todo.pop_back();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Plain parent_path is right here because `result` holds no links: each name was
            // checked before it was added.
            result = result.parent_path();
            continue;
        }
        // An absolute link target has "/" as its first part, so the walk starts again from the
        // top.
        if (part == "/") {
            result = "/";
            continue;
        }
        fs::path next = result / part;
        std::error_code ec;
        fs::file_status st = fs::symlink_status(next, ec);
        // A missing name is no failure, since a path about to be created must resolve too. Other
        // errors, such as a folder that may not be searched, leave the destination unknown and end
        // the walk.
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            return std::nullopt;
        if (!fs::is_symlink(st)) {
            result = std::move(next);
            continue;
        }
        if (++links > MAX_LINKS) return std::nullopt;
        fs::path target = fs::read_symlink(next, ec);
        if (ec) return std::nullopt;
        std::vector<fs::path> parts(target.begin(), target.end());
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    }
    return result;
}

std::string errno_text() {
    return std::strerror(errno);
}

// write() may take only part of the data or be interrupted by a signal, so this goes on from where
// it stopped. On false, errno still holds the cause for the caller to read.
bool write_all(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The writer's process id when `name` is a temporary file of write_file_atomically
// (".TARGET.tmp.PID.N"), with TARGET in `target` when given.
std::optional<pid_t> temp_file_writer(std::string_view name, std::string_view target = {}) {
    constexpr std::string_view MARK = ".tmp.";
    if (name.size() < 2 || name.front() != '.') return std::nullopt;
    const size_t last_dot = name.rfind('.');
    // With the only dot in front there is no mark to find, and last_dot - 1 below would wrap
    // around.
    if (last_dot == 0) return std::nullopt;
    const size_t mark = name.rfind(MARK, last_dot - 1);
    // mark < 2 would mean an empty target. The last test rejects ".a.tmp.5", where the mark's
    // closing dot is also the last dot: 2 + 5 > 6, and the length of the process id would wrap
    // around.
    if (mark == std::string_view::npos || mark < 2 || mark + MARK.size() > last_dot)
        return std::nullopt;
    if (!target.empty() && name.substr(1, mark - 1) != target) return std::nullopt;
    const std::string_view pid = name.substr(mark + MARK.size(), last_dot - mark - MARK.size());
    const std::string_view n = name.substr(last_dot + 1);
    const auto digits = [](std::string_view d) {
        // Eighteen digits fit a long long, so the stoll below cannot throw for overflow.
        return !d.empty() && d.size() <= 18 &&
               std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(pid) || !digits(n)) return std::nullopt;
    const long long value = std::stoll(std::string(pid));
    // Zero must not get through: kill() takes it as the caller's own process group, not as one
    // process.
    if (value <= 0 || value > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(value);
}

bool process_is_gone(pid_t pid) {
    // Signal 0 delivers nothing and only tests for existence. A process of another user fails with
    // EPERM, not ESRCH, and so counts as alive.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool write_file_atomically(const fs::path& path, std::string_view data, std::string* error) {
    // A writer killed between creating its temporary file and the rename leaves it behind; the
    // next write of the same file clears such leftovers (never those of a live writer).
    {
        std::error_code ec;
        // Clearing leftovers is a side job: an error here ends the scan or skips the file but does
        // not stop the write.
        const std::string target = path.filename().string();
        for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
             it.increment(ec)) {
            const auto writer = temp_file_writer(it->path().filename().string(), target);
            // Files with this process's own id are left alone, as another thread may be writing
            // one right now.
            if (writer && *writer != ::getpid() && process_is_gone(*writer)) {
                std::error_code remove_ec;
                fs::remove(it->path(), remove_ec);
            }
        }
    }
    static std::atomic<unsigned> counter{0};
    // The temporary file lies in the target's own folder because rename() replaces a file
    // atomically only within one file system. The counter keeps the names of concurrent writes in
    // this process apart.
    fs::path temp = path.parent_path() /
                    ("." + path.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                     std::to_string(counter.fetch_add(1)));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        set_error(error, "cannot write " + path.string() + ": " + errno_text());
        return false;
    }
    // The data must be on disk before the rename; otherwise a power cut could leave the new name
    // on a file with missing contents.
    bool ok = write_all(fd, data) && ::fsync(fd) == 0;
    std::string why = ok ? "" : errno_text();
    // close() comes first in the condition so that it runs after a failed write too. It can itself
    // report a late write error, but the earlier cause in `why` is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errno_text();
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = errno_text();
    }
    if (!ok) {
        ::unlink(temp.c_str());
        set_error(error, "cannot write " + path.string() + ": " + why);
        return false;
    }
    // The rename itself lives in the folder; without this a power cut may bring back the old name.
    int dir_fd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
}

}  // namespace

// Must run before this process writes below `dir`: files bearing its own id are taken for
// leftovers of an earlier process that had the same number. An error while walking ends the walk,
// and what was removed so far is returned.
std::vector<fs::path> remove_stray_temp_files(const fs::path& dir) {
    std::vector<fs::path> removed;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind_ec;
        if (!it->is_regular_file(kind_ec)) continue;
        const auto writer = temp_file_writer(it->path().filename().string());
        // This process has written nothing yet when it opens its world.
        if (!writer || !(*writer == ::getpid() || process_is_gone(*writer))) continue;
        std::error_code remove_ec;
        if (fs::remove(it->path(), remove_ec)) removed.push_back(it->path());
    }
    return removed;
}

bool PathResolver::add_root(std::string name, const fs::path& dir, std::string* error) {
    return add_root(std::move(name), dir, false, error);
}

bool PathResolver::add_root(std::string name, const fs::path& dir, bool read_only,
                            std::string* error) {
    std::error_code ec;
    // resolve() relies on the stored folder being free of links, both as the start of
    // physical_path and for comparing in is_within. canonical() also fails when the folder does
    // not exist, so it has to be created beforehand.
    fs::path canonical = fs::canonical(dir, ec);
    if (ec) {
        set_error(error, "file root " + shown(name) + " at " + dir.string() + ": " + ec.message());
        return false;
    }
    if (!fs::is_directory(canonical, ec)) {
        set_error(error, "file root " + shown(name) + " at " + dir.string() + " is not a folder");
        return false;
    }
    // Adding a name again replaces its folder and its read-only flag.
    roots_[std::move(name)] = Root{canonical, read_only};
    return true;
}

bool PathResolver::is_read_only(std::string_view name) const {
    auto it = roots_.find(name);
    return it != roots_.end() && it->second.read_only;
}

// An unknown root passes here, as is_read_only is false for it; the resolve() that follows in the
// callers refuses it.
bool PathResolver::writable(std::string_view root, std::string* error) const {
    if (!is_read_only(root)) return true;
    set_error(error, "root " + std::string(root) + " is read-only");
    return false;
}

bool PathResolver::has_root(std::string_view name) const {
    return roots_.find(name) != roots_.end();
}

std::optional<fs::path> PathResolver::root_dir(std::string_view name) const {
    auto it = roots_.find(name);
    if (it == roots_.end()) return std::nullopt;
    return it->second.dir;
}

std::optional<fs::path> PathResolver::resolve(std::string_view root, std::string_view relative,
                                              std::string* error) const {
    auto it = roots_.find(root);
    if (it == roots_.end()) {
        set_error(error, "unknown file root " + shown(root));
        return std::nullopt;
    }
    const fs::path& base = it->second.dir;
    auto refuse = [&](std::string_view why) {
        set_error(error, "refused path " + shown(relative) + " under " + shown(root) + ": " +
                             std::string(why));
        return std::nullopt;
    };
    if (relative.empty()) return refuse("empty path");
    if (relative.find('\0') != std::string_view::npos) return refuse("contains a NUL character");
    if (relative.front() == '/') return refuse("absolute path");

    fs::path rel;
    size_t start = 0;
    // The <= lets a trailing slash yield one last empty name: "a/" gives "a", then "", and is
    // refused just like "a//b".
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view part = relative.substr(start, end - start);
        if (part.empty()) return refuse("empty name");
        // Refused even where it would stay inside, as in "a/../b".
        if (part == "..") return refuse("contains \"..\"");
        if (part != ".") rel /= fs::path(std::string(part));
        start = end + 1;
    }

    std::optional<fs::path> real = physical_path(base, rel);
    if (!real) return refuse("cannot follow its links");
    if (!is_within(*real, base)) return refuse("leads outside the root");
    // The path returned still has its links in it; the followed one serves only for the check. So
    // remove() and rename() act on a link itself, not on what it points to. A path of just "."
    // gives the root folder.
    return rel.empty() ? base : base / rel;
}

bool PathResolver::exists(std::string_view root, std::string_view relative) const {
    auto path = resolve(root, relative);
    if (!path) return false;
    std::error_code ec;
    return fs::exists(*path, ec);
}

std::optional<std::string> PathResolver::read_file(std::string_view root, std::string_view relative,
                                                   std::string* error, size_t max_bytes) const {
    std::string data;
    if (!read_file(root, relative, data, error, max_bytes)) return std::nullopt;
    return data;
}

// On false, `data` may already be resized or partly filled, so its contents count only after true.
bool PathResolver::read_file(std::string_view root, std::string_view relative, std::string& data,
                             std::string* error, size_t max_bytes) const {
    auto path = resolve(root, relative, error);
    if (!path) return false;
    auto fail = [&](const std::string& why) {
        set_error(error, "cannot read " + path->string() + ": " + why);
        return false;
    };
    // Opened without waiting, so that a pipe or a device in the folder is refused rather than
    // read from; for a regular file the flag changes nothing.
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errno == ENOENT ? "no such file" : errno_text());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno_text());
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    const auto too_large = [&] {
        return fail("larger than " + std::to_string(max_bytes) + " bytes");
    };
    // Checked before the buffer is allocated, so a huge file costs no memory.
    if (static_cast<uint64_t>(st.st_size) > max_bytes) return too_large();
    // One buffer of the size the file has, filled by as few reads as the system needs; a file
    // that grows meanwhile is read on to its end (within the limit), one that shrinks is cut.
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        // An empty file comes here at once, as do files that report size 0 yet have contents;
        // those grow by up to 4096 bytes a turn.
        if (got == data.size()) {
            // At the expected end: one more read tells whether the file goes on.
            char probe[4096];
            ssize_t n = ::read(fd, probe, sizeof probe);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail("read error");
            if (n == 0) break;
            // With a limit of 10, a file of 8 bytes that has grown by 5 is refused here, since 13
            // > 10.
            if (data.size() + static_cast<size_t>(n) > max_bytes) return too_large();
            data.append(probe, static_cast<size_t>(n));
            got = data.size();
            continue;
        }
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("read error");
        // The request is at least one byte here, so 0 can only mean the end of the file: it shrank
        // after fstat, and the unfilled tail is cut off.
        if (n == 0) {
            data.resize(got);
            break;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool PathResolver::write_file(std::string_view root, std::string_view relative,
                              std::string_view data, std::string* error) const {
    if (!writable(root, error)) return false;
    auto path = resolve(root, relative, error);
    if (!path) return false;
    std::error_code ec;
    // Also catches ".", which resolves to the root folder. Missing parent folders are not created;
    // the write then fails.
    if (fs::is_directory(*path, ec)) {
        set_error(error, "cannot write " + path->string() + ": is a folder");
        return false;
    }
    return write_file_atomically(*path, data, error);
}

std::optional<std::vector<DirEntry>> PathResolver::list_dir(std::string_view root,
                                                            std::string_view relative,
                                                            std::string* error) const {
    auto path = resolve(root, relative, error);
    if (!path) return std::nullopt;
    std::error_code ec;
    fs::directory_iterator iter(*path, ec);
    if (ec) {
        set_error(error, "cannot list " + path->string() + ": " + ec.message());
        return std::nullopt;
    }
    std::vector<DirEntry> entries;
    // A failing increment turns the iterator into the end one, so the loop just stops; the check
    // of `ec` after it tells a broken listing from a complete one.
    for (; iter != fs::directory_iterator(); iter.increment(ec)) {
        std::error_code kind_ec;
        const bool folder = iter->is_directory(kind_ec);
        std::error_code size_ec;
        const uint64_t size = folder ? 0 : iter->file_size(size_ec);
        // An entry whose size cannot be read, such as a dangling link, is listed with size 0
        // instead of failing the whole listing.
        entries.push_back({iter->path().filename().string(), folder, size_ec ? 0 : size});
    }
    if (ec) {
        set_error(error, "cannot list " + path->string() + ": " + ec.message());
        return std::nullopt;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

bool PathResolver::create_directories(std::string_view root, std::string_view relative,
                                      std::string* error) const {
    if (!writable(root, error)) return false;
    auto path = resolve(root, relative, error);
    if (!path) return false;
    std::error_code ec;
    fs::create_directories(*path, ec);
    // create_directories() returns false for a folder that already exists, so success is judged by
    // whether a folder is there now.
    if (ec || !fs::is_directory(*path, ec)) {
        set_error(error, "cannot create folder " + path->string() + ": " +
                             (ec ? ec.message() : std::string("a file of that name exists")));
        return false;
    }
    return true;
}

bool PathResolver::rename(std::string_view root, std::string_view from, std::string_view to,
                          std::string* error) const {
    if (!writable(root, error)) return false;
    auto source = resolve(root, from, error);
    if (!source) return false;
    auto target = resolve(root, to, error);
    if (!target) return false;
    // The lookup cannot miss, because resolve() has already found this root.
    const fs::path& base = roots_.find(root)->second.dir;
    if (*source == base || *target == base) {
        set_error(error, "cannot rename the root folder itself");
        return false;
    }
    std::error_code ec;
    fs::rename(*source, *target, ec);
    if (ec) {
        set_error(error, "cannot rename " + source->string() + " to " + target->string() + ": " +
                             ec.message());
        return false;
    }
    return true;
}

bool PathResolver::remove(std::string_view root, std::string_view relative,
                          std::string* error) const {
    if (!writable(root, error)) return false;
    auto path = resolve(root, relative, error);
    if (!path) return false;
    if (*path == roots_.find(root)->second.dir) {
        set_error(error, "cannot remove the root folder itself");
        return false;
    }
    std::error_code ec;
    bool removed = fs::remove(*path, ec);
    // remove() reports a missing file by returning false without an error, hence the two tests. A
    // folder that still has entries fails with an error.
    if (ec || !removed) {
        set_error(error, "cannot remove " + path->string() + ": " +
                             (ec ? ec.message() : std::string("no such file")));
        return false;
    }
    return true;
}

}  // namespace tessera
