#pragma once
// The world's moving objects on the client: grenades, tracers and falling
// chunks.

void spawngrenade(int player, float explodetime);
void updateobject(int index);
void shattermodel(int index);
// Removes object index (the last object moves into its record).
void removeobject(int index);
// Every object past the fixed four goes, falling chunks with their models.
void objectsreset();
