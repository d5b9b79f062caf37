#pragma once
// Readers of what a build chest page offers, for the screen tests.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/screen.h"

namespace tessera::handle_schematics::testing {

using Labels = std::vector<std::string>;

// The values of one arg of every element of a kind that has `name` at `name_arg`.
inline Labels args_of(std::string_view desc, std::string_view kind, size_t name_arg,
                      std::string_view name, size_t arg) {
    Labels out;
    const std::vector<ScreenElement> elements = parse_screen(desc);
    for (const ScreenElement* e : find_elements(elements, kind))
        if (e->arg(name_arg) == name) out.push_back(e->arg(arg));
    return out;
}
inline Labels buttons(std::string_view desc, std::string_view name) {
    return args_of(desc, "button", 2, name, 3);
}
inline Labels labels(std::string_view desc) {
    Labels out;
    const std::vector<ScreenElement> elements = parse_screen(desc);
    for (const ScreenElement* e : find_elements(elements, "label")) out.push_back(e->arg(1));
    return out;
}
inline bool has_label(std::string_view desc, std::string_view text) {
    const Labels l = labels(desc);
    return std::find(l.begin(), l.end(), text) != l.end();
}

}  // namespace tessera::handle_schematics::testing
