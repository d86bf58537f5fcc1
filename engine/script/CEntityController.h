#pragma once
#include <cstdint>
#include <string>

class CEntity;
struct lua_State;

// The handle through which scripts reach an entity. It stores the entity's
// identifier, never its address: every call finds the entity through the
// entity manager, so a handle to an entity that was deleted does nothing and
// IsValid says false, and a new entity at the old address is never taken for
// it (identifiers are not reused in a run). A plain value: copying or
// destroying a handle never affects the entity.
class CEntityController
{
public:
    CEntityController() = default;
    explicit CEntityController(const CEntity* entity) { SetEntity(entity); }
    virtual ~CEntityController() = default;
    CEntityController(const CEntityController&) = default;
    CEntityController& operator=(const CEntityController&) = default;

    void SetEntity(const CEntity* entity);
    // The live entity, or null when the handle holds none or the entity was
    // deleted (or no entity manager exists).
    CEntity* GetEntity() const;
    int32_t  GetEntityID() const { return m_iEntityID; }

    // Binds CreateEntityByName and the class CEntityController.
    static void RegisterScriptAPI(lua_State* state);

    // ---- the script methods (names as scripts see them) ----
    // Every method but the five tests does nothing on a handle whose entity
    // is not live; the getters then give zeros.
    CEntityController GetChild(const std::string& name) const;
    bool IsNull() const { return m_iEntityID < 0; }
    bool IsValid() const;
    bool IsValidHitable() const;
    bool IsValidEntityID(int id) const;
    bool IsValidHitableEntityID(int id) const;
    void SetEntityScale(float sx, float sy, float sz) const;
    void ScaleEntity(float sx, float sy, float sz) const;
    void MoveForward(float speed, float acceleration) const;
    void MoveByVector(float speed, float acceleration, float dx, float dy, float dz) const;
    void SetUVShift(float u, float v) const;
    void SetModelMinMagFilterType(const std::string& filterName) const;
    void LimitChildAngle(float minYaw, float maxYaw, float minPitch, float maxPitch) const;
    void Deccelerate(float amount) const;
    void MakeShot(const std::string& name, float x, float y, float z, float rx, float ry, float rz) const;
    void RepulseFromEntities(const std::string& hitGroupNames, float strength, float maxShift) const;
    void KillEntity() const;
    void Rotate(float ax, float ay, float az, float angle) const;
    void RotateLocal(float ax, float ay, float az, float angle) const;
    void TurnTowardsDirection(float dx, float dy, float dz, float maxAngle) const;
    CEntityController SpawnEntity(const std::string& name, float x, float y, float z, float rx, float ry,
                                  float rz) const;
    CEntityController SpawnChildEntity(const std::string& name, float x, float y, float z, float rx, float ry,
                                       float rz) const;
    void SpawnEntities(const std::string& names) const;
    void ShiftByVector(float dx, float dy, float dz) const;
    void GetPosition(float& x, float& y, float& z) const;
    void SetPosition(float x, float y, float z) const;
    void GetDirection(float& x, float& y, float& z) const;
    void SetDirection(float x, float y, float z) const;
    void SetVisible(bool visible) const;
    void SetAlphaFactor(int alpha, bool wholeSubtree) const;
    void SetTextLabel(const std::string& text) const;
    void ApplyAccelerationLocal(float x, float y, float z, float distance) const;

private:
    int32_t m_iEntityID = -1;   // -1: none; identifiers start at 0
};

// The free script function: the entity manager creates the named entity; the
// handle holds none when it could not (the manager has logged why).
CEntityController CreateEntityByNameForScript(const std::string& name);
