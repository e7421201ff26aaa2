/*
 * Limits each client's message rate with one float per client, so fractions of a message carry
 * over between ticks.
 */
#include "server/budget.h"

#include "server/spectators.h"
#include "simulation/player.h"

namespace {

float budget[MAX_PLAYERS + SPECTATORS_MAX];

} // namespace

void budgetreset(int slot)
{
    budget[slot] = MESSAGE_BUDGET_BURST;
}

void budgetrefill(float dt)
{
    for (float& b : budget) {
        b += dt * MESSAGE_BUDGET_PER_SECOND;
        if (b > MESSAGE_BUDGET_BURST)
            b = MESSAGE_BUDGET_BURST;
    }
}

int budgetspend(int slot)
{
    // At 0.9 this refuses and takes nothing.
    if (budget[slot] < 1.0f)
        return 0;
    budget[slot] -= 1.0f;
    return 1;
}
