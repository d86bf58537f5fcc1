/*
 * Tests the component factory CAIBoot. It covers its list of known class names, creation by exact
 * name with the owner set, the log lines for absent or unregistered names, and restoring through
 * LoadAI for classes with and without their own LoadState. It also covers a dialog-like class that
 * kills its entity on its first tick. The ComponentFactory fixture adds a registrar that registers
 * CAIProfilerDialog and clears the factory before each test. The class table is then refilled on
 * the first creation and stays the same size afterwards.
 */
#include <cstring>
#include <set>

#include "engine/components/CAICoreComponents.h"
#include "engine/entity/CAIBoot.h"
#include "tests/engine/entity/EntityTestWorld.h"

// A class of the list whose own LoadState is the base one (the dialog
// layer's real one kills its entity the same way).
class CAIProfilerDialog : public C_AI
{
public:
    // The element is ignored; the component is built with no owner.
    explicit CAIProfilerDialog(const enXml&) {}
    explicit CAIProfilerDialog(CEntity& owner) : C_AI(&owner) {}
    // Tick uses the owner unchecked, so this class needs an owner before it ticks.
    void Tick() override { GetOwner()->Kill(); }
};

namespace
{
void RegisterTestClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIProfilerDialog", CAIBoot::MakeCreators<CAIProfilerDialog>());
}

std::unique_ptr<enXml> AIElement(const char* name)
{
    // The Name attribute is set only for a non-null name. That lets the tests tell an absent
    // attribute from an empty one.
    auto element = std::make_unique<enXml>(hashstring("AI"));
    if (name) {
        element->SetStringAttribute(hashstring("Name"), name);
    }
    return element;
}
}

class ComponentFactory : public EntityWorld
{
protected:
    void SetUp() override
    {
        EntityWorld::SetUp();
        CAIBoot::AddRegistrar(&RegisterTestClasses);
        // The class table is emptied, so each test's first creation fills it again, including the
        // registrar's class.
        CAIBoot::Instance().Clear();
    }
};

TEST_F(ComponentFactory, TheListHoldsTheGamesClassesOnce)
{
    const std::vector<const char*>& names = CAIBoot::GetKnownClassNames();
    std::set<std::string> unique(names.begin(), names.end());
    // Equal sizes for the list and the set mean no name appears twice.
    EXPECT_EQ(names.size(), 149u);
    EXPECT_EQ(unique.size(), 149u);
    // Base classes are kept out of the list, so they cannot be created by name.
    for (const char* base : {"C_AI", "CAIFrontendElement", "CAIFrontendControl", "CAIMapFunctionality",
                             "CAIAnimalPhysics", "CAIFSRTMeshEffect"}) {
        EXPECT_EQ(unique.count(base), 0u) << base;
    }
    // A name outside the known list is refused, even with valid creators.
    EXPECT_FALSE(CAIBoot::Instance().RegisterAIClass("CAIMadeUp", CAIBoot::MakeCreators<CAINoPhysics>()));
}

TEST_F(ComponentFactory, CreatesByExactNameAndSetsTheOwner)
{
    CEntity* owner = Make("owner");
    C_AI* physics = CAIBoot::CreateAI(AIElement("CAIDefaultPhysics").get(), owner);
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetOwner(), owner);
    EXPECT_EQ(physics->GetClassName(), "CAIDefaultPhysics");
    const size_t filled = CAIBoot::Instance().GetClassCount();
    // The first creation fills the table with at least five classes.
    EXPECT_GE(filled, 5u);
    delete physics;

    // A null owner is allowed; the component simply has none.
    C_AI* ownerless = CAIBoot::CreateAI(AIElement("CAIMatrix").get(), nullptr);
    ASSERT_NE(ownerless, nullptr);
    EXPECT_EQ(ownerless->GetOwner(), nullptr);
    delete ownerless;
    EXPECT_EQ(CAIBoot::Instance().GetClassCount(), filled);   // filled once
}

TEST_F(ComponentFactory, BadNamesYieldNothingWithTheirLines)
{
    CEntity* owner = Make("owner");
    // A null element gives null and writes no log line.
    EXPECT_EQ(CAIBoot::CreateAI(nullptr, owner), nullptr);
    EXPECT_TRUE(m_log.Lines().empty());

    // An absent name and an empty name give the same line. The lowercase case shows that lookup is
    // case-sensitive. The last line is shorter because Contains matches a substring.
    const struct { const char* name; const char* line; } cases[] = {
        {nullptr, "CAIBoot::Failed to obtain AI name from xml: \"\"."},
        {"", "CAIBoot::Failed to obtain AI name from xml: \"\"."},
        {"caidefaultphysics",
         "Failed to create AI by name: \"caidefaultphysics\" -- unregistered class name (for the entity \"owner\"). ()"},
        {"C_AI", "Failed to create AI by name: \"C_AI\" -- unregistered class name (for the entity \"owner\"). ()"},
        {"CAIAnimalPhysics", "Failed to create AI by name: \"CAIAnimalPhysics\" -- unregistered class name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(absent)");
        m_log.Clear();
        EXPECT_EQ(CAIBoot::CreateAI(AIElement(c.name).get(), owner), nullptr);
        EXPECT_TRUE(m_log.Contains(c.line));
    }
    m_log.Clear();
    // Without an owner the line has no entity part.
    EXPECT_EQ(CAIBoot::CreateAI(AIElement("CAIFrontendControl").get(), nullptr), nullptr);
    EXPECT_TRUE(m_log.Contains("Failed to create AI by name: \"CAIFrontendControl\" -- unregistered class name. ()"));
    m_log.Clear();
    // LoadAI reports with "load" wording and includes the entity name.
    EXPECT_EQ(CAIBoot::LoadAI(AIElement("CAIUnknown").get(), owner), nullptr);
    EXPECT_TRUE(m_log.Contains(
        "Failed to load AI by name: \"CAIUnknown\" -- unregistered class name (for the entity \"owner\"). ()"));
}

TEST_F(ComponentFactory, RestoringAClassWithoutItsOwnLoadStateFailsWithTwoLines)
{
    CEntity* owner = Make("owner");
    // The base LoadState is reached, which gives two lines: one from the class and one from the
    // factory.
    EXPECT_EQ(CAIBoot::LoadAI(AIElement("CAIProfilerDialog").get(), owner), nullptr);
    EXPECT_TRUE(m_log.Contains("Trying to load AI with no loading implemented! (class CAIProfilerDialog)"));
    EXPECT_TRUE(m_log.Contains("Failed to load AI from xml: \"CAIProfilerDialog\" (for the entity \"owner\"). ()"));

    C_AI* restored = CAIBoot::LoadAI(AIElement("CAIDefaultPhysics").get(), owner);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetOwner(), owner);
    delete restored;
}

TEST_F(ComponentFactory, AStatisticsLikeDialogKillsItsEntityOnTheFirstUpdate)
{
    CEntity* owner = Make("stats");
    owner->AppendPrefixAI(CAIBoot::CreateAI(AIElement("CAIProfilerDialog").get(), owner));
    // The ID is taken before the update, because the dialog kills the entity during that update.
    const int32_t id = owner->GetID();
    Manager().Update();
    EXPECT_EQ(Manager().GetEntityByID(id), nullptr);
}
