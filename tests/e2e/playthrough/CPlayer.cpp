#include "tests/e2e/playthrough/CPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "engine/broker/CBroker.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/platform/input/CReplayInput.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"

namespace {

constexpr float kScreenWidth = 1024.0f, kScreenHeight = 768.0f;

}  // namespace

CPlayer::CPlayer(CGameHarness& game) : m_game(game) {}

void CPlayer::DriveOnTheWindow(int ticks)
{
    m_game.m_bWindow = true;
    m_game.m_iTicks  = ticks;
    m_game.m_onTick  = [this](CMyD3DApplication&, int tick) { Tick(tick); };
}

CPlayer& CPlayer::Step(const std::string& name, tAction act, tCheck done, int limit)
{
    m_steps.push_back({name, std::move(act), std::move(done), limit});
    return *this;
}

CPlayer& CPlayer::Expect(const std::string& name, tCheck check)
{
    return Step(
        "expect " + name, [](CPlayer&, int) {},
        [name, check](CPlayer& player) {
            if (!check(player)) {
                player.m_failedChecks.push_back(name);
                ADD_FAILURE() << "play-through: " << name << " (tick " << player.m_iTick << ")";
            }
            return true;
        },
        1);
}

CPlayer& CPlayer::Shot(const std::string& file)
{
    return Step(
        "shot " + file, [](CPlayer&, int) {},
        [file](CPlayer& player) {
            player.m_game.m_screenshotsAt.push_back({player.m_iTick, file});
            return true;
        },
        1);
}

CPlayer& CPlayer::CloseWindow()
{
    return Step(
        "close the window", [](CPlayer&, int) {},
        [](CPlayer& player) {
            player.m_game.m_iTicks = player.m_iTick + 2;
            return true;
        },
        1);
}

void CPlayer::Tick(int tick)
{
    m_iTick = tick;
    for (size_t i = 0; i < m_pending.size();) {
        if (m_pending[i].tick <= tick) {
            std::function<void()> event = std::move(m_pending[i].event);
            m_pending.erase(m_pending.begin() + std::ptrdiff_t(i));
            event();
        } else {
            ++i;
        }
    }
    if (ClosePopUpReadLongEnough() || CloseRoomThePopUpOpened()) {
        return;
    }
    // Steps whose end already holds pass in the same tick, so checks and
    // screenshots cost no time.
    while (!Finished() && m_sFailed.empty()) {
        tStep& step = m_steps[m_iNext];
        if (m_iStepStart < 0) {
            m_iStepStart = tick;
        }
        if (step.done(*this)) {
            char energy[32];
            std::snprintf(energy, sizeof(energy), "%6d %6.1f ", tick,
                          CBroker::Instance().GetFloatSubParameterRet("Game\\fEnergy", 50.0f));
            m_trace.push_back(energy + step.name);
            ++m_iNext;
            m_iStepStart = -1;
            m_sLastRefusal.clear();
            continue;
        }
        const int t = tick - m_iStepStart;
        if (t >= step.limit) {
            Fail("step \"" + step.name + "\" did not end within " + std::to_string(step.limit) + " ticks");
            return;
        }
        step.act(*this, t);
        return;
    }
}

bool CPlayer::ClosePopUpReadLongEnough()
{
    // A pop-up (a new tool, ability, trophy or collection item) can come at
    // any moment of play, over the buttons or the land a step clicks; a
    // player reads it a second and closes it.
    static const char* const kCloses[] = {"Windows\\NewTool\\Close", "Windows\\NewAbility\\Close",
                                          "Windows\\NewTrophy\\Close", "Windows\\NewCollectionItem\\Close"};
    bool up = false;
    for (const char* close : kCloses) {
        const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(close), true);
        up = up || (control && control->GetOwner() && control->GetOwner()->IsVisibleGlobal());
    }
    if (!up) {
        if (m_iPopUpSince >= 0) {
            // Whoever closed it: a trophy's or a collection item's pop-up
            // opens its room, where the thing flies to its place; the room
            // is closed once it has landed.
            m_iCloseRoomAt = m_iTick + 150;
        }
        m_iPopUpSince = -1;
        return false;
    }
    if (m_iPopUpSince < 0) {
        m_iPopUpSince = m_iTick;
    }
    if (m_iTick - m_iPopUpSince < 60 || !Idle()) {
        return false;
    }
    for (const char* close : kCloses) {
        if (ClickControl(*this, close)) {
            return true;
        }
    }
    return false;
}

