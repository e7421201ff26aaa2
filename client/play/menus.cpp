// The team and weapon menus: choosing both while joining, changing either later.
#include "client/play/menus.h"

#include "client/play/bindings.h"
#include "client/play/keys.h"
#include "client/play/localplayer.h"
#include "client/play/outgoing.h"
#include "client/session/clientstate.h"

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

// Joining takes either key; a joined player changes only with the key of
// the other choice.
int choice(int current)
{
    return client.joining ? menuchoice() : otherchoice(current);
}

void teammenu(PlayerState& p)
{
    int team = choice(p.team);
    if (team < 0)
        return;
    client.teammenu = 0;
    if (client.joining) {
        p.team = team;
        client.weaponmenu = 1;
    } else {
        sendsetupchange(0, team);
    }
}

void weaponmenu(PlayerState& p)
{
    int weapon = choice(p.weapon);
    if (weapon < 0)
        return;
    client.weaponmenu = 0;
    p.weapon = weapon;
    if (client.joining)
        sendjoin(p.team, weapon, client.name);
    else
        sendsetupchange(1, weapon);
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
        if (actiontaken(ACTION_TEAMMENU))
            client.teammenu = 1;
        else if (actiontaken(ACTION_WEAPONMENU))
            client.weaponmenu = 1;
    }
}
