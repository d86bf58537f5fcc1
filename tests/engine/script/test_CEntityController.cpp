/*
 * Tests the Lua handle API for entities. The EntityHandles fixture registers the controller API in
 * a fresh script state and binds the global `hero` to one entity. Each test then runs chunks
 * through it and reads back the entity's matrix, the log and Lua globals as text. Yaw and Pitch
 * rebuild angles from the matrix's second row, negated, which is the entity's forward vector. The
 * cases cover moving, limited turns, spawning, visibility and labels, model texture settings,
 * handles that outlive their entity, hit tests and bad arguments.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <luabind/luabind.hpp>

#include "engine/base/Quaternion.h"
#include "engine/model/CModel.h"
#include "engine/script/CEntityController.h"
#include "tests/engine/script/ScriptEntityFixture.h"

namespace {

// Slack for positions compared after MoveForward, where float steps need not be exact.
constexpr float kTolerance = 1e-4f;

// Degrees about z between the forward vector flattened onto xy and (0, -1), signed by the forward
// x component. For the identity, fx = 0 and fy = -1, so acos(1) gives 0. A forward of (1, 0) gives
// acos(0) = 90 with a positive sign. A forward pointing straight up or down gives a zero length,
// so callers keep it off vertical.
float Yaw(const CEntity& e)
{
    const CMatrix& m = e.GetMatrix();
    const float fx = -m.m[1][0], fy = -m.m[1][1];
    const float length = std::sqrt(fx * fx + fy * fy);
    float yaw = std::acos(-fy / length) * 180.0f / 3.14159265f;
    return fx / length < 0.0f ? -yaw : yaw;
}

// Elevation of forward above the xy plane in degrees. atan2 of |z| and the flat length lies in
// 0..90, and the sign of z makes it negative below the plane.
float Pitch(const CEntity& e)
{
    const CMatrix& m = e.GetMatrix();
    const CVector3 f(-m.m[1][0], -m.m[1][1], -m.m[1][2]);
    const float flat = std::sqrt(f.x * f.x + f.y * f.y);
    const float pitch = std::atan2(std::fabs(f.z), flat) * 180.0f / 3.14159265f;
    return f.z < 0.0f ? -pitch : pitch;
}

}  // namespace

// A script state with the handle API and the handle `hero` to one entity.
class EntityHandles : public ScriptEntityWorld
{
protected:
    // The base SetUp must run first because it provides m_script and Make. The API is registered
    // before Give so that luabind knows CEntityController when it converts the handle into a Lua
    // value.
    void SetUp() override
    {
        ScriptEntityWorld::SetUp();
        CEntityController::RegisterScriptAPI(m_script.GetLuaState());
        m_hero = Make("Hero");
        Give("hero", m_hero);
    }

    // Stores a handle to the entity as a Lua global; scripts reach the entity only through such
    // handles.
    void Give(const char* name, CEntity* entity)
    {
        luabind::globals(m_script.GetLuaState())[name] = CEntityController(entity);
    }

    // Returns the DoString status, compared against SCRIPT_OK and the SCRIPT_ERROR_* codes.
    int Run(const std::string& text) { return m_script.DoString(text); }
    std::string Lua(const char* global) { return Global(m_script, global); }
    // The translation sits in row 3 of the local matrix.
    CVector3 Position(const CEntity& e) const
    {
        return {e.GetMatrix().m[3][0], e.GetMatrix().m[3][1], e.GetMatrix().m[3][2]};
    }

    CScriptable m_script;
    CEntity*    m_hero = nullptr;
};

TEST_F(EntityHandles, ScriptsMoveTheEntityAndReadItsPlace)
{
    ASSERT_EQ(Run("hero:SetPosition(1, 2, 3) hero:ShiftByVector(1, 1, 1)\n"
                  "x, y, z = hero:GetPosition()\n"
                  "dx, dy, dz = hero:GetDirection()"),
              SCRIPT_OK);
    EXPECT_EQ(Lua("x") + " " + Lua("y") + " " + Lua("z"), "2 3 4");
    // The direction is the negated second row. Negating the identity's zero entries gives -0,
    // which Lua prints as "-0".
    EXPECT_EQ(Lua("dx") + " " + Lua("dy") + " " + Lua("dz"), "-0 -1 -0");
    // The full refresh reaches the global matrix.
    EXPECT_FLOAT_EQ(m_hero->GetGlobalMatrix().m[3][2], 4.0f);
}

TEST_F(EntityHandles, MoveForwardLimitsItsStepByTheAccelerationWithoutAVelocity)
{
    // The scale sets the forward axis length. The expected values show that a plain step is speed
    // times that length (2 × 2 = 4). With an acceleration, the step is the smaller of |speed| and
    // the acceleration, takes the sign of speed and is not scaled: 0.5, then -0.5, then min(2, 5)
    // = 2. Every accelerated case also logs the missing-velocity error.
    const struct { const char* name; float scale, speed, acceleration, expected; bool logs; } cases[] = {
        {"plain step",              1.0f,  2.0f, 0.0f, 2.0f,  false},
        {"accelerated step",        1.0f,  2.0f, 0.5f, 0.5f,  true},
        {"accelerated backwards",   1.0f, -2.0f, 0.5f, -0.5f, true},
        {"plain step, scaled",      2.0f,  2.0f, 0.0f, 4.0f,  false},
        {"accelerated step, scaled", 2.0f, 2.0f, 5.0f, 2.0f,  true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so LogHas sees only this case's message.
        m_log.Clear();
        // Each case starts at the origin with an unscaled forward axis.
        m_hero->SetMatrix(IdentityMatrix);
        m_hero->Matrix().m[1][1] = c.scale;
        ASSERT_EQ(Run("hero:MoveForward(" + std::to_string(c.speed) + ", " + std::to_string(c.acceleration) + ")"),
                  SCRIPT_OK);
        // Forward is the negated second axis.
        EXPECT_NEAR(Position(*m_hero).y, -c.expected, kTolerance);
        EXPECT_EQ(LogHas("Error! CEntityController::MoveForward() Trying to accelerate entity w/o "
                         "enEntityLinearVelocity. (Hero)"),
                  c.logs);
    }
    // With no velocity, Deccelerate only logs; the chunk still succeeds.
    ASSERT_EQ(Run("hero:Deccelerate(1)"), SCRIPT_OK);
    EXPECT_TRUE(LogHas("Error! CEntityController::Deccelerate() Trying to deccelerate entity w/o"));
}

TEST_F(EntityHandles, TurnsKeepToTheirLimits)
{
    // A yaw of 45 degrees, limits given the wrong way round.
    ASSERT_EQ(Run("hero:RotateLocal(0, 0, 1, 45)"), SCRIPT_OK);
    // The sign of the 45 degree yaw depends on the rotation's handedness, so only its size is
    // asserted and the limit takes the same sign.
    const float yaw = Yaw(*m_hero);
    ASSERT_NEAR(std::fabs(yaw), 45.0f, 1e-3f);
    const float limit = yaw > 0 ? 30.0f : -30.0f;
    // The yaw limits are 30 and -30, given in reverse order. The yaw still ends at 30 degrees from
    // straight ahead, on the side it started.
    ASSERT_EQ(Run("hero:LimitChildAngle(30, -30, -90, 90)"), SCRIPT_OK);
    EXPECT_NEAR(Yaw(*m_hero), limit, 1e-3f);

    // A pitch of 10 degrees with both pitch limits 0.
    m_hero->SetMatrix(IdentityMatrix);
    ASSERT_EQ(Run("hero:RotateLocal(1, 0, 0, 10)"), SCRIPT_OK);
    ASSERT_NEAR(std::fabs(Pitch(*m_hero)), 10.0f, 1e-3f);
    // A yaw range of -180..180 leaves the yaw alone, while the 0..0 pitch range flattens the 10
    // degree pitch to 0.
    ASSERT_EQ(Run("hero:LimitChildAngle(-180, 180, 0, 0)"), SCRIPT_OK);
    EXPECT_NEAR(Pitch(*m_hero), 0.0f, 1e-3f);
}

TEST_F(EntityHandles, TurnTowardsADirectionStepsByTheLimitedAngle)
{
    const struct { const char* name; float maxAngle; float expectedAngle; } cases[] = {
        {"beyond a half turn means a half turn", 400.0f, 0.0f},
        {"a small step",                          10.0f,  80.0f},
        {"a negative step turns away",           -10.0f, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_hero->SetMatrix(IdentityMatrix);
        // The reset also reaches the global matrix, so no turn from an earlier case remains there.
        m_hero->UpdateGlobalMatrix(true);
        // Facing (0, -1, 0); the target (1, 0, 0) is 90 degrees away. The
        // angle left to turn is measured.
        ASSERT_EQ(Run("hero:TurnTowardsDirection(1, 0, 0, " + std::to_string(c.maxAngle) + ")"), SCRIPT_OK);
        const CMatrix& m = m_hero->GetMatrix();
        // The x entry of the negated second row is the forward vector's dot product with (1, 0,
        // 0).
        const float cosine = -m.m[1][0];   // forward . (1, 0, 0)
        // Clamped because rounding can push the cosine just past ±1, where acos returns NaN.
        EXPECT_NEAR(std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))) * 180.0f / 3.14159265f,
                    c.expectedAngle, 1e-2f);
    }
    // Already facing the target: nothing turns.
    m_hero->SetMatrix(IdentityMatrix);
    m_hero->UpdateGlobalMatrix(true);
    ASSERT_EQ(Run("hero:TurnTowardsDirection(0, -1, 0, 45)"), SCRIPT_OK);
    // Exact equality: with no angle left, TurnTowardsDirection writes nothing to the matrix.
    EXPECT_EQ(m_hero->GetMatrix(), IdentityMatrix);
}

TEST_F(EntityHandles, ScriptsSpawnEntitiesByName)
{
    // Names that the manager can create; anything else, such as 'Nothing', fails with a log line.
    Creatable("Spark");
    Creatable("P");
    Creatable("Q");
    Creatable("R");
    m_hero->Matrix().m[3][0] = 10.0f;
    // The spawn placement is taken relative to the hero's global position, so the move to x = 10
    // is pushed to the global matrix first.
    m_hero->UpdateGlobalMatrix(true);
    ASSERT_EQ(Run("made = CreateEntityByName('Spark')\n"
                  "missing = CreateEntityByName('Nothing')\n"
                  "spawned = hero:SpawnEntity('Spark', 1, 2, 3, 0, 0, 0)\n"
                  "child = hero:SpawnChildEntity('Spark', 0, 0, 1, 0, 0, 0)\n"
                  "failed = hero:SpawnEntity('Nothing', 0, 0, 0, 0, 0, 0)\n"
                  "madeValid, missingNull = made:IsValid(), missing:IsNull()\n"
                  "spawnedValid, failedNull = spawned:IsValid(), failed:IsNull()\n"
                  "cx, cy, cz = child:GetPosition()\n"
                  "sx, sy, sz = spawned:GetPosition()"),
              SCRIPT_OK);
    EXPECT_EQ(Lua("madeValid") + Lua("missingNull") + Lua("spawnedValid") + Lua("failedNull"), "truetruetruetrue");
    EXPECT_TRUE(LogHas("Can't create entity by name: Nothing"));
    // Spawned at the placement relative to the spawner; the child relative
    // to its parent.
    EXPECT_EQ(Lua("sx") + " " + Lua("sy") + " " + Lua("sz"), "11 2 3");
    // The child reports its local position, so it is exactly the offset given.
    EXPECT_EQ(Lua("cx") + " " + Lua("cy") + " " + Lua("cz"), "0 0 1");
    ASSERT_NE(m_hero->GetLastChild(), nullptr);
    EXPECT_EQ(m_hero->GetLastChild()->GetName(), "Spark");

    // Several at once: every "," and ";" ends a name; a trailing one adds an
    // empty name, which fails in the manager.
    const struct { const char* names; int spawned; bool failsOnEmpty; } lists[] = {
        {"P;Q,R", 3, false},
        {"P,",    1, true},
        {"",      0, false},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.names);
        m_log.Clear();
        // New entities wait in the manager's pending list, so the count is the growth of that
        // list. "P;Q,R" adds 3, "P," adds 1 and logs for its empty name, and "" adds none and logs
        // nothing.
        const size_t before = Manager().GetPendingEntities().size();
        ASSERT_EQ(Run(std::string("hero:SpawnEntities('") + list.names + "')"), SCRIPT_OK);
        EXPECT_EQ(Manager().GetPendingEntities().size() - before, static_cast<size_t>(list.spawned));
        EXPECT_EQ(LogHas("Can't create entity by name: "), list.failsOnEmpty);
    }
}

TEST_F(EntityHandles, ScriptsShowHideAndLabelTheEntity)
{
    CEntity* child = Make("Sword", m_hero);
    // The child's label flag is set beforehand; only the hero's text is checked later.
    child->SetTextLabel(true);
    ASSERT_EQ(Run("sword = hero:GetChild('Sword')\n"
                  "nobody = hero:GetChild('Shield')\n"
                  "hero:SetVisible(false)\n"
                  "hero:SetTextLabel('50% off')\n"
                  "hero:SetAlphaFactor(128, true)\n"
                  "swordValid, nobodyNull = sword:IsValid(), nobody:IsNull()"),
              SCRIPT_OK);
    EXPECT_EQ(Lua("swordValid") + Lua("nobodyNull"), "truetrue");
    EXPECT_FALSE(m_hero->IsVisible());
    // Hiding the hero hides the child too, as seen through its global visibility.
    EXPECT_FALSE(child->IsVisibleGlobal());
    // The text is stored as given, and the "%" is not treated as a format sign.
    EXPECT_EQ(m_hero->GetText(), "50% off");
    // The `true` argument carries the alpha of 128 down to the child.
    EXPECT_EQ(child->GetAlpha(), 128u);

    // Grandchildren are not searched.
    Make("Gem", child);
    ASSERT_EQ(Run("gemNull = hero:GetChild('Gem'):IsNull()"), SCRIPT_OK);
    EXPECT_EQ(Lua("gemNull"), "true");
}

// The texture shift and filter reach the entity's model; without a model
// the calls do nothing.
TEST_F(EntityHandles, ScriptsShiftAndFilterTheModelsTexture)
{
    // Neither call has a model to change here, yet both still report SCRIPT_OK.
    ASSERT_EQ(Run("hero:SetUVShift(0.25, -0.5) hero:SetModelMinMagFilterType('linear')"), SCRIPT_OK);

    auto* model = new CModel();
    m_hero->SetModel(model);
    ASSERT_EQ(Run("hero:SetUVShift(0.25, -0.5)"), SCRIPT_OK);
    EXPECT_TRUE(model->bTextureTransform[0]);
    EXPECT_FALSE(model->bTextureTransform[1]);
    // The shift lands in columns 0 and 1 of both rows 2 and 3 of texture matrix 0; only stage 0
    // gets a texture transform.
    for (const int row : {2, 3}) {
        EXPECT_FLOAT_EQ(model->m4x4Texture[0].m[row][0], 0.25f) << row;
        EXPECT_FLOAT_EQ(model->m4x4Texture[0].m[row][1], -0.5f) << row;
    }
    EXPECT_FLOAT_EQ(model->m4x4Texture[0].m[0][0], 1.0f);

    // Names match without regard to case. The unknown "Bilinear" falls back to TEXF_POINT with a
    // log line.
    const struct { const char* name; eTextureFilter filter; } filters[] = {
        {"linear", TEXF_LINEAR}, {"ANISOTROPIC", TEXF_ANISOTROPIC}, {"None", TEXF_NONE}, {"Bilinear", TEXF_POINT},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.name);
        // Preset to a value other than the expected one, so the check proves the call wrote the
        // filter.
        model->eMinMagFilter = TEXF_NONE == f.filter ? TEXF_POINT : TEXF_NONE;
        ASSERT_EQ(Run(std::string("hero:SetModelMinMagFilterType('") + f.name + "')"), SCRIPT_OK);
        EXPECT_EQ(model->eMinMagFilter, f.filter);
    }
    EXPECT_TRUE(LogHas("Unknown texture filter type met: Bilinear. Setting POINT."));
}

TEST_F(EntityHandles, AHandleToAKilledEntityTurnsInvalidAndDoesNothing)
{
    // Taken before the kill, since the handle cannot be asked once the entity is gone.
    const int32_t heroID = m_hero->GetID();
    Give("other", Make("Other"));
    ASSERT_EQ(Run("hero:KillEntity()\n"
                  "stillValid = hero:IsValid()\n"
                  "idValid = other:IsValidEntityID(" + std::to_string(heroID) + ")"),
              SCRIPT_OK);
    // Valid until the manager's next update deletes the entity.
    EXPECT_EQ(Lua("stillValid") + Lua("idValid"), "truetrue");
    // The deferred delete happens here, in the manager's update.
    Manager().Update();

    // The same address may now hold a new entity; the handle never takes it
    // for the old one.
    CEntity* successor = Make("Successor");
    (void)successor;
    // Every call through the dead handle is a no-op. GetPosition yields zeros, and SpawnEntity and
    // GetChild give null handles.
    ASSERT_EQ(Run("valid, null, hitable = hero:IsValid(), hero:IsNull(), hero:IsValidHitable()\n"
                  "hero:SetPosition(5, 5, 5) hero:KillEntity() hero:MoveForward(1, 0)\n"
                  "x, y, z = hero:GetPosition()\n"
                  "spawned = hero:SpawnEntity('Spark', 0, 0, 0, 0, 0, 0)\n"
                  "childNull = hero:GetChild('x'):IsNull()"),
              SCRIPT_OK);
    // IsNull is false as well: the handle is not a null handle, only a stale one.
    EXPECT_EQ(Lua("valid") + Lua("null") + Lua("hitable"), "falsefalsefalse");
    // The three zeros are joined with no spaces, giving "000".
    EXPECT_EQ(Lua("x") + Lua("y") + Lua("z"), "000");
    EXPECT_EQ(Lua("childNull"), "true");
    // The successor keeps its identity matrix and stays alive, whatever the stale handle was asked
    // to do.
    EXPECT_EQ(successor->GetMatrix(), IdentityMatrix);
    EXPECT_FALSE(successor->IsKilled());
}

TEST_F(EntityHandles, HitableTestsFollowTheManagersLists)
{
    CEntity* target = Make("Target");
    // Only the target gets a hit group mask. It counts as hitable while still pending in the
    // manager, both by handle and by ID, while hero does not.
    target->SetHitGroupMask(0x10000000);
    Give("target", target);
    ASSERT_EQ(Run("pending = target:IsValidHitable()\n"
                  "heroHitable = hero:IsValidHitable()\n"
                  "byID = hero:IsValidHitableEntityID(" + std::to_string(target->GetID()) + ")"),
              SCRIPT_OK);
    EXPECT_EQ(Lua("pending") + Lua("heroHitable") + Lua("byID"), "truefalsetrue");
}

TEST_F(EntityHandles, WrongArgumentsAreAnErrorInsideTheChunk)
{
    // luabind finds no overload: a Lua error reported through _ALERT, and
    // play goes on.
    EXPECT_EQ(Run("hero:SetPosition('north')"), SCRIPT_ERROR_RUN);
    // The prefix comes from the _ALERT box, which the fixture records in place of showing it.
    EXPECT_TRUE(HasBox("Lua script syntax error: "));
    EXPECT_TRUE(HasBox("No matching overload found"));
    // Scripts cannot make handles of their own.
    EXPECT_EQ(Run("h = CEntityController()"), SCRIPT_ERROR_RUN);
    // After both errors the same state still runs chunks and moves the entity.
    EXPECT_EQ(Run("hero:ShiftByVector(1, 0, 0)"), SCRIPT_OK);
    EXPECT_FLOAT_EQ(m_hero->GetMatrix().m[3][0], 1.0f);
}
