// Stage 3: topic 5 played to its end (a carrot grown, the fish soup cooked
// at the shore's camp fire and brought to Mara, Gorm met, a guard potion
// bought at his shop and shown to him) and topic 6 begun with Bran's task.
#include <cmath>
#include <memory>
#include <string>

#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Windows/CAIRecipeListWindow.h"
#include "Source/Windows/CAIShopWindow.h"
#include "Source/Windows/CAITaskBar.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"
#include "tests/e2e/playthrough/PlayState.h"
#include "tests/e2e/playthrough/Stages.h"

namespace {

const char* const kSeedbed = "Seedbed (DragNDrop Target)";

// Where things stand on the level (the queue is made before the game runs,
// so the ways are laid out from the world's plan).
const CVector2 kSeedbedPlace(-150.0f, 25.0f);
const CVector2 kCampFirePlace(300.0f, 200.0f);
const CVector2 kMaraPlace(250.0f, 275.0f);
const CVector2 kSignpostPlace(-170.0f, -40.0f);
const CVector2 kGormPlace(450.0f, 25.0f);
const CVector2 kBranPlace(-600.0f, 450.0f);

int32_t Held(const char* item) { return CInventoryManager::Instance().GetInventoryItemAmount(item); }
int32_t Money() { return CInventoryManager::Instance().GetMoneyAmount(); }

bool HasTask(const char* npc) { return CTasksManager::Instance().HasTaskForNPC(npc); }

// The hero stands still with nothing under way.
bool HeroIdle()
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    return hero && !hero->IsMoving() && !hero->HasPendingWalk() && !hero->IsPickingUp() && !hero->IsDigging();
}

const CAISeedbed* Seedbed()
{
    const CEntity* bed = Entity(kSeedbed);
    for (C_AI* component : bed ? bed->GetSuffixAIs() : std::vector<C_AI*>()) {
        if (const auto* found = dynamic_cast<const CAISeedbed*>(component)) {
            return found;
        }
    }
    return nullptr;
}

bool WindowShown(const char* window)
{
    const CEntity* entity = Entity(window);
    return entity && entity->IsVisible();
}

// The mark over an inhabitant's head ("Yellow": he waits to talk).
std::string Mark(const char* npc)
{
    std::string mark;
    CBroker::Instance().GetStringSubParameter(std::string("View\\Exclamations\\") + npc, mark);
    return mark;
}

std::string Signpost()
{
    std::string board;
    CBroker::Instance().GetStringSubParameter("Game\\Demo\\sSignpost", board);
    return board;
}

// The recipe list shows the fish soup and the fire is at hand.
bool SoupRecipeSelected()
{
    const CAIRecipeListWindow* list = CAIRecipeListWindow::GetLiveInstance();
    if (!list || list->GetSelection() < 1) {
        return false;
    }
    std::string recipe;
    CBroker::Instance().GetStringSubParameter(
        "Game\\Recipes\\Slots\\Slot" + std::to_string(list->GetSelection()) + "\\sRecipe", recipe);
    return recipe == "Fish Soup Recipe" &&
           CBroker::Instance().GetBoolSubParameterRet("Game\\Recipes\\bEnableCampFireCooking", false);
}

// The goods slot of Gorm's shop that holds `item` ("SlotN"), or "".
std::string ShopSlotOf(const std::string& item)
{
    const CAIShopWindow* shop = CAIShopWindow::GetLiveInstance();
    if (!shop) {
        return std::string();
    }
    const std::vector<std::string>& items = shop->GetItemsList();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == item) {
            return "Slot" + std::to_string(i + 1);
        }
    }
    return std::string();
}

// A carrot from the seedbed, however stage 1 left it: dug with the spade,
// the seed planted, the carrot waited for and pulled.
void GrowACarrot(CPlayer& player)
{
    RunTo(player, "to the seedbed", kSeedbedPlace + CVector2(60.0f, 40.0f), 80.0f);
    player.Step(
        "a carrot grown", [](CPlayer& p, int t) {
            const CAISeedbed* bed = Seedbed();
            if (!bed || !p.Idle() || !HeroIdle() || t % 30 != 0) {
                return;
            }
            // Sprouting and unripe beds only want waiting for.
            if (bed->eSeedbedState == CAISeedbed::BED_NORMAL || bed->IsHole() || bed->IsRipe()) {
                ClickPicture(p, kSeedbed);
            }
        },
        [](CPlayer&) { return Held("Carrot") >= 1 && HeroIdle(); }, 3000);
}

