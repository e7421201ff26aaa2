#pragma once
// The game's sound effects, each made by a short recipe.
#include "tools/bake/synth.h"

struct SoundRecipe {
    const char* name; // file name under wav/ without ".wav"
    Samples (*make)();
};

extern const SoundRecipe SOUND_RECIPES[];
extern const int SOUND_RECIPE_COUNT;

// The finished samples of a recipe, ready for encodewav.
Samples bakesound(const SoundRecipe& recipe);
