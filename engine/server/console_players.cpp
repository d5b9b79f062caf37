// Console commands about players: joining, leaving, talking, what they hold, where they are and
// how they look.
#include <cctype>
#include <cmath>
#include <optional>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/core/setting_table.h"
#include "engine/media/events.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/console.h"
#include "engine/server/console_run.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/privileges.h"

namespace tessera::console {

namespace {

constexpr double PI = 3.14159265358979323846;

// Pairs a key word with a pointer to the PlayerControls flag it sets, so keys can switch on a flag
// by name without a branch per key.
struct KeyName {
    const char* name;
    bool PlayerControls::*member;
};
// The error text in keys lists these names by hand, so a key added here has to be added there and
// to the help row as well.
const KeyName KEY_NAMES[] = {
    {"up", &PlayerControls::up},       {"down", &PlayerControls::down},
    {"left", &PlayerControls::left},   {"right", &PlayerControls::right},
    {"jump", &PlayerControls::jump},   {"sneak", &PlayerControls::sneak},
    {"aux1", &PlayerControls::aux1},   {"dig", &PlayerControls::dig},
    {"place", &PlayerControls::place},
};

// A language code as clients report them: two or three lower-case letters, optionally a
// region after "_" or "-" ("en", "pt_BR", "zh-Hant").
bool valid_language(std::string_view code) {
    size_t i = 0;
    while (i < code.size() && code[i] >= 'a' && code[i] <= 'z') ++i;
    // i now counts the leading lower-case letters: 2 for pt_BR, 0 for EN and 7 for english, so the
    // last two are refused here.
    if (i < 2 || i > 3) return false;
    if (i == code.size()) return true;
    if (code[i] != '_' && code[i] != '-') return false;
    const std::string_view region = code.substr(i + 1);
    // Two to four letters or digits, so BR, 419 and Hant pass, while pt_ with an empty region
    // fails.
    if (region.size() < 2 || region.size() > 4) return false;
    for (char c : region)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

void join(Run& r) {
    std::string name(r.arg(0));
    if (!Players::valid_name(name)) fail("bad player name: " + in_quotes(name));
    if (r.server.players().is_online(name)) fail("player " + name + " is already in");
    // A console player's client reports English unless the line names another code; "-" is a
    // client that reports none.
    std::string language = r.args() > 1 ? std::string(r.arg(1)) : "en";
    if (language == "-") language.clear();
    else if (!valid_language(language)) fail("bad language code: " + in_quotes(language));
    if (!r.server.players().join(name, language).is_valid())
        fail("player " + name + " cannot join");
    if (r.server.setting_table().get_bool("console_join_hud")) return;
    // The bars and flags every join gets stay out of a transcript about something else.
    EventLog& log = r.server.events();
    // The log is drained and the events to keep are recorded again in the order they came out. The
    // filter goes by kind and text prefix alone, so events of other kinds, and hud events that
    // start differently, stay in the transcript.
    for (Event& e : log.drain()) {
        const bool join_hud =
            e.kind == "hud" && (e.text.rfind("add ", 0) == 0 || e.text.rfind("flags ", 0) == 0);
        if (!join_hud) log.record(std::move(e));
    }
}

void leave(Run& r) {
    // Called for its check alone: it throws when the name is malformed or the player is not in,
    // and the returned reference is not needed.
    r.online(r.arg(0));
    r.server.players().leave(std::string(r.arg(0)));
}

void chat(Run& r) {
    r.online(r.arg(0));
    r.server.chat().receive(std::string(r.arg(0)), r.rest(1));
}

void give(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    // The stack string may contain spaces, so it is taken as the rest of the line from argument 1.
    // An empty stack or unknown item throws here, before the inventory is touched.
    ItemStack s = r.stack(r.rest(1));
    Inventory* inv = p.get_inventory();
    InventoryList* main = inv ? inv->find_list("main") : nullptr;
    if (!main) fail("player " + std::string(r.arg(0)) + " has no main list");
    // Tried on a copy first so that a stack that does not fit changes nothing.
    InventoryList trial = *main;
    // add_item returns what did not fit, so anything left over means refusal. With room for 40 of
    // 50 items the trial holds the 40, the command fails and the real list keeps its old contents.
    if (!trial.add_item(s).empty())
        fail("no room for " + echo(s.to_string()) + " in the main list of " + std::string(r.arg(0)));
    *main = std::move(trial);
}

void wield(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    Player* pl = p.player();
    // Slots are counted from 1 on the console and from 0 in the player, so slot 3 becomes index 2.
    // The upper bound is this player's own hotbar size, not a constant.
    int slot = static_cast<int>(parse_whole(r.arg(1), "slot", 1, pl->hotbar_itemcount()));
    pl->set_wield_index(slot - 1);
}

void look(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    double yaw = parse_real(r.arg(1), "yaw");
    double pitch = parse_real(r.arg(2), "pitch");
    // parse_real has already refused infinities and NaN, which matters because a NaN would slip
    // through both of these comparisons.
    if (std::fabs(yaw) > 360) fail("yaw " + in_quotes(r.arg(1)) + " is outside -360..360");
    if (std::fabs(pitch) > 90) fail("pitch " + in_quotes(r.arg(2)) + " is outside -90..90");
    // The setters are given radians: a pitch of 90 becomes about 1.5708. Yaw is not wrapped, so
    // -90 is passed on as about -1.5708.
    p.set_look_horizontal(yaw * PI / 180);
    p.set_look_vertical(pitch * PI / 180);
}

void move(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    Vec3 to = parse_point(r.arg(1));
    // The target cell is made present before the player is put there, and the velocity is cleared
    // so that motion from the old place does not carry on at the new one.
    r.server.emerge_cell(to.round());
    p.set_velocity({});
    p.set_pos(to);
}

void keys(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    // The new set replaces the previous one as a whole, because c starts from its defaults and not
    // from the controls in force. Holding jump and then sending up alone therefore lets go of
    // jump.
    PlayerControls c;
    if (r.args() == 2) {
        // A trailing comma gives an empty last piece, which is refused as an unknown key. The
        // throw comes before set_player_control, so one bad word leaves the held keys unchanged.
        for (std::string_view k : split_commas(r.arg(1))) {
            bool found = false;
            for (const KeyName& kn : KEY_NAMES)
                if (k == kn.name) {
                    c.*kn.member = true;
                    found = true;
                }
            if (!found)
                fail("unknown key " + in_quotes(k) +
                     " (up, down, left, right, jump, sneak, aux1, dig, place)");
        }
    }
    p.player()->set_player_control(c);
}

void hp(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    const int hp = static_cast<int>(parse_whole(r.arg(1), "health", 0, 65535));
    p.set_hp(hp, HpChangeReason::of("set_hp"));
}

void respawn(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    if (p.get_hp() > 0) fail("player " + std::string(r.arg(0)) + " is not dead");
    r.server.objects().respawn_player(p);
}

// Package keys only: the engine's own ("*pos", "*inventory", ...) have commands of their own.
void record(Run& r) {
    const std::string name = r.known_player(r.arg(0));
    for (const auto& [k, v] : r.server.players().record_of(name)) {
        if (k.empty() || k[0] == '*') continue;
        r.out.push_back("record " + name + " " + Console::percent_encode(k) + "=" +
                        Console::percent_encode(v));
    }
}

void setrecord(Run& r) {
    const std::string name = r.known_player(r.arg(0));
    auto key = Console::percent_decode(r.arg(1));
    if (!key) fail("bad percent-encoding in " + in_quotes(r.arg(1)));
    // Tested after decoding, so %2Apos is recognised as *pos and refused too.
    if (key->empty() || (*key)[0] == '*')
        fail("key " + in_quotes(r.arg(1)) + " is not a package key of the player record");
    // The optional starts out holding an empty string, which is what gets written when no VALUE is
    // given. It loses its value only when decoding fails, so the error below reads argument 2 only
    // when there is one.
    std::optional<std::string> value = std::string();
    if (r.args() == 3) value = Console::percent_decode(r.arg(2));
    if (!value) fail("bad percent-encoding in " + in_quotes(r.arg(2)));
    if (!r.server.players().set_record(name, *key, *value))
        fail("cannot write the record of " + name);
}

void player(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    std::string name(r.arg(0));
    Vec3 pos = p.get_pos().value_or(Vec3{});
    // Angles are converted from radians back to degrees, the reverse of what look does, so these
    // figures can be compared with the arguments of that command.
    r.out.push_back("player " + name + " hp=" + std::to_string(p.get_hp()) +
                    " breath=" + std::to_string(p.get_breath()) + " pos=(" + point_text(pos) +
                    ") yaw=" + num(p.get_look_horizontal() * 180 / PI, 3) +
                    " pitch=" + num(p.get_look_vertical() * 180 / PI, 3) +
                    " wield=" + p.get_wielded_item().to_string() +
                    " privs=" + privs_to_string(r.server.players().get_privs(name)));
}

// One texture of a list: percent-encoded, its commas too, so that the list splits at commas.
std::string list_word(std::string_view text) {
    std::string out;
    // Commas are replaced after encoding; the other way round the percent sign of %2C would be
    // encoded again. The texture a,b.png comes out as a%2Cb.png.
    for (char c : Console::percent_encode(text)) {
        if (c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

void looks(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    const ObjectProperties props = p.get_properties().value_or(ObjectProperties{});
    std::string line = "looks " + std::string(r.arg(0)) + " visual=" + list_word(props.visual) +
                       " mesh=" + list_word(props.mesh) + " textures=";
    for (size_t i = 0; i < props.textures.size(); ++i)
        line += (i ? "," : "") + list_word(props.textures[i]);
    if (std::optional<ObjectAnimation> a = p.get_animation())
        line += " frames=" + num(a->frames.x, 3) + "," + num(a->frames.y, 3) +
                " speed=" + num(a->speed, 3);
    else
        line += " frames=- speed=-";
    const Vec3 size = props.visual_size;
    const PhysicsOverride& physics = p.player()->get_physics_override();
    line += " size=" + num(size.x, 3) + "," + num(size.y, 3) + "," + num(size.z, 3) +
            " eye_height=" + num(props.eye_height, 3) + " zoom_fov=" + num(props.zoom_fov, 3) +
            " physics=" + num(physics.speed, 3) + "," + num(physics.jump, 3) + "," +
            num(physics.gravity, 3);
    r.out.push_back(line);
}

}  // namespace

// The trailing true marks chat and give, the two handlers here that read the rest of the line as
// one text with Run::rest.
CommandSection player_commands() {
    return {"Players",
            {
                {"join NAME [LANG]",
                 "the player joins (created when new), its client reporting language LANG "
                 "(default en; - for none)",
                 join},
                {"leave NAME", "the player leaves", leave},
                {"chat NAME TEXT", "the player says TEXT; a /command runs that chat command", chat,
                 true},
                {"give NAME STACKSTRING",
                 "adds the stack to the player's main list (unknown items and a stack that does "
                 "not fit whole are refused)",
                 give, true},
                {"wield NAME SLOT", "wields hotbar slot SLOT (1..hotbar size)", wield},
                {"look NAME YAW PITCH",
                 "look direction in degrees (yaw -360..360, pitch -90..90, down +)", look},
                {"move NAME x,y,z", "puts the player there (the area is made present)", move},
                {"keys NAME [KEY,KEY...]",
                 "holds these keys until the next keys (none: release all); keys: up down left "
                 "right jump sneak aux1 dig place",
                 keys},
                {"hp NAME N",
                 "sets the player's health to N (0..65535, cut to the maximum) as a health "
                 "change of reason set_hp, through the modifiers and observers",
                 hp},
                {"respawn NAME", "a dead player respawns (health back, the respawn handlers)",
                 respawn},
                {"player NAME",
                 "player NAME hp=N breath=N pos=(x,y,z) yaw=DEG pitch=DEG wield=STACK privs=a,b",
                 player},
                {"record NAME",
                 "record NAME KEY=VALUE per package key of a known player's record "
                 "(percent-encoded)",
                 record},
                {"setrecord NAME KEY [VALUE]",
                 "writes a package key of a known player's record (percent-encoded; no VALUE "
                 "removes it; engine keys, starting with *, are refused)",
                 setrecord},
                {"looks NAME",
                 "looks NAME visual=V mesh=M textures=T,T... frames=FIRST,LAST speed=FPS "
                 "size=X,Y,Z eye_height=H zoom_fov=DEG physics=SPEED,JUMP,GRAVITY (names "
                 "percent-encoded, commas inside as %2C; frames=- speed=- before any animation)",
                 looks},
            }};
}

}  // namespace tessera::console
