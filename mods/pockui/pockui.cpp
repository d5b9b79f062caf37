#include "mods/pockui/pockui.h"

namespace tessera::pockui {

void Pockui::load() {}

}  // namespace tessera::pockui