// What the stage starts from beyond the handoff's promise (leftover money,
// potions) counts as it was.
int32_t HeldBefore(const tPlayState& before, const char* item)
{
    const auto found = before.bag.find(item);
    return found == before.bag.end() ? 0 : found->second;
}

void CookTheSoup(CPlayer& player, const tPlayState& before)
{
    RunTo(player, "to the shore's camp fire", kCampFirePlace + CVector2(-60.0f, 30.0f), 80.0f);
    player.Step(
        "the camp fire opens the recipes", [](CPlayer& p, int t) {
            if (p.Idle() && t % 120 == 0) {
                ClickPicture(p, "Shore Camp Fire");
            }
        },
        [](CPlayer&) { return WindowShown("RecipeList Window") && SoupRecipeSelected(); }, 1500);
    Wait(player, "the recipes open", 30);
    player.Shot("playthrough-5-recipes.png");
    player.Step(
        "Create", [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickPart(p, "RecipeList Window", "Create");
            }
        },
        [](CPlayer&) { return Held("Fish Soup") >= 1; }, 600);
    player.Expect("the soup took a fish", [before](CPlayer&) {
        return Held("Fish Soup") == 1 && Held("Fish") == HeldBefore(before, "Fish") - 1;
    });
    Wait(player, "the soup shown", 20);
    player.Shot("playthrough-5-soup-cooked.png");
    player.Step(
        "the recipes closed", [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickPart(p, "RecipeList Window", "Close");
            }
        },
        [](CPlayer&) { return !CPlayer::Exists("RecipeList Window"); }, 600);
}

// Leave, if the shop is open.
void LeaveTheShop(CPlayer& player)
{
    player.Step(
        "the shop left", [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickPart(p, "Shop Window", "Exit");
            }
        },
        [](CPlayer&) { return !CPlayer::Exists("Shop Window"); }, 600);
}

void BuyThePotion(CPlayer& player, const tPlayState& before)
{
    player.Step(
        "the shop opened", [](CPlayer& p, int t) {
            if (p.Idle() && t % 120 == 0) {
                ClickPicture(p, "Stall");
            }
        },
        [](CPlayer&) { return WindowShown("Shop Window") && !ShopSlotOf("Magic Potion 3").empty(); }, 1500);
    Wait(player, "the shop shown", 30);
    player.Shot("playthrough-5-shop.png");
    player.Step(
        "the potion clicked", [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickPart(p, "Shop Slots Window", ShopSlotOf("Magic Potion 3").c_str());
            }
        },
        [](CPlayer&) { return WindowShown("Shop Amount Panel"); }, 600);
    player.Shot("playthrough-5-shop-amount.png");
    player.Step(
        "Ok", [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 10) {
                ClickPart(p, "Shop Amount Panel", "Ok");
            }
        },
        [before](CPlayer&) { return Held("Magic Potion 3") > HeldBefore(before, "Magic Potion 3"); }, 600);
    player.Expect("the potion paid for", [before](CPlayer&) { return Money() == before.money + 60 - 50; });
    Wait(player, "the purchase shown", 20);
    player.Shot("playthrough-5-potion-bought.png");
    LeaveTheShop(player);
}

// One click on him: his talk, not his shop; it does Mara's errand too.
void TalkToGormWithOneClick(CPlayer& player)
{
    player.Step(
        "one click on Gorm starts his talk",
        [clicked = std::make_shared<bool>(false)](CPlayer& p, int) {
            if (!*clicked && p.Idle() && HeroIdle()) {
                *clicked = p.ClickEntity("Gorm");
            }
        },
        [](CPlayer&) { return CPlayer::Talking() || CPlayer::Exists("Shop Window"); }, 1500);
    player.Expect("Gorm talks and keeps his shop shut", [](CPlayer&) {
        return CPlayer::Talking() && !CPlayer::Exists("Shop Window");
    });
    ClickThroughTalk(player, "talk with Gorm", 3000);
}

}  // namespace

