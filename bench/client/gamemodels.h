#pragma once
// The baked models of the game folder, loaded once for the client benchmarks.
// 1 when loaded, 0 when the game's models are not built.
int gamemodels();
