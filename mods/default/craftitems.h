#pragma once
// Craft items and the writable book.
// Part of the `default` table (see default.h).
//
// A blank book ("default:book") is written once and becomes "default:book_written", whose
// stack metadata holds "title", "text", "owner", "description", "page" and "page_max". Its
// owner gets the editor when using it, everyone else the reader, page by page. Both screens
// are shown under BOOK_SCREEN.
#include <cstddef>
#include <string>
#include <string_view>

namespace tessera {
class ItemStack;
class ObjectRef;
}  // namespace tessera

namespace tessera::default_ {

inline constexpr std::string_view BOOK_SCREEN = "default:book";

// Book limits; lengths are bytes of the text as submitted.
inline constexpr size_t lpp = 14;  // lines per page
inline constexpr size_t max_title_size = 80;
inline constexpr size_t short_title_size = 35;  // shown in the description of a cut title
inline constexpr size_t max_text_size = 10000;

struct CraftItems {
    // The use action of both books: shows the editor to the book's owner (anyone for a blank
    // book) and the reader to everyone else, and returns the stack to wield, with the fields
    // of an older book's legacy table moved into its metadata.
    ItemStack book_on_use(ItemStack stack, const ObjectRef& user) const;
};

// The longest prefix of `text` of at most `max_bytes` bytes that does not end inside a UTF-8
// character.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes);

}  // namespace tessera::default_
