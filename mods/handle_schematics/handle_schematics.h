#pragma once
// The `handle_schematics` package: reads building files, translates block names between
// games, writes buildings into the world and carries the build chest. It loads after every
// content package, since its tables keep only the block kinds registered when it loads.
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/host/game.h"
#include "engine/host/package.h"
#include "mods/handle_schematics/build_chest.h"
#include "mods/handle_schematics/building_record.h"
#include "mods/handle_schematics/loot.h"
#include "mods/handle_schematics/placement.h"
#include "mods/handle_schematics/replacement_groups.h"

namespace tessera {
class ObjectRef;
class Registry;
class VoxelBuffer;
class NodeMeta;
class Inventory;
class ItemStack;
class RandomGenerator;
}  // namespace tessera

namespace tessera::handle_schematics {

// Field-keyed replacement list: the map (last pair per source wins) and the list it was made
// from, the caller's own.
struct ReplacementsTable {
    std::map<std::string, std::string, std::less<>> table;
    ReplacementList* list = nullptr;
};

// Material choices of a randomised placement; a missing one is drawn.
struct MaterialChoices {
    std::optional<std::string> wood, roof, farming;
};

// Block ids a placement may leave standing where the keyed block is wanted.
struct AlsoAcceptable {
    std::set<ContentId> is_ok;
};

// (turned, turned for a building mirrored along x, turned for one mirrored along z)
using RotationTriple = std::array<int, 3>;
// One row per orientation value, one triple per quarter turn 0 to 3.
using RotationRows = std::vector<std::array<RotationTriple, 4>>;

// What a player supplies for a wanted block: by name, and by block id for the rows whose two
// names are block kinds (a supplied block maps to itself).
struct PlayerCanProvide {
    std::map<std::string, std::string, std::less<>> by_name;
    std::map<ContentId, ContentId> by_id;
};

struct NameAndIdSet {
    std::set<std::string, std::less<>> names;
    std::set<ContentId> ids;
};

// Level places found on a chunk's heightmap: heightmap indices (from 1) of the far corner of a
// rectangle, as wanted (`places_x`) and turned by a quarter (`places_z`), in scan order.
struct FlatLandCandidates {
    std::vector<int> places_x, places_z;
};

// A place for a building with margins around it; every corner at the ground height y.
struct FlatLandPlot {
    Pos pos;    // far corner of the level rectangle found
    int i = 0;  // its heightmap index
    Pos plot_end, plot_start;
    std::string plot_rotation;  // "0", "90", "180" or "270"
    Pos build_start, build_end;
    std::string build_rotation;
    // Set by a placement on flat land: where the building went.
    struct Start {
        PlacementPos pos;
        std::string scm;
        bool no_plotmarker = true;
    };
    std::optional<Start> start_pos;
};

// One ground height per column of a chunk, x fastest; index i (from 1) is entry i - 1, and a
// missing entry reads as 0.
using Heightmap = std::vector<int>;

// The height at index i (from 1), 0 when missing.
int heightmap_at(const Heightmap& heightmap, int i);
// The column of index i (from 1), with the height there as y.
Pos heightmap_cell(const Heightmap& heightmap, Pos minp, Pos maxp, int i);
// Every place where a lookfor_x_dim by lookfor_z_dim rectangle (or the same turned) of one
// height lies within minheight..maxheight and strictly between the chunk's lowest and highest
// rows, in one pass. With allow_floating, ground below 0 counts as level with its neighbour.
FlatLandCandidates find_flat_land_get_candidates_fast(const Heightmap& heightmap, Pos minp,
                                                      Pos maxp, int lookfor_x_dim,
                                                      int lookfor_z_dim, int minheight,
                                                      int maxheight, bool allow_floating = false);
// Writes maxp.y + 1 into the sizex by sizez rectangle whose far corner has index i, so that
// later searches keep clear of it; cells outside the chunk's heightmap are left out.
Heightmap& mark_flat_land_as_used(Heightmap& heightmap, Pos minp, Pos maxp, int i, int sizex,
                                  int sizez);

class HandleSchematics : public Package {
public:
    static constexpr std::string_view NAME = "handle_schematics";
    static constexpr std::string_view PRIV_CREATIVE = "creative";
    static constexpr size_t LOAD_STEP_COUNT = 38;

