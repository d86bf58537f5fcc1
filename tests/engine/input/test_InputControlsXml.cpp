/*
 * Tests how input controller bindings move to and from the "Controls" XML element.
 * ReleaseInputControllers writes the live controllers into a Controls element, creating it or
 * adding the Keyboard, Mouse and Joystick sections it lacks, and tears the controllers down.
 * InitInputControllers rebuilds the controllers from an element, or from nothing. The
 * named-binding test takes the long way round: a keyboard controller saves through a writer from
 * ControlsStoreForWriting, the options document is saved to disk and reloaded, and a fresh
 * controller reads the values back through ControlsStoreForReading.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/InputControlsXml.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/files/Paths.h"
#include "engine/xml/enXml.h"
#include "tests/engine/input/InputTestWorld.h"
#include "tests/support/CTempFolder.h"

namespace {

// Collects the tags of an element's direct children in document order, so section order can be
// compared as a whole.
std::vector<std::string> ChildTags(const enXml& element)
{
    std::vector<std::string> tags;
    for (const enXml* child = element.GetFirstChild(); child != nullptr; child = child->GetNext()) {
        tags.push_back(child->GetTag().c_str());
    }
    return tags;
}

// Each row is an index, a default key and a binding name; the row with -1 and a null name ends the
// table, so the controller has two named bindings, Journal and Jump.
const CInputController::tBindingRow kNamedTable[] = {
    {0, KEY_TAB, "Journal"}, {1, KEY_SPACE, "Jump"}, {2, -1, nullptr},
};

}  // namespace

TEST(InputControlsXml, ReleaseMakesTheElementWithThreeEmptySections)
{
    InputTestWorld world;
    std::unique_ptr<enXml> controls;
    ReleaseInputControllers(controls);
    ASSERT_NE(controls, nullptr);
    EXPECT_STREQ(controls->GetTag().c_str(), "Controls");
    EXPECT_EQ(ChildTags(*controls), (std::vector<std::string>{"Keyboard", "Mouse", "Joystick"}));
    for (const enXml* child = controls->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        EXPECT_EQ(child->GetFirstChild(), nullptr);
        EXPECT_TRUE(child->GetAttributes().empty());
    }
    // After release the manager no longer hands out a keyboard controller.
    EXPECT_EQ(CInputControllerManager::Instance().GetKeyboardController(), nullptr);
}

TEST(InputControlsXml, ReleaseKeepsTheElementAndAppendsMissingSections)
{
    InputTestWorld world;
    std::unique_ptr<enXml> controls(new enXml(hashstring("Controls")));
    enXml* mouse = controls->AddChild(hashstring("Mouse"));
    mouse->SetIntSubParameter(hashstring("iOther"), 5);
    enXml* const kept = controls.get();
    // The element passed in is reused, not replaced; sections it lacks are appended after the ones
    // it already has, and what the existing Mouse section held survives.
    ReleaseInputControllers(controls);
    EXPECT_EQ(controls.get(), kept);
    EXPECT_EQ(ChildTags(*controls), (std::vector<std::string>{"Mouse", "Keyboard", "Joystick"}));
    int32_t other = 0;
    EXPECT_TRUE(mouse->GetIntSubParameter(hashstring("iOther"), other));
    EXPECT_EQ(other, 5);
}

TEST(InputControlsXml, MissingOrForeignContentKeepsTheDefaults)
{
    InputTestWorld world(false, false);
    enXml controls(hashstring("Controls"));
    // A dword value is not the string form that bindings are stored in, so it must not disturb the
    // defaults: slot 8 still holds KEY_ESCAPE.
    controls.AddChild(hashstring("Keyboard"))->SetDwordSubParameter(hashstring("Escape"), 0x39);
    EXPECT_TRUE(InitInputControllers(&controls));
    EXPECT_EQ(CInputControllerManager::Instance().GetKeyboardController()->GetBindings()[8], KEY_ESCAPE);
    // Destroying the manager lets the next Init start from nothing.
    CInputControllerManager::DestroyInstance();

    // With no element at all, Init still succeeds and every controller keeps its defaults.
    EXPECT_TRUE(InitInputControllers(nullptr));
    EXPECT_EQ(CInputControllerManager::Instance().GetMouseController()->GetBindings()[2], 12);
}

TEST(InputControlsXml, NamedBindingsRoundTripThroughTheOptionsFile)
{
    InputTestWorld world(false, false);
    CInputControllerKeyboard keyboard(world.Devices().GetKeyboard(), kNamedTable);
    keyboard.Init();
    ASSERT_TRUE(keyboard.SetBinding("Jump", KEY_J));

    enXml options(hashstring("Options"));
    enXml* controls = options.AddChild(hashstring("Controls"));
    // The writer is bound to the Keyboard section of this Controls element; SaveBindings fills it
    // with one string per named binding.
    tBindingWriter writer = ControlsStoreForWriting(*controls).openForWriting("Keyboard");
    keyboard.SaveBindings(writer);
    std::string stored;
    ASSERT_TRUE(controls->FindChild(hashstring("Keyboard"))->GetStringSubParameter(hashstring("Jump"), stored));
    EXPECT_EQ(stored, "24");   // hexadecimal

    CTempFolder folder;
    const std::string path = DiskPathToEnginePath(folder.Path() + "/Options.xml");
    ASSERT_TRUE(options.Save(path));
    enXml loaded;
    ASSERT_TRUE(loaded.Load(path));

    CInputControllerKeyboard fresh(world.Devices().GetKeyboard(), kNamedTable);
    fresh.Init();
    tBindingReader reader;
    // The Controls child is looked up in the loaded document, so the values come from the file and
    // not from the object written earlier.
    ASSERT_TRUE(ControlsStoreForReading(loaded.FindChild(hashstring("Controls"))).openForReading("Keyboard", reader));
    fresh.LoadBindings(reader);
    // Journal was never changed and keeps KEY_TAB; Jump comes back as KEY_J.
    EXPECT_EQ(fresh.GetBindings(), (std::vector<int>{KEY_TAB, KEY_J}));
}
