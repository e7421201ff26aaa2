// Block damage marks: a ring of the 32 latest hit blocks with their colour
// before the first hit, so that a block left alone recovers it.
#include "world/damage.h"

#include <cstring>

#include "world/voxelmap.h"

DamageRing damagering;

namespace {

DamageMark& markat(int i)
{
    return damagering.marks[(damagering.start + i) % DAMAGE_MARK_SLOTS];
}

// Each colour channel loses a quarter; the shade byte stays.
void darken(uint32_t* word)
{
    uint32_t c = *word;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t channel = (c >> shift) & 255;
        c = (c & ~(255u << shift)) | ((channel - channel / 4) << shift);
    }
    *word = c;
}

void restore(const DamageMark& mark)
{
    mapsetcolor(mark.x, mark.y, mark.z, uint32_t(mark.savedcolor) & 0x00FFFFFFu);
}

// Drops mark i by moving the oldest mark into its slot.
void dropmark(int i)
{
    markat(i) = markat(0);
    damagering.count--;
    damagering.start = (damagering.start + 1) % DAMAGE_MARK_SLOTS;
}

} // namespace

int damagehit(int x, int y, int z, float now)
{
    if (z >= MAP_DEPTH - 2)
        return 0; // the two lowest layers take no damage
    for (int i = 0; i < damagering.count; i++) {
        DamageMark& mark = markat(i);
        if (mark.x != x || mark.y != y || mark.z != z)
            continue;
        if (uint32_t* word = mapcolorslotfast(x, y, z))
            darken(word);
        mark.hits++;
        mark.expires = now + DAMAGE_RECOVERY_SECONDS;
        return mark.hits == 3;
    }
    // Only a voxel with a colour word can be marked: there is nothing to
    // darken or to restore later otherwise.
    uint32_t* word = mapcolorslot(x, y, z);
    if (!word)
        return 0;
    if (damagering.count == DAMAGE_MARK_SLOTS) {
        restore(markat(0));
        damagering.start = (damagering.start + 1) % DAMAGE_MARK_SLOTS;
    } else {
        damagering.count++;
    }
    markat(damagering.count - 1) = {x, y, z, int(*word), 1, now + DAMAGE_RECOVERY_SECONDS};
    darken(word);
    return 0;
}

void damageexpire(float now)
{
    // A drop moves the oldest mark, already looked at, into slot i and the
    // marks after it down by one: the same index is looked at again. (Moving
    // on would skip a mark each time, and a ring of marks expiring together
    // would take several calls, seconds past their time, to recover.)
    for (int i = 0; i < damagering.count;) {
        DamageMark& mark = markat(i);
        if (now > mark.expires) {
            restore(mark);
            dropmark(i);
        } else {
            i++;
        }
    }
}

void damageforget(int x, int y, int z)
{
    for (int i = 0; i < damagering.count; i++) {
        const DamageMark& mark = markat(i);
        if (mark.x == x && mark.y == y && mark.z == z) {
            dropmark(i);
            return;
        }
    }
}

void damagereset()
{
    memset(&damagering, 0, sizeof damagering);
}