    // One part of the package in load order; `run` is null for a part not in this game yet.
    struct LoadStep {
        std::string_view part;
        void (HandleSchematics::*run)();
    };
    static const std::array<LoadStep, LOAD_STEP_COUNT>& load_steps();

    // `building NAME`: reads a building and prints what its record holds; `placebuilding`
    // places one.
    static std::vector<PackageCommand> console_commands();
    // What a placement returns when no reader takes the file.
    static constexpr const char* IMPORT_FAILED =
        "Failed to import schematic. Only .qdf and .we are supported!";

    explicit HandleSchematics(Game& game);
    ~HandleSchematics() override;
    void load() override;

    // --- frame -----------------------------------------------------------------------------
    std::filesystem::path modpath;
    bool is_realtest = false;
    bool is_orvo2 = false;
    // Only a holder of "protection_bypass" or the cell's non-empty `owner` may; keys do not
    // count here.
    bool can_interact_with_node(const ObjectRef& player, Pos pos) const;

    // --- name replacement --------------------------------------------------------------------
    // Old name -> new name, one step at every placement.
    std::map<std::string, std::string, std::less<>> global_replacement_table;
    // The definition after one step through the global table; aliases are not followed.
    const NodeDef* node_defined(std::string_view name) const;
    std::string replace_global(const std::string& name) const;
    ReplacementsTable get_replacement_table(ReplacementList& replacements) const;
    ReplacementList& apply_global_replacements(ReplacementList& replacements) const;
    // The material now in use (the old one when nothing changed).
    std::optional<std::string> replace_material(ReplacementList& replacements,
                                                std::string_view material_type,
                                                std::optional<std::string> old_material,
                                                std::optional<std::string> new_material);
    ReplacementList replace_randomized(ReplacementList replacements = {},
                                       const MaterialChoices& new_materials = {});
    void replacements_revert_alias(const std::string& orig_node_name,
                                   const std::string& alias_name);
    void set_node_is_ground(const std::vector<std::string>& names, bool value);

    std::set<std::string, std::less<>> bed_node_names;
    std::set<ContentId> bed_content_ids;

    std::map<ContentId, AlsoAcceptable> also_acceptable;
    void add_also_acceptable(const std::string& name1, const std::string& name2);
    void enable_use_dirt_as_placeholder();
    void enable_doors_open_closed();

    // Null until its load step has run.
    std::unique_ptr<ReplacementsGroup> replacements_group;
    NameAndIdSet is_sapling;

    // --- what a player can provide -----------------------------------------------------------
    std::set<std::string, std::less<>> direct_instead_of_drop;
    PlayerCanProvide player_can_provide;
    std::string get_what_player_can_provide(const std::string& node_wanted) const;

    // --- rotation and mirroring --------------------------------------------------------------
    // Keyed by orientation mode ("facedir", "wallmounted").
    std::map<std::string, RotationRows, std::less<>> rotation_table;
    std::array<std::array<int, 24>, 2> mirror_facedir{};
    std::map<std::string, std::string, std::less<>> mirrored_node;
    // The value turned 0 to 3 times; a facing list carries a fifth element, 1.
    static std::vector<int> get_param2_rotated(std::string_view mode, int value);
    void add_mirrored_node_type(const std::string& name, const std::string& mirrored_name);

