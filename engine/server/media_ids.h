#pragma once
// The next spawner id and sound handle, kept in the world's engine data so that a run goes on
// after the ones earlier runs gave out: an id kept in block metadata before a restart then
// never names what the new run started.
#include <map>
#include <string>

namespace tessera {

class Logger;
class Particles;
class Sounds;
struct SaveBatch;

inline constexpr const char* NEXT_SPAWNER_ID_KEY = "next_spawner_id";
inline constexpr const char* NEXT_SOUND_HANDLE_KEY = "next_sound_handle";
// Where a run starts when the stored next id does not read: past any id a world plausibly
// gave out.
inline constexpr int MEDIA_ID_FALLBACK = 1000001;

void save_media_ids(SaveBatch& batch, const Sounds& sounds, const Particles& particles);
// A world without stored ids (new, or saved before they were kept) starts at 1.
void load_media_ids(const std::map<std::string, std::string>& engine_data, Sounds& sounds,
                    Particles& particles, Logger& log);

}  // namespace tessera
