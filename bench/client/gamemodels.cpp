// The baked models of the game folder, loaded once for the client benchmarks.
#include "client/view/models.h"
#include "gamemodels.h"

#include <unistd.h>


int gamemodels()
{
    static int loaded = -1;
    if (loaded < 0) {
        char cwd[4096];
        loaded = 0;
        if (getcwd(cwd, sizeof cwd) && chdir(GAME_DIR) == 0) {
            if (access("kv6/PLAYERHEAD.kv6", R_OK) == 0) {
                loadmodels();
                loaded = 1;
            }
            if (chdir(cwd) != 0)
                loaded = 0;
        }
    }
    return loaded;
}

