/*
 * Keeps one in-memory entry per known player and moves state between three places: the stored
 * record, the live player object and the privilege table. Entries come in through known() or
 * join(), which turns the record into live state, and snapshot() later turns live state back into
 * record text. A dirty flag on the entry carries changes to save_records(), which puts the marked
 * records into the batch. The privilege table holds the current privileges once load_privs() has
 * run for a player, so code that asks or changes them must load first.
 */
#include "engine/server/players.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "engine/content/inventory.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/mapgen/mapgen.h"
#include "engine/media/events.h"
#include "engine/media/sound.h"
#include "engine/objects/object_data.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/hud.h"
#include "engine/ui/screens.h"

namespace tessera {

namespace {

// How far around a joining player the map is made present before the player is put there.
constexpr int JOIN_EMERGE_RADIUS = 16;
constexpr size_t MAX_NAME_LENGTH = 20;

// The empty check comes first because front() on an empty view is undefined.
bool is_engine_key(std::string_view key) { return !key.empty() && key.front() == '*'; }

// The whole text must be a number: "12" gives 12, while "" and "12x" give nothing. A number too
// large for long long comes back as its limit, so callers clamp the result before narrowing it.
std::optional<int64_t> parse_int(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return std::nullopt;
    return static_cast<int64_t>(v);
}

// strtod also accepts "inf" and "nan" and turns "1e999" into infinity; the isfinite test refuses
// all of these, so a damaged look angle does not reach the player.
std::optional<double> parse_real(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Writes a field of the record unless it holds that value already; whether it changed.
bool put_field(PlayerRecord& r, const char* key, std::string value) {
    // A key that was missing counts as a change even when the value is empty, since the record has
    // gained a field.
    auto [it, added] = r.try_emplace(key);
    if (!added && it->second == value) return false;
    it->second = std::move(value);
    return true;
}

// Makes a field again from `now` unless it was made from that same value; whether it changed.
template <class T, class Make>
bool refresh(PlayerRecord& r, const char* key, std::optional<T>& made_from, const T& now, Make make) {
    // Two filters work together: an unchanged source skips making the text, and put_field then
    // drops a text equal to the stored one. On the first call made_from is empty, so the text is
    // made once per entry.
    if (made_from && *made_from == now) return false;
    made_from = now;
    return put_field(r, key, make(now));
}

std::string find_or_empty(const PlayerRecord& r, const char* key) {
    auto it = r.find(key);
    return it == r.end() ? std::string() : it->second;
}

}  // namespace

Players::Players(Server& server) : server_(server) {
    server_.setting_table().declare("players", {
        {"static_spawnpoint", SettingType::Text, "", 0, 0,
         "where players appear, \"x,y,z\" (empty: near the origin on dry land)"},
        {"default_privs", SettingType::Text, "interact, shout", 0, 0,
         "privileges a new player gets, comma-separated"},
    });
    // Both hooks capture this, so they may be called only while this object lives. The chat's
    // question goes through has_priv, which loads the privileges of a player who is not in before
    // answering.
    server_.chat().set_priv_query(
        [this](const std::string& player, const std::string& priv) { return has_priv(player, priv); });
    server_.objects().spawn_provider = [this] { return spawn_pos(); };
}

Players::~Players() = default;

bool Players::valid_name(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH) return false;
    for (char c : name) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '_') return false;
    }
    return true;
}

bool Players::is_online(std::string_view name) const {
    return server_.objects().find_player(name).is_valid();
}

ObjectRef Players::get(std::string_view name) const { return server_.objects().find_player(name); }

// The setting is read on each call, so a changed spawn point applies from the next join or
// respawn.
Vec3 Players::spawn_pos() const {
    if (const std::string& text = server_.setting_table().get_text("static_spawnpoint");
        !text.empty()) {
        if (auto v = string_to_vec(text); v && v->within_map_limit()) return *v;
        server_.log().warning("static_spawnpoint \"" + text +
                              "\" is not a position within the map; ignored");
    }
    return server_.mapgen().spawn_point();
}

PrivSet Players::default_privs() const {
    return string_to_privs(server_.setting_table().get_text("default_privs"));
}

// The pointer stays good while other players are added, because map nodes do not move. A name
// without a record is not remembered, so asking again reads the storage again.
Players::Known* Players::known(const std::string& name) {
    if (auto it = known_.find(name); it != known_.end()) return &it->second;
    WorldStorage* st = server_.storage();
    if (!st || !valid_name(name)) return nullptr;
    std::string err;
    PlayerRecord rec = st->load_player(name, &err);
    if (!err.empty()) server_.log().error("reading the record of player " + name + ": " + err);
    if (rec.empty()) return nullptr;
    Known& k = known_[name];
    k.record = std::move(rec);
    return &k;
}

// Runs once per entry. A second load would put the record's older text over grants and revokes
// made in the table since.
void Players::load_privs(const std::string& name, Known& k) {
    if (k.privs_loaded) return;
    k.privs_loaded = true;
    server_.privileges().set_privs(name, string_to_privs(find_or_empty(k.record, KEY_PRIVS)));
}