    // --- flat land ---------------------------------------------------------------------------
    // A place for a sizex by sizez building (as stored, turned initial_rotation quarters when
    // placed) with the margins around it, drawn from the server's general random source.
    std::optional<FlatLandPlot> find_flat_land_for_building_with_border(
        const Heightmap& heightmap, Pos minp, Pos maxp, int sizex, int sizez, int minheight,
        int maxheight, int margin_front, int margin_back, int margin_right, int margin_left,
        int initial_rotation = 0, bool allow_floating = false);
    // Places the building (`binfo`, read from `filename`) on a flat spot of the chunk being
    // generated: ships at the water surface, wrecks on their lowest ground without margins,
    // others with the space above the plot cleared; the wood follows a trunk standing on the
    // plot, and the chests are filled. The plot with its start position, or nothing when no
    // spot was found. `yoffset` plays no part.
    std::optional<FlatLandPlot> place_schematic_on_flat_land(
        const Heightmap& heightmap, Pos minp, Pos maxp, int sizex, int sizez, int minheight,
        int maxheight, int margin_front, int margin_back, int margin_right, int margin_left,
        const std::string& filename, const std::optional<ReplacementList>& replacements,
        int yoffset, int initial_rotation, Binfo& binfo, bool allow_floating = false);

    // --- chest loot --------------------------------------------------------------------------
    std::vector<LootRow> random_chest_content;
    int random_chest_probability_factor = 200;
    // Every chest of the list, in order, from one generator: without one given, seeded with
    // x times y of the first chest.
    void fill_chests(const std::vector<ExtraCalls::Chest>& chests, RandomGenerator* rng,
                     const std::optional<std::string>& typ);
    // One chest, its loot chosen by its kind and the building type; a cell without an
    // inventory or a chest without a type is logged and left empty.
    void fill_chest_random(const ExtraCalls::Chest& chest, RandomGenerator& rng,
                           const std::optional<std::string>& typ);
    // The draws for one chest: per row serving either type, per try, chance, slot, amount.
    void fill_one_chest_random(Pos pos, RandomGenerator& rng, std::string_view chest_type,
                               std::string_view second_type, Inventory& inv, size_t list_size,
                               std::string_view listname) const;

    // --- building files -----------------------------------------------------------------------
    // The one way the package reaches files. A name beginning "mods/" is read under the
    // read-only package folder; one beginning with the world folder's path and "/schems/" is
    // read and written under the world folder; any other, and any without one of the package's
    // extensions, is refused.
    static bool has_building_extension(std::string_view path);
    std::optional<std::string> read_building_file(const std::string& path,
                                                  size_t max_bytes = size_t{64} << 20) const;
    // As above, into `out` (its storage kept for the next read); false when nothing was read.
    bool read_building_file(const std::string& path, std::string& out,
                            size_t max_bytes = size_t{64} << 20) const;
    bool write_building_file(const std::string& path, std::string_view data) const;
    // Whether a building name (a path without extension) leads anywhere the files above may be:
    // under a package folder or the world's folder of saved buildings, without "..", empty
    // folder names or links out.
    bool building_name_reachable(const std::string& name) const;

    // `path` without ".qdf"; nothing when the file is missing, refused or malformed.
    std::optional<Binfo> analyze_qdf_file(const std::string& path) const;
    // Appends "air" to the record's names (as the file's fill for empty cells) and writes.
    void store_qdf_file(const std::string& path, Binfo& record) const;
    // Reads a building of any format and completes its record; nothing when no file was read.
    std::optional<Binfo> analyze_file(std::optional<std::string> file_name, Pos origin_offset = {},
                                      bool store_as_qdf = false, const BuildingData& data = {},
                                      bool no_build_chest_entry = false);
    // World-editor files: `scm` followed by ".we", else ".wem".
    std::optional<Binfo> analyze_we_file(const std::string& scm,
                                         const std::optional<Pos>& we_origin = {}) const;
    // `path` followed by ".schematic", an uncompressed NBT stream.
    std::optional<Binfo> analyze_zq_schematic_file(const std::string& path) const;
    // The other game's block id and data value as a block name and orientation byte.
    static BlockConversion findZQ2QLConversion(int blockid, int blockdata);
    // --- saved areas and their metadata ------------------------------------------------------
    static Box sort_pos_get_size(Pos p1, Pos p2);
    // True only when this call wrote the compact file and, when the area has metadata, its
    // sidecar.
    bool create_schematic_with_meta(Pos p1, Pos p2, const std::string& base_filename) const;
    enum class MetaSave { None, Written, Failed };
    // Without metadata in the area an older sidecar of the name is removed.
    MetaSave save_meta(Pos start_pos, Pos end_pos, const std::string& filename) const;
    // Metadata only; node timers stay.
    void clear_meta(Pos start_pos, Pos end_pos) const;
    // Entries outside the placed box are dropped with a warning; a rotation outside 0 to 3
    // restores nothing.
    void restore_meta(const std::optional<std::string>& filename,
                      const std::vector<MetaEntry>* all_meta, Pos start_pos, Pos end_pos,
                      int rotate, bool mirror = false) const;
    bool building_file_exists(const std::string& path) const;
    bool file_exists(const std::string& filename) const;
    void create_schems_directory() const;
    // Files relative to the world folder, without the extension rule.
    bool save_data(const std::string& filename, const Value& data) const;
    // As save_data, with the data's text already written.
    bool save_data_text(const std::string& filename, std::string_view text) const;
    Value restore_data(const std::string& filename) const;

