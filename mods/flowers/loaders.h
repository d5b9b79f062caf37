#pragma once
// The package's topic files hand their parts to the table here; flowers.cpp calls them.

namespace tessera::flowers {

class Flowers;

void install_spread(Flowers& f);       // spread.cpp: the default flower_spread, mushroom_spread
void install_decorations(Flowers& f);  // decorations.cpp: the two decoration sets
void register_waterlily(Flowers& f);   // waterlily.cpp

}  // namespace tessera::flowers
