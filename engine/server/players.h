#pragma once
// Players joining and leaving, their stored records and their privileges.
//
// A player record is key -> text, kept with the world. Keys starting with "*" are the
// engine's own (position, look, health, breath, inventory, privileges, last login) and are
// refused by set_record; packages use "package:key" or plain words. Records of players who
// joined or were changed are kept in memory and written by every save.
//
// Join order: the record is read; the area around the player's position (the stored one, else
// the spawn) is made present; the object is added and its look, health, breath, inventory and
// privileges are restored (a new player gets `default_privs`); on_newplayer runs for a player
// without a record; then on_joinplayer. A player who left while dead is respawned after that.
// Leave order: on_leaveplayer, the record is taken from the object, the player's screens,
// display elements and sounds are forgotten, then the object is removed.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/pos.h"
#include "engine/objects/object_ref.h"
#include "engine/storage/world_storage.h"
#include "engine/ui/privileges.h"

namespace tessera {

class Server;

class Players {
public:
    // Engine keys of the record.
    static constexpr const char* KEY_POS = "*pos";            // "(x,y,z)" real numbers
    static constexpr const char* KEY_YAW = "*yaw";            // radians
    static constexpr const char* KEY_PITCH = "*pitch";        // radians
    static constexpr const char* KEY_HP = "*hp";
    static constexpr const char* KEY_BREATH = "*breath";
    static constexpr const char* KEY_INVENTORY = "*inventory";  // Inventory text form
    static constexpr const char* KEY_PRIVS = "*privs";        // comma list
    static constexpr const char* KEY_LAST_LOGIN = "*last_login";  // seconds since 1970
    static constexpr const char* KEY_WIELD = "*wield_index";

    // Hooks itself into the server: the event lists' forwarding, the chat's privilege query
    // and the object table's respawn position.
    explicit Players(Server& server);
    ~Players();
    Players(const Players&) = delete;
    Players& operator=(const Players&) = delete;

    // The new player's handle; the null handle when that name is already in or is not a
    // valid player name (empty, over 20 bytes, or other than letters, digits, '-' and '_').
    // `language` is the code the player's client reports ("" : none), known from the join on.
    ObjectRef join(const std::string& name, const std::string& language = {});
    // false when the player is not in.
    bool leave(const std::string& name, bool timed_out = false);
    bool is_online(std::string_view name) const;
    ObjectRef get(std::string_view name) const;

    // Where new and respawned players go: the setting `static_spawnpoint` ("x,y,z") when it
    // reads as a position, else the ground the map generator gives at (0, 0).
    Vec3 spawn_pos() const;

    // --- records ------------------------------------------------------------------------
    // Whether the player has ever joined (a record in memory or stored).
    bool exists(std::string_view name);
    // "" when absent.
    std::string get_record(const std::string& name, const std::string& key);
    // "" removes the key. false for an engine key or a player without a record.
    bool set_record(const std::string& name, const std::string& key, const std::string& value);
    // The whole record as it would be saved now (online players' state taken from the object).
    PlayerRecord record_of(const std::string& name);
    // Puts every changed record into the batch.
    void save_records(SaveBatch& batch);
    // The record goes into the next batch again (the save that held it failed).
    void mark_unsaved(const std::string& name);

    // --- privileges -----------------------------------------------------------------------
    bool has_priv(const std::string& name, const std::string& priv);
    // Through the privilege's reactions; false when nothing changed or the player is unknown.
    bool grant(const std::string& name, const std::string& priv, const std::string& granter = {});
    bool revoke(const std::string& name, const std::string& priv, const std::string& revoker = {});
    PrivSet get_privs(const std::string& name);
    // The setting `default_privs` (default "interact, shout").
    PrivSet default_privs() const;

    static bool valid_name(std::string_view name);

private:
    struct Known {
        PlayerRecord record;
        bool dirty = false;
        bool privs_loaded = false;
        // What the record's fields were last made from: a field whose source is the same is
        // not made again (most players change little between saves).
        struct MadeFrom {
            std::optional<uint64_t> privs;  // the privilege table's revision
            std::optional<Vec3> pos;
            std::optional<double> yaw, pitch;
            std::optional<int> hp, breath, wield;
            std::optional<uint64_t> inventory;  // its change stamp
        } made_from;
    };
    // The player's entry, read from the world database when first needed; null when the
    // player has no record anywhere.
    Known* known(const std::string& name);
    // known(), with the player's privileges loaded into the privilege table.
    Known* known_with_privs(const std::string& name);
    void load_privs(const std::string& name, Known& k);
    void snapshot(const std::string& name, Known& k);
    void restore(const ObjectRef& player, const Known& k);
    // The record's position when it lies within the map, else the spawn (with a warning).
    Vec3 stored_pos(const std::string& name, const Known& k) const;

    Server& server_;
    std::map<std::string, Known, std::less<>> known_;
};

}  // namespace tessera
