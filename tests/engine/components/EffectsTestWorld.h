#pragma once
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "tests/engine/texture/ResourceTestWorld.h"

class CEntity;
class CModel;

// A program folder with a few entity files ("A", "B", "C" without physics,
// "Phys" with the default physics and a file matrix, "Bare" on a path
// of its own) and their index; a null device; a fresh test entity manager.
// Entities made with New() belong to the manager, as spawned ones do.
class EffectsTestWorld : public ResourceTestWorld
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An entity the manager owns; with a parent it becomes its last child.
    CEntity* New(const std::string& name, CEntity* parent = nullptr);
    // The entities made so far (the manager's pending list, which never
    // empties here) whose name is one of `names`, in order of making.
    std::vector<CEntity*> Made(const std::vector<std::string>& names) const;
    // The program folder's path of an entity file.
    std::string EntityFile(const std::string& name) const;
    // Writes an entity document ("Entity" root, "Name", its physics
    // component, an optional "p3Position") under "Entities\".
    void WriteEntity(const std::string& file, const std::string& name, const char* physics,
                     const char* position = nullptr);
};

// The matrices are equal element by element within `tolerance`.
void ExpectMatrixNear(const CMatrix& actual, const CMatrix& expected, float tolerance = 1e-4f);
