#pragma once
// The one gate through which the engine and the packages touch files: every path is relative to a
// named root (the world folder, a package folder) and is refused when it could lead outside it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

struct DirEntry {
    std::string name;
    bool is_directory = false;
    uint64_t size = 0;  // bytes of a file (0 for a folder)

    bool operator==(const DirEntry&) const = default;
};

// Removes the temporary files that write_file leaves when its process is killed before the
// rename (".NAME.tmp.PID.N" in `dir` and below, of a process that is gone or is this one); gives
// the files removed. For a world being opened, before anything in it is written.
std::vector<std::filesystem::path> remove_stray_temp_files(const std::filesystem::path& dir);

class PathResolver {
  public:
    // Largest file read_file returns unless told otherwise.
    static constexpr size_t DEFAULT_MAX_READ = size_t{64} << 20;

    // Registers `dir` (which must exist and be a directory) under `name`; a name registered again
    // is pointed at the new folder.
    bool add_root(std::string name, const std::filesystem::path& dir, std::string* error = nullptr);
    // As above; under a read-only root every write, rename, removal and folder creation fails
    // with "root NAME is read-only" and changes nothing.
    bool add_root(std::string name, const std::filesystem::path& dir, bool read_only,
                  std::string* error = nullptr);
    bool has_root(std::string_view name) const;
    bool is_read_only(std::string_view name) const;
    // The canonical folder of a root.
    std::optional<std::filesystem::path> root_dir(std::string_view name) const;

    // The absolute path of `relative` under the root, or nothing when it is refused: empty path or
    // empty component, absolute path, "..", embedded NUL, or a symbolic link (in the folders on the
    // way or as the last component, dangling or not) that leads outside the root. "." components
    // are ignored, so "." names the root itself. A link swapped between this check and the use
    // of the path is not caught.
    std::optional<std::filesystem::path> resolve(std::string_view root, std::string_view relative,
                                                 std::string* error = nullptr) const;

    bool exists(std::string_view root, std::string_view relative) const;
    std::optional<std::string> read_file(std::string_view root, std::string_view relative,
                                         std::string* error = nullptr,
                                         size_t max_bytes = DEFAULT_MAX_READ) const;
    // As above, into `out`, whose storage is kept: a buffer read into again and again allocates
    // and clears nothing once it has held a file of the size. `out` is unspecified on failure.
    bool read_file(std::string_view root, std::string_view relative, std::string& out,
                   std::string* error = nullptr, size_t max_bytes = DEFAULT_MAX_READ) const;
    // Writes a temporary file beside the target, flushes it to disk and renames it over the
    // target, so a reader sees the old content or the new, never a part.
    bool write_file(std::string_view root, std::string_view relative, std::string_view data,
                    std::string* error = nullptr) const;
    // Entries sorted by name.
    std::optional<std::vector<DirEntry>> list_dir(std::string_view root, std::string_view relative,
                                                  std::string* error = nullptr) const;
    // Makes the folder and any missing folders above it; an existing folder is success.
    bool create_directories(std::string_view root, std::string_view relative,
                            std::string* error = nullptr) const;
    // Renames within one root, replacing an existing target file.
    bool rename(std::string_view root, std::string_view from, std::string_view to,
                std::string* error = nullptr) const;
    // Removes a file or an empty folder; a missing one is an error.
    bool remove(std::string_view root, std::string_view relative,
                std::string* error = nullptr) const;

  private:
    struct Root {
        std::filesystem::path dir;
        bool read_only = false;
    };
    // false (with the error) when the root is read-only.
    bool writable(std::string_view root, std::string* error) const;

    std::map<std::string, Root, std::less<>> roots_;
};

}  // namespace tessera
