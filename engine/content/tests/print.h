#pragma once
// Readable test failure messages for content types.
#include <ostream>

#include "engine/content/item_stack.h"

namespace tessera {

inline void PrintTo(const ItemStack& s, std::ostream* os) {
    *os << '"' << s.to_string() << '"';
}

}  // namespace tessera
