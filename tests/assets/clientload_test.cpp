// The baked models through the client's own model loading: the whole model
// list from the game folder, team copies coloured, the player part sizes
// checked by the client itself (a mismatch would end the program).
#include <gtest/gtest.h>

#include <unistd.h>

#include "client/session/clientstate.h"
#include "client/view/models.h"

namespace {

TEST(ClientModels, TheClientLoadsEveryBakedModelAndAcceptsThePlayerParts)
{
    ASSERT_EQ(chdir(GAME_DIR), 0);
    ASSERT_EQ(loadmodels(), 0);
    for (int slot = 0; slot < MODEL_SLOT_COUNT; slot++)
        ASSERT_TRUE(models[slot]) << slot;
    // The team copies of every part: no black left, their own team's colour shown.
    const struct {
        int blue, green;
    } teamed[] = {{MODEL_PLAYERHEAD_B, MODEL_PLAYERHEAD_G}, {MODEL_PLAYERTORSO_B, MODEL_PLAYERTORSO_G},
                  {MODEL_PLAYERTORSOC_B, MODEL_PLAYERTORSOC_G}, {MODEL_PLAYERARMS_B, MODEL_PLAYERARMS_G},
                  {MODEL_PLAYERDEAD_B, MODEL_PLAYERDEAD_G}, {MODEL_INTEL_B, MODEL_INTEL_G},
                  {MODEL_CP_B, MODEL_CP_G}, {MODEL_TEAM_B, MODEL_TEAM_G}};
    for (const auto& t : teamed) {
        SCOPED_TRACE(t.blue);
        for (auto [slot, colour] : {std::pair{t.blue, 0x38386Cu}, {t.green, 0x286C28u}}) {
            const KV6Model* m = models[slot];
            int own = 0;
            for (int i = 0; i < m->voxelcount; i++) {
                uint32_t c = m->voxels[i].color & 0xFFFFFF;
                EXPECT_NE(c, 0u);
                own += c == colour;
            }
            EXPECT_GT(own, 0) << slot;
        }
    }
    freemodels();
}

} // namespace
