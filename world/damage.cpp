#include "world/damage.h"

// Damage marks arrive separately; until then there is nothing to forget.
void damageforget(int, int, int)
{
}