    // An empty record a generator builds into.
    Binfo create_fake_vm(int sizex, int sizey, int sizez) const;
    struct FakeNode {
        std::string name;
        std::optional<uint8_t> param2;
    };
    // Sets one cell; outside the box or without a name nothing changes. A missing orientation
    // byte becomes 0 in `node` too.
    void fake_vm_set_node_at(Binfo& record, Pos pos, FakeNode& node) const;

    // --- placement ---------------------------------------------------------------------------
    // The id of `name` after the replacements, one alias step (back to the asked name when
    // that leads to no block kind), one more alias step and the global table; ignore for the
    // empty name, air for a name that is still no block kind.
    ContentId get_content_id_replaced(std::string_view name,
                                      const ReplacementsTable& replacements) const;
    CidTable get_cid_table(const ReplacementsTable& replacements) const;
    // Writes the building into the buffer (read from the world by the caller; no cell outside
    // it is read or written), turned, mirrored and renamed, or in scaffolding mode the
    // scaffolding and dig-here indicators; appends what is left to do to `extra_calls` and adds
    // the water and ice entries to `cid`. The missing blocks in scaffolding mode, otherwise
    // nothing.
    std::optional<MissingNodes> generate_building(const PlacementPos& pos, VoxelBuffer& vm,
                                                  const Binfo* binfo,
                                                  const ReplacementsTable& replacements,
                                                  CidTable& cid, ExtraCalls& extra_calls,
                                                  bool keep_ground, bool scaffolding_only) const;
    // Reads the box (made present first), writes the building and writes it back with liquids
    // and light; nothing when the box passes the map limit.
    std::optional<BlockbufResult> place_building_using_blockbuf(const PlacementPos& pos,
                                                                const Binfo& binfo,
                                                                ReplacementList replacement_list,
                                                                bool keep_ground,
                                                                bool scaffolding_only);
    // The error text, or nothing when the building was placed.
    std::optional<std::string> place_building_from_file_or_cache(const PlaceRequest& request);
    void setup_scaffolding(const ExtraCalls::Scaffolding& entry) const;
    void call_on_construct(const std::map<ContentId, std::vector<Pos>>& on_constr) const;
    void call_door_setup(const std::vector<ExtraCalls::Placed>& door_b) const;

    // --- scaffolding and dig-here blocks ---------------------------------------------------
    // A right-click on a scaffolding block: the item the wanted block asks for, from the hand
    // first, else the main list, turns it into that block (the lowest of a column first).
    // The stack to keep in the hand.
    ItemStack place_node_using_support_setup(Pos pos, const ObjectRef& clicker,
                                             ItemStack itemstack);
    // A right-click on a dig-here block: digs the highest block still in the way below it, or
    // puts scaffolding into the highest emptied cell, or at last removes itself.
    ItemStack dig_node_using_dig_here_indicator(Pos pos, const ObjectRef& clicker,
                                                ItemStack itemstack);