// For a player who is not in, only the privileges are refreshed; the other fields keep what was
// last recorded. Privileges are loaded first, or the list of a player not yet loaded would replace
// the stored one.
void Players::snapshot(const std::string& name, Known& k) {
    load_privs(name, k);
    Known::MadeFrom& m = k.made_from;
    PlayerRecord& r = k.record;
    const Privileges& privs = server_.privileges();
    bool changed = refresh(r, KEY_PRIVS, m.privs, privs.revision(),
                           [&](uint64_t) { return privs_to_string(privs.list(name)); });
    if (ObjectRef p = get(name); p.is_valid()) {
        auto number = [](double v) { return number_text(v); };
        auto whole = [](int v) { return std::to_string(v); };
        if (auto pos = p.get_pos())
            changed |= refresh(r, KEY_POS, m.pos, *pos, [](const Vec3& v) { return vec_to_string(v); });
        // The |= form runs every refresh even after one has reported a change; a short-circuiting
        // || would skip the remaining fields.
        changed |= refresh(r, KEY_YAW, m.yaw, p.get_look_horizontal(), number);
        changed |= refresh(r, KEY_PITCH, m.pitch, p.get_look_vertical(), number);
        changed |= refresh(r, KEY_HP, m.hp, p.get_hp(), whole);
        changed |= refresh(r, KEY_BREATH, m.breath, p.get_breath(), whole);
        changed |= refresh(r, KEY_WIELD, m.wield, p.get_wield_index(), whole);
        if (Inventory* inv = p.get_inventory())
            changed |= refresh(r, KEY_INVENTORY, m.inventory, inv->change_stamp(),
                               [&](uint64_t) { return inv->to_text(); });
    }
    // Only a record that changed is written again.
    if (changed) k.dirty = true;
}

// Needs a valid player handle. A field that is missing or unreadable leaves the value the new
// object already has.
void Players::restore(const ObjectRef& player, const Known& k) {
    const PlayerRecord& r = k.record;
    if (auto yaw = parse_real(find_or_empty(r, KEY_YAW))) player.player()->set_look_horizontal(*yaw);
    if (auto pitch = parse_real(find_or_empty(r, KEY_PITCH)))
        player.player()->set_look_vertical(*pitch);
    // Restoring is no health change: modifiers and observers are not told.
    if (ObjectData* d = server_.objects().find_data(player.id())) {
        // With hp_max 20, a stored 25 becomes 20 and a stored -3 becomes 0, which join() then
        // takes as dead.
        if (auto hp = parse_int(find_or_empty(r, KEY_HP)))
            d->hp = static_cast<int>(std::clamp<int64_t>(*hp, 0, d->props.hp_max));
        if (auto breath = parse_int(find_or_empty(r, KEY_BREATH)))
            d->breath = static_cast<int>(std::clamp<int64_t>(*breath, 0, d->props.breath_max));
    }
    const std::string inv_text = find_or_empty(r, KEY_INVENTORY);
    if (!inv_text.empty()) {
        if (auto err = player.player()->inventory().load_text(inv_text))
            server_.log().error("the stored inventory of player " + player.get_player_name() +
                                " cannot be read (" + *err + "); the player starts without it");
    }
    // Clamping happens in 64 bits before the cast: 4294967297 becomes 31 instead of wrapping to 1
    // in a 32-bit int.
    if (auto w = parse_int(find_or_empty(r, KEY_WIELD)))
        player.player()->set_wield_index(static_cast<int>(std::clamp<int64_t>(*w, 0, 31)));
}

// A record without a position leads to the spawn silently; one that is unreadable or outside the
// map also logs a warning, quoting at most 80 bytes of it.
Vec3 Players::stored_pos(const std::string& name, const Known& k) const {
    auto it = k.record.find(KEY_POS);
    if (it == k.record.end()) return spawn_pos();
    const auto stored = string_to_vec(it->second);
    if (stored && stored->within_map_limit()) return *stored;
    // A damaged or hand-edited record must not put the player where the map cannot be made.
    server_.log().warning("the stored position of player " + name + " " +
                          std::string(it->second.substr(0, 80)) +
                          " is outside the map; the player comes back at the spawn");
    return spawn_pos();
}

