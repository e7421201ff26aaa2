#include "world/detach.h"

// Floating-block detection arrives separately; until then removals leave
// hanging pieces in place.
void detachseeds(const MapBox&)
{
}

void detachclear()
{
}