    // --- landscape backup ----------------------------------------------------------------------
    // "backup_" + owner + "_" + x:y:z of the start corner + "_0_0".
    static std::string backup_base_name(const std::string& owner, Pos start);
    // Saves the area once for the chest (metadata `meta`), with its sidecar, then empties its
    // metadata and stores the corners; the base name, or nothing when nothing was saved (not
    // the owner, containers of the area holding items, the files not written).
    std::optional<std::string> backup_landscape(NodeMeta& meta, Pos start_pos, Pos end_pos,
                                                const std::string& pname, bool overwrite);
    // Puts the chest's saved landscape back at once (with `force` or "creative"), else starts
    // rebuilding it as scaffolding; the player is told by chat.
    void restore_landscape(NodeMeta& meta, const std::string& pname, bool force, Pos chest_pos);
    // Whether some block inventory of the box holds an item.
    bool area_holds_items(Pos p1, Pos p2) const;

    // --- build chest ----------------------------------------------------------------------------
    // Null until its load step has run.
    std::unique_ptr<BuildChest> build_chest;
    // The list file's lines as buildings under "main"; a file that does not read adds nothing.
    void add_files_to_menu(const std::string& list_file, const std::string& prefix);
    // The world's "schems" folder under "import from world" and "landscape backups".
    void add_files_to_menu_from_directory();
    // Reads the building and stores it with its statistic; nothing when the read fails.
    const BuildingEntry* read_building(const std::string& building_name);
    static NodeStatistic count_nodes(const Binfo& record);
    // The start position written into the chest at `chest_pos`, or the message why not.
    struct StartPosOrMessage {
        std::optional<Pos> start_pos;
        std::string message;
    };
    StartPosOrMessage get_start_pos(Pos chest_pos, std::optional<std::string> building_name = {},
                                    std::optional<int> param2 = {});
    // Moves `start_pos` as it computes.
    static StartPosResult translate_param2_to_rotation(int param2, Pos& start_pos, Pos size,
                                                       int rotated, int burried,
                                                       const std::vector<int>* orients,
                                                       std::optional<int> yoff);
    std::string show_size_data(const std::string& building_name) const;
    void abort_project_remove_indicators(const NodeMeta& meta);

    // --- build chest screens ---------------------------------------------------------------
    // The chest's screen name and its block kind.
    static constexpr std::string_view BUILD_CHEST = "handle_schematics:build";
    // The page the chest's state gives ("main"; "please_remove" and "finished" build the
    // same); any other page name gives the stored screen. Selecting a building and asking
    // for a preview write into the chest.
    std::string update_uidesc(Pos pos, std::string_view page, const std::string& player,
                              ChestFields& fields);
    // `fields` are those the answered screen offers. Refuses a non-owner at a cell protected
    // against them; else runs the first action of the fields, and stores and shows the next
    // page, which becomes the player's screen context.
    void on_receive_fields(Pos pos, const std::string& screen_name, ChestFields fields,
                           const std::string& player);
    // A group choice page for a submitted group button or its hidden field, else nothing.
    std::optional<std::string> get_uidesc_group_replacement(Pos pos, const ChestFields& fields,
                                                            const std::string& uidesc);
    // For every submitted screen; takes only the chest's screen whose `pos2str` is the chest
    // the player was last shown, and never stops the other handlers.
    bool form_input_handler(const std::string& player, const std::string& screen_name,
                            const ChestFields& fields);
    // A submit of the chest's stored screen, checked against that screen.
    void receive_stored_screen_fields(Pos pos, const ChestFields& fields,
                                      const std::string& player);

