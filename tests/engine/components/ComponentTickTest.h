#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/enXml.h"

// An owner whose components are ticked by hand, the trajectory reset before
// each tick as the entity update does for an entity with a physics slot.
class ComponentTickTest : public ::testing::Test
{
protected:
    CEntity owner;

    template <class T>
    T* Add(const enXml& element)
    {
        T* component = new T(element);
        owner.AppendPrefixAI(component);
        return component;
    }
    void Tick(C_AI& component, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i) {
            owner.TrajectoryMatrix() = IdentityMatrix;
            component.Tick();
        }
    }
};

// After the registrar is added and the factory refilled, every class named
// is made by the factory from an "AI" element naming it.
inline void ExpectMadeByName(CAIBoot::tRegistrar registrar, const std::vector<const char*>& names)
{
    CAIBoot::AddRegistrar(registrar);
    CAIBoot::Instance().Clear();
    CEntity owner;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        enXml element("AI");
        element.SetStringAttribute("Name", name);
        std::unique_ptr<C_AI> made(CAIBoot::CreateAI(&element, &owner));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassName(), name);
    }
}
