#include "mods/creative/creative.h"

namespace tessera::creative {

void Creative::load() {}

}  // namespace tessera::creative
