/*
 * Runs the falling-blocks arcade cabinet: its placing, its screens and its game loop. Timer ticks
 * and button presses both end in step(), which loads the game of the cabinet at that position,
 * applies the tick or the press, and writes the new screen and the serialized game back to the
 * block's metadata. The metadata is the lasting copy; games_ is a cache that counts only while its
 * text equals the stored record. load() fetches the default package first, because both screens
 * use its backgrounds.
 */
#include "mods/dwellkit_modpack/computer/computer.h"

#include <optional>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/pos.h"
#include "engine/core/serialize.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/screen.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::computer {

namespace {

constexpr const char* ARCADE = "computer:tumblix_arcade";
// The metadata key of the serialized game. Under another key, step() would find no record in
// cabinets already placed and treat them as having no game.
constexpr const char* RECORD = "tumblix";
// Seconds between two ticks of the falling piece.
constexpr double TICK = 0.3;

// button  field        label  x    y
const struct {
    // The name the submission carries. step() looks for "new" itself and hands the rest to key(),
    // so these strings must agree with both.
    const char* field;
    const char* label;
    const char* at;
    const char* size;
    // Translated labels are also escaped, because a translation may contain characters that have a
    // meaning in the screen text; the arrow signs go in as they are.
    bool translated;
} BUTTONS[] = {
    {"left", "<", "3,4.5", "0.6,0.6", false},
    {"rotateleft", "L", "3.6,4.5", "0.6,0.6", true},
    {"down", "v", "4.2,4.5", "0.6,0.6", false},
    {"drop", "V", "4.2,5.3", "0.6,0.6", false},
    {"rotateright", "R", "4.8,4.5", "0.6,0.6", true},
    {"right", ">", "5.4,4.5", "0.6,0.6", false},
    {"new", "New Game", "3.5,3", "2,2", true},
};

}  // namespace

Computer::Computer(Game& game) : Package(game) {}

void Computer::load() {
    default_ = &game().get<default_::Default>();
    register_devices();
    register_consoles();
    register_device_recipes();
    register_arcade();
}

// Its one button sends the field "new", the same as New Game on the running screen, so step()
// needs no special case for the first start.
std::string Computer::first_screen() const {
    const default_::Default& d = *default_;
    return "size[5.9,5.7]button[2,2.5;2,2;new;" + escape(S("New Game")) + "]" + d.gui_bg +
           d.gui_bg_img + d.gui_slots;
}

std::string Computer::game_screen(const TumblixGame& g) const {
    const default_::Default& d = *default_;
    // Board and preview come as ready strings kept in the game, while the falling piece is drawn
    // anew from its position and rotation on each call.
    std::string out = "size[5.9,5.7]image[0,0;3.55,6.66;computer_black.png]" + g.boardstring +
                      g.previewstring + draw_shape(g.cur, g.x, g.y, g.rot, 0, 0);
    out += "label[3.8,0.1;" + S("Next...") + "]";
    out += "label[3.8,2.7;" + S("Score: ") + std::to_string(g.score) + "]";
    for (const auto& b : BUTTONS)
        out += std::string("button[") + b.at + ";" + b.size + ";" + b.field + ";" +
               (b.translated ? escape(S(b.label)) : std::string(b.label)) + "]";
    return out + d.gui_bg + d.gui_bg_img + d.gui_slots;
}