    // --- saving an area as a building file ----------------------------------------------
    // The screen so far with the save flow's page for this player at this chest; `form` is
    // set when that page is a save form. The error page takes `error_msg` out of the fields.
    std::string update_uidesc_save_building(std::string uidesc, Pos pos,
                                            const std::string& player, ChestFields& fields,
                                            std::optional<SaveForm>& form) const;
    // This chest becomes the player's end marker, without start marker.
    void set_end_pos(Pos pos, const std::string& player);
    // The start test: the message of the first failing step, or nothing when this chest has
    // become the start marker.
    std::optional<std::string> set_start_pos(Pos pos, const std::string& player);
    void abort_set_start_pos(const std::string& player);
    // Saves the form's area under the submitted name; a refused name or number saves nothing.
    void save_as(Pos pos, ChestFields& fields, const std::string& player, const SaveForm& form);

    // A block kind registered under exactly that name (no alias).
    const NodeDef* registered_node(std::string_view name) const;
    const ItemDef* registered_item(std::string_view name) const;
    Registry& registry() const;

private:
    // Name lists by block kind: a construct callback, an after-place callback.
    void note_callbacks(Binfo& record, const std::string& name) const;
    void fill_ignore(Binfo& record) const;
    void fill_nbt_cells(Binfo& record, std::string_view blocks, std::string_view data) const;
    void init_frame();
    void init_global_replacements();
    void init_bed_detection();
    void init_rotate();
    void create_replacements_group();
    void init_after_read_file();
    void create_node_is_ground();
    void init_discontinued_nodes();
    void init_moreblocks();
    void init_wood();
    void init_realtest();
    void init_orvo2();
    void init_farming();
    void init_roof();
    void init_player_can_provide();
    void init_dirt_is_not_always_dirt();
    void enable_placeholders();
    void init_place_buildings();
    void init_fill_chest();
    void init_build_chest();
    void init_list_file();
    void register_build_chest_node();
    void init_build_chest_screens();
    // The page "main" of a chest nobody has used yet, with its hidden position.
    std::string build_chest_first_screen(Pos pos);
    void read_selected_building(const NodeMeta& meta);
    void run_chest_action(Pos pos, ChestFields& fields, const std::string& player);
    // Backup first; no placement when the chest has no saved landscape afterwards.
    void placement_request(Pos pos, ChestFields& fields, const std::string& player);
    std::string build_chest_header(Pos pos, const NodeMeta& meta) const;
    // update_uidesc, telling whether the page is a save form.
    std::string build_chest_page(Pos pos, std::string_view page, const std::string& player,
                                 ChestFields& fields, std::optional<SaveForm>& form);
    // The project's area as it stands, offered for saving.
    std::string save_current_building_form(Pos pos, const NodeMeta& meta,
                                           std::optional<SaveForm>& form) const;
    std::string build_chest_project_page(Pos pos, const NodeMeta& meta, bool restore) const;
    std::string build_chest_replacement_page(Pos pos, NodeMeta& meta);
    std::string build_chest_menu(Pos pos, const std::vector<std::string>& path);
    std::string select_building(Pos pos, const std::string& name);
    // The names of the building's list as this placement writes them.
    std::vector<NewNode> translate_nodenames(const Binfo& binfo,
                                             const ReplacementsTable& replacements,
                                             const CidTable& cid, bool mirror_x,
                                             bool mirror_z) const;
    // "Needed: " and what the player brings for the wanted block.
    std::string scaffolding_infotext(ContentId wanted) const;
    // The chest's `needed` list (48 slots), `nodes_to_dig` and `nodes_to_place`.
    void write_chest_progress(Pos chest, const std::optional<MissingNodes>& missing,
                              int64_t nodes_to_dig) const;
    // A building as the console names it: "schems/BASE" lies in the world folder.
    std::string console_building_path(const std::string& name) const;
    static std::vector<PackageCommand> placement_commands();
    // Anybody when the block has no owner.
    bool may_use_scaffolding(Pos pos, const ObjectRef& clicker) const;
    // What supplying an item brings besides the block: an empty bucket back, wet soil under
    // a seed, the other half of a bed.
    void after_supply(Pos pos, const ObjectRef& clicker, Inventory& inv, const std::string& item,
                      const std::string& wanted, uint8_t param2);
};

}  // namespace tessera::handle_schematics