bool CPlayer::CloseRoomThePopUpOpened()
{
    if (m_iCloseRoomAt < 0 || m_iTick < m_iCloseRoomAt || !Idle()) {
        return false;
    }
    m_iCloseRoomAt = -1;
    return ClickControl(*this, "TrophyRoom\\Close") || ClickControl(*this, "Windows\\Collection\\Close");
}

void CPlayer::Fail(const std::string& why)
{
    m_sFailed = m_steps[m_iNext].name;
    ADD_FAILURE() << "play-through: " << why << " (tick " << m_iTick << ")"
                  << (m_sLastRefusal.empty() ? "" : "; the last click it tried was refused: " + m_sLastRefusal);
    std::string file = "playthrough-failed-" + m_sFailed + ".png";
    std::replace_if(file.begin(), file.end(), [](char c) { return c == ' ' || c == '/' || c == '\\'; }, '-');
    m_game.m_screenshotsAt.push_back({m_iTick, file});
    // A few frames more, so the screenshot is drawn, then the run ends.
    m_game.m_iTicks = m_iTick + 3;
}

void CPlayer::Schedule(int ticksAhead, std::function<void()> event)
{
    m_pending.push_back({m_iTick + ticksAhead, std::move(event)});
    m_iBusyUntil = std::max(m_iBusyUntil, m_iTick + ticksAhead + 2);
}

// ---- hands ----

void CPlayer::MoveTo(int x, int y)
{
    if (m_game.m_pReplay) {
        m_game.m_pReplay->MoveMouseTo(x, y);
    }
}

void CPlayer::Click(int x, int y)
{
    MoveTo(x, y);
    Press();
}

void CPlayer::Tap(int x, int y)
{
    MoveTo(x, y);
    m_game.ClickLeft();
    m_iBusyUntil = std::max(m_iBusyUntil, m_iTick + 3);
}

void CPlayer::Press()
{
    // Every other press comes in the move's own frame (a tap on a touchpad,
    // a pen); the others a frame after it, as under a hand.
    if (m_iPresses++ % 2 == 0) {
        m_game.ClickLeft();
        m_iBusyUntil = std::max(m_iBusyUntil, m_iTick + 3);
    } else {
        Schedule(1, [this] { m_game.ClickLeft(); });
    }
}

bool CPlayer::ClickEntity(const char* name)
{
    const CEntity* entity = Entity(name);
    if (!entity) {
        m_sLastRefusal = std::string("no '") + name + "' in the game";
        return false;
    }
    return ClickOn(entity);
}

bool CPlayer::ClickOn(const CEntity* entity)
{
    // One click at a time: a press scheduled over another would be lost.
    if (!Idle()) {
        return false;
    }
    if (!m_game.PointAt(entity)) {
        m_sLastRefusal = m_game.LastRefusal();
        return false;
    }
    Press();
    return true;
}

bool CPlayer::ClickLevel(const CVector2& point)
{
    const CVector2 screen = ToScreen(point);
    if (!OnScreen(screen)) {
        return false;
    }
    Click(int(screen.x), int(screen.y));
    return true;
}

void CPlayer::Key(int keyCode)
{
    if (!m_game.m_pReplay) {
        return;
    }
    m_game.m_pReplay->KeyDown(keyCode);
    Schedule(1, [this, keyCode] {
        if (m_game.m_pReplay) {
            m_game.m_pReplay->KeyUp(keyCode);
        }
    });
}

void CPlayer::Type(const std::string& text)
{
    if (m_game.m_pReplay) {
        m_game.m_pReplay->TypeText(text);
    }
    m_iBusyUntil = std::max(m_iBusyUntil, m_iTick + 2);
}

// ---- eyes ----

CVector2 CPlayer::Hero()
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    return hero ? hero->GetGroundPosition() : CVector2();
}

CVector2 CPlayer::ToScreen(const CVector2& levelPoint)
{
    // ScreenToLevelPoint's inverse: one level unit a pixel, shifted by the view.
    const CVector3 view = GetViewportOrigin(true);
    return CVector2(levelPoint.x - view.x + 0.5f, levelPoint.y - view.y + 0.5f);
}