void PlayStage3(CPlayer& player, const tPlayState& before, tPlayState& atStop)
{
    ContinueAndCompare(player, before);
    player.Shot("playthrough-5-continued.png");
    player.Expect("Mara's soup is on the task bar", [](CPlayer&) {
        return CScenarioTopic::Instance().GetTopic() == 5 && HasTask("Mara") &&
               !CTasksManager::Instance().IsTaskCompletedForNPC("Mara");
    });

    GrowACarrot(player);
    player.Shot("playthrough-5-carrot.png");
    CookTheSoup(player, before);

    RunTo(player, "to Mara", kMaraPlace + CVector2(-50.0f, 30.0f), 80.0f);
    TalkTo(player, "Mara");
    player.Expect("Mara paid in pearls for the soup", [before](CPlayer&) {
        return Held("Fish Soup") == 0 && Money() == before.money + 60;
    });
    // The same talk sends the hero to Gorm: the bar shows the errand as it
    // ends, and Gorm waits to talk, with no second talk with Mara to find.
    player.Step(
        "the task bar sends the hero to Gorm, who waits to talk", [](CPlayer&, int) {},
        [](CPlayer&) {
            const CAITaskBar* bar = CAITaskBar::GetLiveInstance();
            return HasTask("Mara") && bar && bar->GetCurrentTask() == "Mara" && Mark("Gorm") == "Yellow";
        },
        120);
    player.Expect("the signpost turned to the shore", [](CPlayer&) { return Signpost() == "Shore"; });

    RunTo(player, "past the signpost", kSignpostPlace + CVector2(80.0f, 60.0f), 80.0f);
    player.Shot("playthrough-5-signpost.png");

    RunTo(player, "to Gorm", kGormPlace + CVector2(-60.0f, 40.0f), 80.0f);
    TalkToGormWithOneClick(player);
    player.Expect("Gorm wants a guard potion", [](CPlayer&) { return HasTask("Gorm") && !HasTask("Mara"); });
    BuyThePotion(player, before);

    TalkTo(player, "Gorm");
    player.Step(
        "the old coin's pop-up", [](CPlayer&, int) {},
        [](CPlayer&) { return WindowShown("NewCollectionItem Window"); }, 1200);
    Wait(player, "the coin shown", 30);
    player.Shot("playthrough-5-old-coin.png");
    // The coin's pop-up and the collection's own, one after the other.
    player.Step(
        "the pop-ups closed", [](CPlayer& p, int t) {
            if (!p.Idle() || t % 60 != 30) {
                return;
            }
            for (const char* window : {"NewCollectionItem Window", "Collection Window", "NewAbility Window"}) {
                if (WindowShown(window)) {
                    ClickPart(p, window, "Close");
                    return;
                }
            }
        },
        // Quiet for a while: the next pop-up follows the last one's closing.
        [quiet = std::make_shared<int>(0)](CPlayer&) {
            const bool none = !WindowShown("NewCollectionItem Window") && !WindowShown("Collection Window") &&
                              !WindowShown("NewAbility Window");
            *quiet = none ? *quiet + 1 : 0;
            return *quiet > 90 && CInventoryManager::Instance().IsAbilityAvailable("Ability_Collection");
        },
        1500);
    player.Expect("the potion kept, the coin in the collection", [before](CPlayer&) {
        return Held("Magic Potion 3") == HeldBefore(before, "Magic Potion 3") + 1 && Held("Old Coin") == 1 &&
               Money() == before.money + 60 - 50;
    });
    player.Shot("playthrough-5-end.png");

    player.Step(
        "topic 6 begins", [](CPlayer&, int) {},
        [](CPlayer&) { return CScenarioTopic::Instance().GetTopic() == 6 && Playing(); }, 1500);
    // Round the ghost forest, whose ghosts bite, into the glade from the
    // shore's side.
    RunTo(player, "towards the glade", CVector2(-300.0f, 520.0f), 80.0f);
    RunTo(player, "to Bran", kBranPlace + CVector2(40.0f, 40.0f), 60.0f);
    TalkTo(player, "Bran");
    Wait(player, "the task shown", 30);
    player.Shot("playthrough-6-start.png");
    player.Expect("Bran's task is on the bar", [](CPlayer&) {
        return CScenarioTopic::Instance().GetTopic() == 6 && HasTask("Bran") &&
               !CTasksManager::Instance().IsTaskCompletedForNPC("Bran");
    });
    // The next autosave writes the new topic into the profile.
    player.Step(
        "the profile saved at topic 6", [](CPlayer&, int) {},
        [](CPlayer& p) { return SavedTopic(p.Game()) == 6; }, 4000);
    CaptureAtStop(player, atStop);
    player.CloseWindow();
}