bool Computer::step(Pos pos, const Fields* fields) {
    Server& s = server();
    World& w = s.world();
    const NodeMeta* stored = w.find_meta(pos);
    const std::string text = stored ? stored->get_string(RECORD) : std::string();
    std::optional<TumblixGame> game;
    auto known = games_.find(pos);
    // A matching text means nothing else has touched the record, so the parsed copy is used. After
    // a restart the map is empty and the record is read back from the metadata.
    if (known != games_.end() && known->second.first == text) {
        game = known->second.second;
    } else if (!text.empty()) {
        const std::optional<Value> record = deserialize(text);
        game = record ? from_record(*record) : std::nullopt;
        if (!game) {
            // A record no game wrote (an edited world, a building file): no game at all.
            s.log().warning("computer: the arcade at " + pos_to_string(pos) +
                            " holds no valid game; it starts afresh");
            NodeMeta& meta = w.get_meta(pos);
            meta.set_string(RECORD, "");
            meta.set_string("uidesc", first_screen());
            // Stopped by hand, because a submission ignores the value returned below. The press
            // that met the bad record is not acted on; the player starts again from the first
            // screen.
            w.get_node_timer(pos).stop();
            games_.erase(pos);
            return false;
        }
    }

    bool go_on = true;
    if (fields) {
        if (fields->count("new")) {
            // Replaces a running game too, and starts the timer again in case the last game had
            // ended.
            game = new_game(s.random());
            w.get_node_timer(pos).start(TICK);
        } else if (game) {
            key(*game, *fields);
        }
    } else if (game) {
        go_on = tick(*game, s.random());
    }

    if (game) {
        NodeMeta& meta = w.get_meta(pos);
        meta.set_string("uidesc", game_screen(*game));
        std::string stored_text = serialize(to_record(*game));
        meta.set_string(RECORD, stored_text);
        // The text is moved into the cache after it has been stored; the two must be identical, or
        // the next step would parse the record again.
        games_[pos] = {std::move(stored_text), std::move(*game)};
    }
    return go_on;
}

// Puts down a cabinet that is two cells high but occupies one block. Both cells must be free of
// protection and the upper one must be air. Each refusal returns the stack untouched, and one item
// is taken only after set_node has succeeded.
std::optional<ItemStack> Computer::place_arcade(ItemStack stack, const ObjectRef& placer,
                                                const PointedThing& pt) {
    if (pt.type != PointedThing::Type::Node) return stack;
    Server& s = server();
    World& w = s.world();
    Routines& r = s.routines();
    const Pos target = pt.above;
    const std::string name = placer.get_player_name();
    if (r.is_protected(target, name) || r.is_protected(target.above(), name)) return stack;
    // Only a loaded cell that can be built over takes the cabinet (never a chest's cell).
    const std::optional<Node> here = w.get_node_or_nil(target);
    if (!here || here->name == "ignore" || !w.def_at(target).buildable_to) return stack;
    if (w.get_node(target.above()).name != "air") {
        s.chat().send_player(name, S("No room for place the Arcade!"));
        return stack;
    }
    // Without a valid placer the cabinet gets facing 0.
    const int facing = placer.is_valid() ? dir_to_facedir(placer.get_look_dir()) : 0;
    if (!w.set_node(target, Node{ARCADE, 0, uint8_t(facing)})) return stack;
    stack.take_item(1);
    return stack;
}

void Computer::register_arcade() {
    Server& s = server();
    NodeDef def;
    def.name = ARCADE;
    def.description = S("Tumblix Arcade");
    def.drawtype = "mesh";
    def.mesh = "tumblix_arcade.obj";
    def.tiles = {"tumblix_arcade.png"};
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.groups = {{"snappy", 3}};
    NodeBox box;
    box.type = "fixed";
    // From -0.5 to 1.5 in y, two cells high, which is why placing checks the cell above.
    box.fixed = {{-0.5, -0.5, -0.5, 0.5, 1.5, 0.5}};
    def.selection_box = box;
    def.collision_box = box;
    def.on_rotate = &screwdriver::Screwdriver::rotate_simple;
    def.on_construct = [this](Pos pos) {
        server().world().get_meta(pos).set_string("uidesc", first_screen());
    };
    def.on_place = [this](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
        return place_arcade(std::move(stack), placer, pt);
    };
    def.on_timer = [this](Pos pos, double) { return step(pos, nullptr); };
    // Drops the cached game along with the block. Without this the entry would stay in the map,
    // although the text comparison in step() would keep it from reaching a new cabinet.
    def.on_destruct = [this](Pos pos) { games_.erase(pos); };
    def.on_receive_fields = [this](Pos pos, const std::string&, const Fields& fields,
                                   const ObjectRef&) { step(pos, &fields); };
    s.registry().register_node(std::move(def));

    const std::string plastic = "vuviv_irozudedo:plastic_sheet";
    const std::string crystal = "vuviv_irozudedo:energy_crystal_simple";
    s.crafting().register_shaped(ARCADE, {{plastic, crystal, plastic},
                                          {"dye:black", "default:glass", "dye:black"},
                                          {plastic, crystal, plastic}});
}

}  // namespace tessera::computer
