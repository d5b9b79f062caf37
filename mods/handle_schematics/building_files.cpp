// Where a building name leads, and the record's own helpers.
#include <charconv>

#include "engine/core/log.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"
#include "engine/storage/world_storage.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

namespace {

// Turns a building name into a root and a relative path, then reads, tests or writes that file
// through the server's file access. Reading, the existence test and writing check the extension
// before calling locate; building_name_reachable skips that check, so it also answers for names
// without an extension. The remaining functions size a record's box, look up its names and take
// turn and burial from a path.
constexpr std::string_view MODS_PREFIX = "mods/";
constexpr std::string_view SCHEMS_DIR = "/schems/";

struct RootAndPath {
    std::string_view root;
    std::string relative;
};

// Only the package folders and the world's folder of saved buildings are reachable.
std::optional<RootAndPath> locate(Server& server, const std::string& path) {
    if (path.starts_with(MODS_PREFIX)) return RootAndPath{"mods", path.substr(MODS_PREFIX.size())};
    const WorldStorage* storage = server.storage();
    if (!storage) return std::nullopt;
    // Matched as text: with the storage folder "/w", the name "/w/schems/a.we" becomes
    // "schems/a.we". The bare folder name is refused.
    const std::string prefix = storage->dir().string() + std::string(SCHEMS_DIR);
    if (path.size() > prefix.size() && path.starts_with(prefix))
        return RootAndPath{WorldStorage::ROOT, "schems/" + path.substr(prefix.size())};
    return std::nullopt;
}

}  // namespace

bool HandleSchematics::has_building_extension(std::string_view path) {
    for (std::string_view ext : {".qdf", ".schematic", ".we", ".meta", ".wem"})
        if (path.ends_with(ext)) return true;
    return false;
}

std::optional<std::string> HandleSchematics::read_building_file(const std::string& path,
                                                                size_t max_bytes) const {
    std::string out;
    if (!read_building_file(path, out, max_bytes)) return std::nullopt;
    return out;
}

bool HandleSchematics::read_building_file(const std::string& path, std::string& out,
                                          size_t max_bytes) const {
    if (!has_building_extension(path)) return false;
    std::optional<RootAndPath> where = locate(server(), path);
    if (!where) return false;
    return server().files().read_file(where->root, where->relative, out, nullptr, max_bytes);
}

bool HandleSchematics::building_file_exists(const std::string& path) const {
    if (!has_building_extension(path)) return false;
    std::optional<RootAndPath> where = locate(server(), path);
    if (!where) return false;
    std::optional<std::filesystem::path> full = server().files().resolve(where->root, where->relative);
    std::error_code ec;
    // The error_code overload makes a failed file query answer false instead of throwing.
    return full && std::filesystem::is_regular_file(*full, ec);
}

bool HandleSchematics::write_building_file(const std::string& path, std::string_view data) const {
    if (!has_building_extension(path)) return false;
    std::optional<RootAndPath> where = locate(server(), path);
    if (!where) return false;
    return server().files().write_file(where->root, where->relative, data);
}

bool HandleSchematics::building_name_reachable(const std::string& name) const {
    std::optional<RootAndPath> where = locate(server(), name);
    return where && server().files().resolve(where->root, where->relative);
}

bool Binfo::resize(Pos s) {
    if (s.x < 0 || s.y < 0 || s.z < 0) return false;
    // Limiting the sides first keeps the product at 2^33 or less, which a 64-bit size_t holds.
    // 2048 x 2048 x 4 is exactly 2^24 cells and passes; a height of 5 does not.
    if (s.x > MAX_RECORD_SIDE || s.y > MAX_RECORD_SIDE || s.z > MAX_RECORD_SIDE) return false;
    const size_t n = static_cast<size_t>(s.x) * static_cast<size_t>(s.y) * static_cast<size_t>(s.z);
    if (n > MAX_RECORD_CELLS) return false;
    size = s;
    // Both lists get the same length and lose their old contents; nodenames stays as it was.
    cells.assign(n, 0);
    param2.assign(n, 0);
    return true;
}

int Binfo::last_index_of(const std::string& name) const {
    // Counting down from the size makes i the 1-based index itself: "air" in {"air", "stone",
    // "air"} gives 3.
    for (size_t i = nodenames.size(); i > 0; --i)
        if (nodenames[i - 1] == name) return static_cast<int>(i);
    return 0;
}

TurnAndBurial turn_and_burial_from_path(const std::string& path) {
    // Views into path, with empty pieces dropped: "a__3_90" gives "a", "3", "90".
    std::vector<std::string_view> pieces;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t cut = rest.find('_');
        std::string_view piece = rest.substr(0, cut);
        if (!piece.empty()) pieces.push_back(piece);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    TurnAndBurial out;
    if (pieces.size() <= 2) return out;
    const std::string_view last = pieces.back();
    // Compared as text, so "090" is refused, and so is "90.we" when the extension is still
    // attached; both fields then stay 0.
    if (last != "0" && last != "90" && last != "180" && last != "270") return out;
    std::from_chars(last.data(), last.data() + last.size(), out.rotated);
    const std::string_view b = pieces[pieces.size() - 2];
    int burried = 0;
    auto [end, ec] = std::from_chars(b.data(), b.data() + b.size(), burried);
    // The whole piece must be a number: "house_3_90" gives 3 and 90, while "house_3a_90" and
    // "house_25_90" keep the turn of 90 with burial 0.
    if (ec == std::errc() && end == b.data() + b.size() && burried >= 0 && burried <= 20)
        out.burried = burried;
    return out;
}

}  // namespace tessera::handle_schematics