bool CPlayer::OnScreen(const CVector2& p, float margin)
{
    return p.x >= margin && p.y >= margin && p.x < kScreenWidth - margin && p.y < kScreenHeight - margin;
}

bool CPlayer::Talking() { return Exists("Dialog Window"); }

bool CPlayer::Exists(const char* entityName)
{
    return Entity(entityName) != nullptr;
}

// ---- composite steps ----

void ClickToward(CPlayer& player, const CVector2& point, float reach)
{
    // Towards the goal, at most `reach` units from the hero, kept off the
    // screen's edges where the display's buttons lie and below the task
    // bar's plate (its lower edge at 126): a click on the plate walks
    // nobody, and a goal straight up would be clicked there for ever.
    const CVector2 from = CPlayer::Hero();
    CVector2       to   = point;
    const float    dx = point.x - from.x, dy = point.y - from.y;
    const float    length = std::hypot(dx, dy);
    if (length > reach) {
        to = CVector2(from.x + dx * reach / length, from.y + dy * reach / length);
    }
    CVector2 screen = CPlayer::ToScreen(to);
    screen.x        = std::clamp(screen.x, 140.0f, 860.0f);
    screen.y        = std::clamp(screen.y, 140.0f, 600.0f);
    player.Click(int(screen.x), int(screen.y));
}

void WalkTo(CPlayer& player, const std::string& name, const CVector2& point, float within, int limit)
{
    const auto arrived = [point, within](CPlayer&) {
        const CVector2 hero = CPlayer::Hero();
        return std::hypot(hero.x - point.x, hero.y - point.y) <= within;
    };
    // Where the hero stood at the last click and how many clicks in a row
    // left him there: a click that lands on a rock or a bush walks nowhere,
    // and a player then clicks nearer, beside it.
    struct tMisses
    {
        CVector2 at{1e9f, 1e9f};
        int      count = 0;
    };
    auto misses = std::make_shared<tMisses>();
    player.Step(
        name,
        [point, misses](CPlayer& p, int t) {
            const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
            // A new click when the hero stands, or now and then on the way
            // (the view follows him, so the goal comes nearer the screen).
            if (!p.Idle() || !hero || (hero->IsMoving() && t % 90 != 0)) {
                return;
            }
            const CVector2 here = CPlayer::Hero();
            misses->count       = std::hypot(here.x - misses->at.x, here.y - misses->at.y) < 1.0f ? misses->count + 1 : 0;
            misses->at          = here;
            ClickToward(p, point, misses->count % 2 == 0 ? 300.0f : 160.0f);
        },
        arrived, limit);
}

void ReadOnInTalk(CPlayer& player)
{
    if (!ClickControl(player, "InfoCard\\Proceed")) {
        player.ClickEntity("Dialog Window");
    }
}

void ClickThroughTalk(CPlayer& player, const std::string& name, int limit)
{
    player.Step(
        name,
        [](CPlayer& p, int t) {
            // On the talk's panel, as a player reads on.
            if (p.Idle() && t % 40 == 39 && CPlayer::Talking()) {
                ReadOnInTalk(p);
            }
        },
        [](CPlayer&) { return !CPlayer::Talking(); }, limit);
}

void TalkTo(CPlayer& player, const char* npc, int limit)
{
    const std::string who = npc;
    // A click on the inhabitant sends the hero over; a player clicks again
    // when the talk has not opened after a while.
    player.Step(
        "talk to " + who,
        [who](CPlayer& p, int t) {
            if (p.Idle() && t % 200 == 0) {
                p.ClickEntity(who.c_str());
            }
        },
        [](CPlayer&) { return CPlayer::Talking(); }, limit);
    ClickThroughTalk(player, "talk with " + who, limit);
}

void Wait(CPlayer& player, const std::string& name, int ticks)
{
    auto start = std::make_shared<int>(-1);
    player.Step(
        name, [](CPlayer&, int) {},
        [start, ticks](CPlayer& p) {
            if (*start < 0) {
                *start = p.CurrentTick();
            }
            return p.CurrentTick() - *start >= ticks;
        },
        ticks + 1);
}

// ---- the menus' and the display's buttons (stage 1) ----

