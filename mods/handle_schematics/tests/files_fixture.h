/*
 * Runs a small game on a temporary world folder and builds file contents byte by byte. A test puts
 * bytes into the folder's schems subfolder, passes the matching name without extension to the
 * package and checks what was read or written there. The multi-byte numbers go through put16, high
 * byte first, so hand-made files do not depend on the package's own writer.
 */
#pragma once
// A game with a world folder of its own (removed afterwards) and the byte makers the file
// tests build their fixtures with.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/core/compress.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "mods/handle_schematics/handle_schematics.h"
#include "tests/support/test_game.h"

namespace tessera::handle_schematics::testing {

class WorldGame {
public:
    WorldGame() {
        // The counter keeps worlds of one process apart, the random number those of processes
        // running side by side.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("hs_files_" + std::to_string(std::random_device{}()) + "_" +
                std::to_string(counter++));
        game_ = std::make_unique<TestGame>(TestGameOptions{
            .packages = {"default", "beds", "handle_schematics"}, .world_dir = dir_});
        std::filesystem::create_directories(dir_ / "schems");
    }
    ~WorldGame() {
        // The game goes first, so that nothing of it still uses the folder being removed. The
        // error code keeps a failed removal from throwing out of the destructor.
        game_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TestGame& game() { return *game_; }
    HandleSchematics& hs() { return game_->game().get<HandleSchematics>(); }
    // The building name of `base` in the world's folder of saved buildings.
    std::string schems(const std::string& base) const {
        return game_->server().storage()->dir().string() + "/schems/" + base;
    }
    void write(const std::string& base_with_ext, const std::string& bytes) {
        std::filesystem::create_directories(dir_ / "schems");
        // Binary mode keeps newline bytes in the data unchanged. The temporary stream closes at
        // the end of the statement, so the file is complete when write returns.
        std::ofstream(dir_ / "schems" / base_with_ext, std::ios::binary) << bytes;
    }
    bool present(const std::string& base_with_ext) const {
        return std::filesystem::exists(dir_ / "schems" / base_with_ext);
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<TestGame> game_;
};

// Bits above the lowest 16 are dropped without notice, so callers must keep lengths and counts
// within 65535.
inline void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}
inline void put32(std::string& out, uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// A compact file by hand: `ids` 0-based per cell in file order, orientation bytes alike.
inline std::string compact_bytes(unsigned version, Pos size, const std::vector<std::string>& names,
                                 const std::vector<uint16_t>& ids,
                                 const std::vector<uint8_t>& p2) {
    std::string out = "QDFX";
    put16(out, version);
    put16(out, static_cast<unsigned>(size.x));
    put16(out, static_cast<unsigned>(size.y));
    put16(out, static_cast<unsigned>(size.z));
    if (version >= 3) out.append(static_cast<size_t>(size.y), '\xFF');
    put16(out, static_cast<unsigned>(names.size()));
    for (const std::string& n : names) {
        put16(out, static_cast<unsigned>(n.size()));
        out += n;
    }
    std::string body;
    // The body holds three blocks one after another, not cell by cell: two-byte ids, one FF byte
    // per cell, then orientations. That is four bytes per cell, and this part alone is compressed.
    for (uint16_t id : ids) put16(body, id);
    body.append(ids.size(), '\xFF');
    for (uint8_t b : p2) body.push_back(static_cast<char>(b));
    return out + zlib_compress(body);
}

// NBT named tags.
inline std::string nbt_head(uint8_t kind, const std::string& name) {
    std::string out(1, static_cast<char>(kind));
    put16(out, static_cast<unsigned>(name.size()));
    return out + name;
}
inline std::string nbt_short(const std::string& name, unsigned v) {
    std::string out = nbt_head(2, name);
    put16(out, v);
    return out;
}
inline std::string nbt_bytes(const std::string& name, const std::string& bytes) {
    std::string out = nbt_head(7, name);
    put32(out, static_cast<uint32_t>(bytes.size()));
    return out + bytes;
}
inline std::string nbt_compound(const std::string& name, const std::string& inner) {
    // The zero byte is the end tag that closes a compound; without it, tags that follow would be
    // read as its members.
    return nbt_head(10, name) + inner + std::string(1, '\0');
}

}  // namespace tessera::handle_schematics::testing
