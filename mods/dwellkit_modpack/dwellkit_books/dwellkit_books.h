#pragma once
// Writable books of the home-decoration family, in six colours, lying as blocks on a surface.
// A punch opens or closes one; right-clicking an open book shows its owner (or anyone, while it
// has none) an editing screen and everybody else a reading screen, and the first to save
// becomes the owner. Dug, a book goes into the digger's inventory as a closed book item that
// carries title, text and owner in its single-text metadata, and placing it writes them back.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
class ItemStack;
struct PointedThing;
}  // namespace tessera

namespace tessera::dwellkit_books {

inline constexpr std::array<std::string_view, 6> COLOURS{"red",    "green", "blue",
                                                         "violet", "grey",  "brown"};
inline constexpr std::string_view CLOSED_PREFIX = "dwellkit:book_";
inline constexpr std::string_view OPEN_PREFIX = "dwellkit:book_open_";
inline constexpr std::string_view SCREEN = "dwellkit:book_form";

// What a book holds, as kept in block metadata and carried by the item.
struct BookText {
    std::string title, text, owner;
};

class DwellkitBooks : public Package {
public:
    explicit DwellkitBooks(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_books"};

    // The cell of the book whose screen each player was shown last; forgotten on the next
    // submission of a book screen and when the player leaves.
    std::map<std::string, Pos, std::less<>> player_current_book;

    // The two screens, titles and texts escaped.
    std::string editor_screen(const BookText& book) const;
    std::string reader_screen(const BookText& book) const;

    // The colour word of a book block kind, open or closed; nothing for other names.
    static std::optional<std::string> colour_of(std::string_view kind);

    // The block callbacks.
    std::optional<ItemStack> place_book(ItemStack stack, const ObjectRef& placer,
                                        const PointedThing& pt, const std::string& colour);
    bool dig_book(Pos pos, const Node& node, const ObjectRef& digger);
    void punch_book(Pos pos, const Node& node);
    void show_book(Pos pos, const ObjectRef& clicker);
    // Submissions of every screen; true when it was a book screen.
    bool receive_fields(const std::string& player, const std::string& screen_name,
                        const Fields& fields);

private:
    void register_books();
    void register_recipes_and_aliases();
};

}  // namespace tessera::dwellkit_books