bool ClickControl(CPlayer& player, const char* controlId)
{
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(controlId), true);
    const CEntity*            owner   = control ? control->GetOwner() : nullptr;
    if (!owner || !owner->IsVisibleGlobal()) {
        return false;
    }
    const CBox& box = owner->GetWorldBB();
    if (box.vMin.x >= box.vMax.x || box.vMin.y >= box.vMax.y) {
        return false;
    }
    player.Click(int((box.vMin.x + box.vMax.x) * 0.5f), int((box.vMin.y + box.vMax.y) * 0.5f));
    return true;
}

bool HeroIdle()
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    return hero && !hero->HasPendingWalk() && !hero->IsMoving() && !hero->IsPickingUp() && !hero->IsDigging() &&
           !hero->IsLumbering() && CPickUpObjectsManager::Instance().GetStackSize() == 0;
}

void PickUp(CPlayer& player, const char* item, const CVector2& near, int limit)
{
    const std::string name = item;
    const auto        lying = [name] {
        const CEntity* entity = Entity(name.c_str());
        return entity && entity->IsVisible();
    };
    player.Step(
        "pick up " + name,
        [name, near](CPlayer& p, int t) {
            if (!p.Idle() || !HeroIdle() || t % 30 != 0) {
                return;
            }
            // A player clicks what he sees; what lies beyond the screen he
            // walks towards first.
            if (!p.ClickEntity(name.c_str())) {
                const CVector2 from = CPlayer::Hero();
                const float    dx = near.x - from.x, dy = near.y - from.y;
                const float    length = std::max(std::hypot(dx, dy), 1.0f);
                const float    step   = std::min(length, 300.0f);
                p.ClickLevel(CVector2(from.x + dx * step / length, from.y + dy * step / length));
            }
        },
        [lying](CPlayer&) { return !lying() && HeroIdle(); }, limit);
}

void WaitFor(CPlayer& player, const std::string& name, CPlayer::tCheck until, int limit)
{
    player.Step(
        name,
        [](CPlayer& p, int t) {
            if (!p.Idle() || t % 40 != 39) {
                return;
            }
            for (const char* close : {"Windows\\NewTool\\Close", "Windows\\NewAbility\\Close",
                                      "Windows\\NewTrophy\\Close", "Windows\\NewCollectionItem\\Close"}) {
                if (ClickControl(p, close)) {
                    return;
                }
            }
            if (CPlayer::Talking()) {
                ReadOnInTalk(p);
            }
        },
        std::move(until), limit);
}

// ---- stage 3's hands: pictures, windows' parts, running ----

namespace {

const CEntity* FindInSubtree(const CEntity* root, const std::string& name)
{
    for (const CEntity* child = root ? root->GetFirstChild() : nullptr; child; child = child->GetNext()) {
        if (child->GetName() == name) {
            return child;
        }
        if (const CEntity* found = FindInSubtree(child, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

bool ClickPicture(CPlayer& player, const char* name)
{
    return player.ClickOn(ShownPicture(Entity(name)));
}

bool ClickPart(CPlayer& player, const char* root, const char* part)
{
    return player.ClickOn(FindInSubtree(Entity(root), part));
}

void RunTo(CPlayer& player, const std::string& name, const CVector2& point, float within, int limit)
{
    const auto shift = [](bool down) {
        return [down](CPlayer& p) {
            if (CReplayInput* replay = p.Game().m_pReplay) {
                down ? replay->KeyDown(KEY_LEFTSHIFT) : replay->KeyUp(KEY_LEFTSHIFT);
            }
            return true;
        };
    };
    player.Step(name + ": Shift down", [](CPlayer&, int) {}, shift(true), 1);
    WalkTo(player, name, point, within, limit);
    player.Step(name + ": Shift up", [](CPlayer&, int) {}, shift(false), 1);
}

// ---- the hunt and the altar ----

void Drag(CPlayer& player, const CVector2& from, const CVector2& to)
{
    CReplayInput* replay = player.Game().m_pReplay;
    if (!replay || !player.Idle()) {
        return;
    }
    // Pressed with the move, then carried over in four moves.
    player.MoveTo(int(from.x), int(from.y));
    const int steps = 4;
    replay->MouseButton(0, true);
    for (int i = 1; i <= steps; ++i) {
        const float f = float(i) / float(steps);
        const int   x = int(from.x + (to.x - from.x) * f), y = int(from.y + (to.y - from.y) * f);
        player.After(2 + 3 * i, [replay, x, y] { replay->MoveMouseTo(x, y); });
    }
    player.After(6 + 3 * steps, [replay] { replay->MouseButton(0, false); });
}
