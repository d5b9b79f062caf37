#pragma once
// The mailbox `inbox:empty`: its owner sees a box of 32 slots and may take what lies in it;
// everybody else sees a single drop slot through which a stack falls into the owner's box, and
// can take nothing out. A holder of "protection_bypass" counts as the owner while holding the
// special key.
#include <string>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::inbox {

class Inbox : public Package {
public:
    explicit Inbox(Game& game) : Package(game) {}
    void load() override;

    Translator S{"inbox"};

    static constexpr const char* MAILBOX = "inbox:empty";
    static constexpr const char* SCREEN = "inbox:mailbox";

    // The owner's screen: the whole box.
    static std::string get_inbox_uidesc(Pos pos);
    // Everybody else's: the drop slot.
    static std::string get_inbox_insert_uidesc(Pos pos);
    // The player's name is the box's "owner", or the player holds "protection_bypass" and is
    // holding the special key right now.
    bool passes_owner_test(Pos pos, const ObjectRef& player);
};

}  // namespace tessera::inbox
