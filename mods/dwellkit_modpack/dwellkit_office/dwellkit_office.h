#pragma once
// The office of the home-decoration family: a filing cabinet and a two-cell desk, both storage
// with owned, locked twins, a desk globe, and a wall calendar whose info text shows a date that
// a right-click brings up to date.
#include <cstdint>
#include <string>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_office {

class DwellkitOffice : public Package {
public:
    explicit DwellkitOffice(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_office"};

    // "Date (right-click to update):\n2024-03-07" for a wall-clock second, in the server's
    // local calendar.
    std::string calendar_text(int64_t wall_seconds) const;

private:
    void register_storage();
    void register_globe_and_calendar();
    void register_recipes();
};

}  // namespace tessera::dwellkit_office
