// Paths under a root: whatever relative path is asked for, what resolves lies inside the root,
// through links pointing out of it included.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/storage/path_resolver.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;
namespace fs = std::filesystem;

namespace {

struct Root {
    PathResolver files;
    fs::path top, dir;

    Root() {
        std::string tmpl = (fs::temp_directory_path() / "tessera-fuzz-path-XXXXXX").string();
        fuzz::check(mkdtemp(tmpl.data()) != nullptr, "a folder for the root");
        top = tmpl;
        // The root sits one level down, so that ".." and links have somewhere to escape to.
        fs::create_directories(top / "root" / "sub");
        std::ofstream(top / "outside.txt") << "outside";
        std::ofstream(top / "root" / "a.txt") << "inside";
        fs::create_symlink("../outside.txt", top / "root" / "out");
        fs::create_symlink("..", top / "root" / "sub" / "up");
        fs::create_symlink("a.txt", top / "root" / "link");
        fuzz::check(files.add_root("world", top / "root"), "the root is added");
        dir = *files.root_dir("world");
    }
    ~Root() {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
};

bool inside(const fs::path& p, const fs::path& root) {
    auto [end, _] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return end == root.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Root root;
    const std::string_view rel = fuzz::text_of(data, size);
    if (auto p = root.files.resolve("world", rel)) {
        fuzz::check(inside(*p, root.dir), "a resolved path lies inside the root");
        if (auto text = root.files.read_file("world", rel, nullptr, 64))
            fuzz::check(*text != "outside", "no file outside the root is read");
    } else {
        fuzz::check(!root.files.exists("world", rel), "a refused path does not exist");
    }
    root.files.list_dir("world", rel);
    return 0;
}
