#pragma once
// The model table, one entry per ModelSlot, loaded at start-up.
#include "render/kv6.h"
#include "simulation/modelslots.h"

extern KV6Model* models[MODEL_SLOT_COUNT];

// Loads the 33 models of the model list with the team colours and pivots,
// checks the player part sizes and sets up the four fixed objects.
int loadmodels();
void freemodels();
// The four fixed objects (intels and bases) as loadmodels sets them up: their
// models and sizes, not yet placed in a world.
void placefixedobjects();