ObjectRef Players::join(const std::string& name, const std::string& language) {
    if (!valid_name(name) || is_online(name)) return {};
    Known* k = known(name);
    const bool is_new = k == nullptr;
    if (is_new) {
        k = &known_[name];
        // Marks the defaults as loaded, so that a later load_privs() does not replace them with
        // the new record's still empty privilege field.
        k->privs_loaded = true;
        server_.privileges().set_privs(name, default_privs());
    } else {
        load_privs(name, *k);
    }
    // Runs at every join and only adds, so in singleplayer a revoked privilege of this kind
    // returns at the next join.
    if (server_.objects().is_singleplayer()) {
        PrivSet privs = server_.privileges().list(name);
        for (const std::string& p : server_.privileges().registered_names())
            if (const PrivilegeDef* def = server_.privileges().get_def(p); def && def->give_to_singleplayer)
                privs.insert(p);
        server_.privileges().set_privs(name, std::move(privs));
    }

    Vec3 pos = is_new ? spawn_pos() : stored_pos(name, *k);
    // The area spans 16 cells either way from the rounded position: for y = 11, from -5 to 27. It
    // is requested before the object is added, so the player does not appear in ground that is not
    // there yet.
    const Pos c = pos.round();
    const Pos r{JOIN_EMERGE_RADIUS, JOIN_EMERGE_RADIUS, JOIN_EMERGE_RADIUS};
    server_.emerge_area(c - r, c + r);

    ObjectRef player = server_.objects().add_player(name, pos);
    if (!player.is_valid()) return {};
    if (Player* p = player.player()) p->set_language(language);
    std::optional<int64_t> last_login;
    bool was_dead = false;
    if (!is_new) {
        restore(player, *k);
        // Read before the field is overwritten below, so the join handlers get the previous login;
        // a new player has none.
        last_login = parse_int(find_or_empty(k->record, KEY_LAST_LOGIN));
        was_dead = player.get_hp() <= 0;
    }
    k->record[KEY_LAST_LOGIN] = std::to_string(static_cast<int64_t>(std::time(nullptr)));
    k->dirty = true;

    if (is_new) server_.callbacks().run_on_newplayer(player);
    server_.callbacks().run_on_joinplayer(player, last_login);
    // Death was noted before the handlers ran, and a handler may have removed the player, so the
    // handle is checked again.
    if (was_dead && player.is_valid()) server_.objects().respawn_player(player);
    return player;
}

bool Players::leave(const std::string& name, bool timed_out) {
    ObjectRef player = get(name);
    if (!player.is_valid()) return false;
    // Handlers run while the object still exists, and what they change on it is caught by the
    // snapshot that follows. The snapshot must precede the removal, since it finds the object by
    // name.
    server_.callbacks().run_on_leaveplayer(player, timed_out);
    snapshot(name, known_[name]);
    server_.screens().remove_player(name);
    server_.hud().remove_player(name);
    server_.sounds().forget_player(name);
    server_.objects().remove_player(name);
    return true;
}

bool Players::exists(std::string_view name) { return known(std::string(name)) != nullptr; }

std::string Players::get_record(const std::string& name, const std::string& key) {
    Known* k = known(name);
    if (!k) return {};
    // Live state reaches the record only through a snapshot, so an engine key of an online player
    // is refreshed before it is read. Other keys are written straight to the record and need none.
    if (is_engine_key(key) && is_online(name)) snapshot(name, *k);
    return find_or_empty(k->record, key.c_str());
}

bool Players::set_record(const std::string& name, const std::string& key, const std::string& value) {
    if (key.empty() || is_engine_key(key)) return false;
    Known* k = known(name);
    if (!k) return false;
    if (value.empty()) k->record.erase(key);
    else k->record[key] = value;
    k->dirty = true;
    return true;
}

PlayerRecord Players::record_of(const std::string& name) {
    Known* k = known(name);
    if (!k) return {};
    snapshot(name, *k);
    return k->record;
}

// Online players are snapshotted to find out whether they changed. Others need it only when dirty,
// for example after a grant, whose new list is still only in the privilege table. The flag is
// cleared when the record enters the batch, before the outcome of the save is known, so a failed
// save has to call mark_unsaved().
void Players::save_records(SaveBatch& batch) {
    for (auto& [name, k] : known_) {
        if (k.dirty || is_online(name)) snapshot(name, k);
        if (!k.dirty) continue;
        batch.put_player(name, k.record);
        k.dirty = false;
    }
}

void Players::mark_unsaved(const std::string& name) {
    if (auto it = known_.find(name); it != known_.end()) it->second.dirty = true;
}

Players::Known* Players::known_with_privs(const std::string& name) {
    Known* k = known(name);
    if (k) load_privs(name, *k);
    return k;
}

bool Players::has_priv(const std::string& name, const std::string& priv) {
    return known_with_privs(name) && server_.privileges().has(name, priv);
}

// The record text is not touched here; the dirty flag makes the next save snapshot the player,
// which writes the new list.
bool Players::grant(const std::string& name, const std::string& priv, const std::string& granter) {
    Known* k = known_with_privs(name);
    if (!k || !server_.privileges().grant(name, priv, granter)) return false;
    k->dirty = true;
    return true;
}

bool Players::revoke(const std::string& name, const std::string& priv, const std::string& revoker) {
    Known* k = known_with_privs(name);
    if (!k || !server_.privileges().revoke(name, priv, revoker)) return false;
    k->dirty = true;
    return true;
}

// An unknown player and one without privileges both give an empty set.
PrivSet Players::get_privs(const std::string& name) {
    return known_with_privs(name) ? server_.privileges().list(name) : PrivSet{};
}

}  // namespace tessera
