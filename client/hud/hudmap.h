#pragma once
// The map image behind the full map and the minimap.

void buildmapimage();
