/*
 * Carries the counters for particle spawners and sounds from one run of a world to the next.
 * Saving writes both next values as decimal text into the save batch, and loading parses them back
 * and sets them on the two systems. Loading has to happen before either system hands out a number,
 * or that number may repeat an old one.
 */
#include "engine/server/media_ids.h"

#include <charconv>
#include <optional>

#include "engine/core/log.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/storage/world_storage.h"

namespace tessera {

namespace {

std::optional<int> read_next_id(const std::string& text) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // The whole text must be one number that fits an int and is at least 1: "12" reads as 12,
    // while "12x", "0", "-3", an empty string and an overflowing number are rejected.
    if (ec != std::errc() || p != end || v < 1) return std::nullopt;
    return v;
}

// The stored next id, 1 when none is stored, MEDIA_ID_FALLBACK (logged) when it does not read.
int stored_next_id(const std::map<std::string, std::string>& data, const char* key, Logger& log) {
    auto it = data.find(key);
    if (it == data.end()) return 1;
    if (auto v = read_next_id(it->second)) return *v;
    log.warning(std::string("the world's ") + key + " \"" + it->second + "\" does not read; " +
              "this run counts from " + std::to_string(MEDIA_ID_FALLBACK));
    return MEDIA_ID_FALLBACK;
}

}  // namespace

void save_media_ids(SaveBatch& batch, const Sounds& sounds, const Particles& particles) {
    const std::string eng(ENGINE_DATA_PACKAGE);
    batch.set_data(eng, NEXT_SPAWNER_ID_KEY, std::to_string(particles.next_id()));
    batch.set_data(eng, NEXT_SOUND_HANDLE_KEY, std::to_string(sounds.next_handle()));
}

void load_media_ids(const std::map<std::string, std::string>& engine_data, Sounds& sounds,
                    Particles& particles, Logger& log) {
    particles.set_next_id(stored_next_id(engine_data, NEXT_SPAWNER_ID_KEY, log));
    sounds.set_next_handle(stored_next_id(engine_data, NEXT_SOUND_HANDLE_KEY, log));
}

}  // namespace tessera
