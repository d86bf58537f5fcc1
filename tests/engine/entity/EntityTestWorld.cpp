/*
 * Builds the shared world for the entity tests. SetUpEntityWorld puts CTestEntityManager in place
 * of the game's entity manager, makes the hit manager, clears the broker's mouse and the bounding
 * render options, drains the message broker and unpauses the game. TearDownEntityWorld destroys
 * both managers and resets the same flags. CTestEntityManager looks a name up in its own makers
 * table before it falls back to the game manager. EntityWorld wraps these as a gtest fixture, with
 * helpers for entities, boxes and the mouse, and keeps the debug log at level 5 while a test runs.
 */
#include "tests/engine/entity/EntityTestWorld.h"

#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/options/enGlobalOptions.h"
#include "engine/game/enGameManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/texture/CTexture.h"

CEntity* CTestEntityManager::CreateEntityByName(const hashstring_entityname& name)
{
    // The table is keyed by the name's string, so a lookup only matches the exact spelling.
    const auto found = makers.find(name.str());
    if (found == makers.end()) {
        // Names the test did not put in the table are created the game manager's way.
        return gaEntityManager::CreateEntityByName(name);
    }
    // The maker's result is returned unchanged, so a maker that returns null makes this call
    // return null.
    return found->second();
}

void SetUpEntityWorld()
{
    // The game class registers itself on first use; the tests' class then
    // takes its place.
    gaEntityManager::Instance();
    // The game's instance is destroyed before the test class registers. The static_cast in
    // TestManager relies on the registered instance being a CTestEntityManager.
    enEntityManager::DestroyInstance();
    tmSingletonGD<CTestEntityManager, enEntityManager>::Register();
    gaHitManager::Instance();
    RemoveBrokerMouse();
    enGlobalOptions::Instance().bRenderBoundingBoxes = false;
    enGlobalOptions::Instance().bRenderBoundingSpheres = false;
    // Messages queued or current from earlier tests are processed now, so none of them reach this
    // test.
    while (CMessagesBroker::Instance().GetPendingCount() > 0 ||
           !CMessagesBroker::Instance().GetCurrentMessages().empty()) {
        CMessagesBroker::Instance().Update();
    }
    enGameManager::Instance().bGamePaused = false;
}

void TearDownEntityWorld()
{
    // Both managers are destroyed, so the next SetUpEntityWorld starts from new instances.
    enEntityManager::DestroyInstance();
    enHitManager::DestroyInstance();
    RemoveBrokerMouse();
    enGlobalOptions::Instance().bRenderBoundingBoxes = false;
    enGameManager::Instance().bGamePaused = false;
}

CTestEntityManager& TestManager()
{
    // The cast is unchecked. It is valid only after SetUpEntityWorld has registered the test
    // manager.
    return static_cast<CTestEntityManager&>(gaEntityManager::Instance());
}

void SetBrokerMouse(float x, float y, bool visible)
{
    CBroker& broker = CBroker::Instance();
    // All three values sit under the "Mouse" node, which RemoveBrokerMouse deletes as a whole.
    broker.SetBoolSubParameter("Mouse\\bVisible", visible);
    broker.SetFloatSubParameter("Mouse\\fXPosition", x);
    broker.SetFloatSubParameter("Mouse\\fYPosition", y);
}

void RemoveBrokerMouse()
{
    // Deleting the node removes the visibility and both positions at once.
    delete CBroker::Instance().FindNode("Mouse", false);
}

void EntityWorld::SetUp()
{
    SetUpEntityWorld();
    // Level 5 lasts for the test only; TearDown sets the level back to 1.
    CDebugLog::Instance().SetDebugInfoLevel(5);
}

void EntityWorld::TearDown()
{
    TearDownEntityWorld();
    CDebugLog::Instance().SetDebugInfoLevel(1);
}

CTestEntityManager& EntityWorld::Manager()
{
    return TestManager();
}

CEntity* EntityWorld::Make(const std::string& name, CEntity* parent)
{
    CEntity* e = new CEntity();
    e->SetName(name);
    // Without a parent the new entity is returned with no parent.
    if (parent) {
        parent->AddChild(e);
    }
    return e;
}

CBox EntityWorld::Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    CBox box;
    box.vMin = CVector3(x0, y0, z0);
    box.vMax = CVector3(x1, y1, z1);
    return box;
}

void EntityWorld::SetMouse(float x, float y, bool visible)
{
    SetBrokerMouse(x, y, visible);
}

void EntityWorld::RemoveMouse()
{
    RemoveBrokerMouse();
}

std::shared_ptr<CTexture> GiveTexturedTriangle(CModel& model)
{
    // Three default vertices with the indices 0, 1 and 2 make exactly one triangle.
    auto mesh = std::make_unique<CCustomD3DMesh>();
    mesh->vertices.resize(3);
    mesh->indices = {0, 1, 2};
    std::shared_ptr<CTexture> texture =
        CTexture::CreateTexture(1, 1, 1, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, false);
    mesh->SetTexture(texture);
    // After the move the model owns the mesh. The texture stays shared with the caller through the
    // returned pointer.
    model.SetCustomMesh(std::move(mesh));
    return texture;
}
