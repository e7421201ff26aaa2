// The team and weapon menus: choosing both while joining, changing either later.
#include "client/clientstate.h"
#include "client/controlsteps.h"
#include "client/keys.h"
#include "client/localplayer.h"
#include "client/outgoing.h"

namespace {

// Key 1 or 2 taken: 0 or 1, else -1. Both keys are taken together.
int menuchoice()
{
    int one = keytaken(KEY_1);
    int two = keytaken(KEY_2);
    if (one)
        return 0;
    if (two)
        return 1;
    return -1;
}

// The other of two choices, when its key (1 for 0, 2 for 1) is held or
// tapped; the keys are then taken. Else -1.
int otherchoice(int current)
{
    int other = current == 0 ? 1 : 0;
    if (!KeyLatch[other == 0 ? KEY_1 : KEY_2])
        return -1;
    menuchoice();
    return other;
}

void teammenu(PlayerState& p)
{
    if (client.joining) {
        int team = menuchoice();
        if (team < 0)
            return;
        p.team = team;
        client.teammenu = 0;
        client.weaponmenu = 1;
        return;
    }
    // Only the other team's key changes anything.
    int team = otherchoice(p.team);
    if (team < 0)
        return;
    sendsetupchange(0, team);
    client.teammenu = 0;
}

void weaponmenu(PlayerState& p)
{
    if (client.joining) {
        int weapon = menuchoice();
        if (weapon < 0)
            return;
        p.weapon = weapon;
        sendjoin(p.team, weapon, p.name);
        client.weaponmenu = 0;
        return;
    }
    int weapon = otherchoice(p.weapon);
    if (weapon < 0)
        return;
    p.weapon = weapon;
    sendsetupchange(1, weapon);
    client.weaponmenu = 0;
}

} // namespace

void handlemenus()
{
    PlayerState* p = localstate();
    if (!p)
        return;
    if (client.teammenu) {
        teammenu(*p);
    } else if (client.weaponmenu) {
        weaponmenu(*p);
    } else if (!client.joining) {
        if (keytaken(KEY_COMMA))
            client.teammenu = 1;
        else if (keytaken(KEY_PERIOD))
            client.weaponmenu = 1;
    }
}
