// The boars of the first topic's meadow against the real game: the zone
// fills as the view comes near, a boar notices the hero, charges and bites
// ("Game\fEnergy" drops by its damage), and a boar whose hit points are
// dropped dies with its sound and goes back to its pool. Screenshots at each
// stop. (The story's animal topic and the arrows come later; the run uses
// topic 1 with the animal zones of the globals.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/Creatures/CAIBoar.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Zones/CAnimalsZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/enEntityHitPoints.h"
#include "engine/entity/gaEntityManager.h"
#include "tests/e2e/CGameHarness.h"

namespace
{

constexpr int  kStartTick = 5;
const CVector2 kNearTheBoars(-1000.0f, -290.0f);

CAIBoar* FirstBoar()
{
    for (CAnimalsZone* zone : CZonesManager::Instance().GetAnimalZones()) {
        if (zone->sID != hashstring("BoarMeadow")) {
            continue;
        }
        for (const CAnimalsZone::tAnimal& animal : zone->animals) {
            if (CEntity* entity = gaEntityManager::Instance().GetEntityByID(animal.iCreatedEntityID)) {
                return dynamic_cast<CAIBoar*>(entity->GetPhysicsAI());
            }
        }
    }
    return nullptr;
}

// Where the hero's feet are on the screen now (the view's origin is the
// screen's top left corner in level units).
CVector2 HeroFeetOnScreen(const CAIPlayerCharacter& hero)
{
    CVector3 view;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
    return hero.GetGroundPosition() - CVector2(view.x, view.y);
}

// The share of near-white pixels in the hero's body (a box above his feet)
// in the last frame kept: a sprite drawn without its sheet is a flat white
// quad, the drawn hero has a shirt, trousers and hair.
float WhiteShareOfHero(const CGameHarness& game, const CVector2& feet)
{
    int white = 0, all = 0;
    for (int y = int(feet.y) - 100; y < int(feet.y) - 20; ++y) {
        for (int x = int(feet.x) - 10; x < int(feet.x) + 10; ++x) {
            if (x < 0 || y < 0 || x >= int(game.m_iFrameWidth) || y >= int(game.m_iFrameHeight)) {
                continue;
            }
            const uint32_t c = game.m_lastFrame[size_t(y) * game.m_iFrameWidth + size_t(x)];
            ++all;
            white += ((c >> 16 & 0xFF) > 235 && (c >> 8 & 0xFF) > 235 && (c & 0xFF) > 235) ? 1 : 0;
        }
    }
    return all > 0 ? float(white) / float(all) : 1.0f;
}

}  // namespace

TEST(E2EAnimals, BoarsHuntTheHeroAndDie)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 900;
    int   playTick = -1, attackTick = -1, biteTick = -1, deathTick = -1;
    bool  filled = false;
    float energyBefore = -1.0f, energyAfter = -1.0f, whiteShare = -1.0f;
    CVector2 feetAtBite(0.0f, 0.0f);
    size_t freeAfterDeath = 0;
    std::vector<int> states;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CBroker& broker = CBroker::Instance();
        if (tick == kStartTick) {
            broker.SetStringSubParameter("Profile\\sNewPlayerName", "Hunter");
            for (const char* text : {"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop",
                                     "LoadScene(Game.xml)"}) {
                CMessagesBroker::Instance().PostMessageText(text, -1);
            }
        }
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
        if (!hero || !logic || logic->GetState() != CAIGameLogic::STATE_PLAY) {
            return;
        }
        if (playTick < 0) {
            playTick = tick;
            hero->SetPosition(kNearTheBoars);
            broker.SetFloatSubParameter("Game\\fEnergy", 100.0f);
        }
        // The frame drawn right after the bite: the boar bites from its own
        // tick, after the hero's animations have ticked.
        if (biteTick > 0 && tick == biteTick + 1 && whiteShare < 0.0f) {
            whiteShare = WhiteShareOfHero(game, feetAtBite);
        }
        if (deathTick > 0 && tick == deathTick + 3) {
            freeAfterDeath = CAIAnimalPhysics::GetFreeCount("Boar");
        }
        CAIBoar* boar = FirstBoar();
        if (!boar || deathTick > 0) {
            return;
        }
        if (!filled) {
            filled = true;
            game.m_screenshotsAt.push_back({tick + 2, "animals-boars.png"});
        }
        if (states.empty() || states.back() != boar->eState) {
            states.push_back(boar->eState);
        }
        if (attackTick < 0 && boar->eState == CAIBoar::BOAR_ATTACK) {
            attackTick = tick;
            energyBefore = GetPlayerEnergy();
        }
        if (attackTick > 0 && biteTick < 0 && GetPlayerEnergy() <= energyBefore - 5.0f) {
            biteTick = tick;
            energyAfter = GetPlayerEnergy();
            feetAtBite = HeroFeetOnScreen(*hero);
            game.m_screenshotsAt.push_back({tick, "animals-attack.png"});
        }
        if (attackTick > 0 && deathTick < 0 && tick == attackTick + 30) {
            deathTick = tick;
            if (auto* points = dynamic_cast<enEntityHitPoints*>(boar->GetOwner())) {
                points->iHitPoints = 0;
            }
            game.m_screenshotsAt.push_back({tick + 2, "animals-death.png"});
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

    ASSERT_GT(playTick, 0);
    EXPECT_TRUE(filled) << "the zone fills as the view comes near";
    ASSERT_GT(attackTick, 0) << "the boar notices, charges and attacks";
    std::string path;
    for (int s : states) {
        path += std::to_string(s);
    }
    EXPECT_NE(path.find("567"), std::string::npos) << path;
    ASSERT_GT(biteTick, 0) << "the boar bites";
    EXPECT_GE(energyBefore - energyAfter, 10.0f) << "a bite takes the boar's damage";
    EXPECT_LT(whiteShare, 0.5f) << "the bitten hero is drawn with his flinch, not as a white quad";
    ASSERT_GT(deathTick, 0);
    // The death squeal is one of the shipped sounds: no missing event on the way.
    EXPECT_FALSE(game.Log().Contains("Failed to find event by name \"wild_boar_"));
    EXPECT_EQ(freeAfterDeath, 14u) << "15 made, two out, the dead one back";
    for (const std::string& shot : game.m_screenshotsWritten) {
        EXPECT_FALSE(shot.empty());
    }
}
