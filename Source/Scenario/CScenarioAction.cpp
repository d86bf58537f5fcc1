/*
 * Maps action names and type indices to new action objects, and reads and writes each action
 * type's keys on an XML element. CreateByName finds a name's position in GetTypeNames and hands it
 * to CreateByType, which calls the maker at that position in a table kept in eType order. The name
 * list, the enum and the maker table therefore have to stay in step. Every Save writes all of its
 * fields and returns true. Each Load returns false when one of its required keys could not be
 * read. Item lists and object-ID lists go through the shared helpers below.
 */
#include "Source/Scenario/CScenarioAction.h"

#include <cctype>

#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{

// Clears first, so a reload replaces the list instead of appending to it. Each child yields one
// item even when one of its attribute reads fails, and the result is false if any read failed. An
// element with no children gives an empty list and true.
bool ReadItems(const enXml& element, std::vector<tItemAmount>& items)
{
    items.clear();
    bool ok = true;
    // Every child is an item, whatever its tag; a failed read does not stop
    // the walk.
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        tItemAmount item;
        ok &= child->GetStringAttribute("sName", item.sName);
        ok &= child->GetIntAttribute("iAmount", item.iAmount);
        items.push_back(item);
    }
    return ok;
}

// Appends one "Item" child per entry, in list order, without removing existing children; because
// ReadItems takes every child as an item, the two only round-trip when nothing else is written as
// a child.
void WriteItems(enXml& element, const std::vector<tItemAmount>& items)
{
    for (const tItemAmount& item : items) {
        enXml* child = element.AddChild("Item");
        child->SetStringAttribute("sName", item.sName);
        child->SetIntAttribute("iAmount", item.iAmount);
    }
}

// The cast keeps a negative char from reaching isspace, whose argument must be representable as
// unsigned char or be EOF.
bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Pieces cut at ';' or ','; empty pieces are skipped, a piece of blanks only
// ends the list, and of any other piece only its first word counts.
void ParseObjectIDs(const std::string& text, std::vector<hashstring>& objects)
{
    // Clears first, so text that yields no IDs leaves an empty list. Example: "x;;y" gives x and
    // y, because the empty piece between the separators is skipped. By contrast, "a b; ,c" gives
    // only a: "b" is dropped as a second word, and the blank piece before ',' stops the parse
    // before c is reached.
    objects.clear();
    size_t start = 0;
    // The <= lets a last piece with no separator after it be examined; after that piece start
    // becomes size+1 and the loop ends, and empty text makes one pass that yields nothing.
    while (start <= text.size()) {
        size_t end = text.find_first_of(";,", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            size_t first = start;
            while (first < end && IsBlank(text[first])) {
                ++first;
            }
            // A piece of blanks only returns from the whole parse, not just this piece, so any IDs
            // after it are dropped.
            if (first == end) {
                return;
            }
            size_t last = first;
            while (last < end && !IsBlank(text[last])) {
                ++last;
            }
            objects.emplace_back(text.substr(first, last - first));
        }
        start = end + 1;
    }
}

template <class TAction>
CScenarioAction* Make()
{
    // Each maker returns a new action with its constructor's defaults; the caller owns it and must
    // delete it.
    return new TAction();
}

}  // namespace

const std::vector<std::string>& CScenarioAction::GetTypeNames()
{
    // Built once on first use. A name's position here is its type index, so each name must sit at
    // its eType value and beside its maker in CreateByType.
    static const std::vector<std::string> s_names = {
        "Dialog",         "Give/Get Item",        "Obtain Item",       "Contact with",     "Move to Location",
        "Apply Item",     "Interact With Trigger", "Show/Hide S-Object", "Move S-Object To", "Walk Hero To",
        "Fade Screen",    "Movie Mode",            "Scroll Camera To",  "Delay",            "Run Script",
        "Scripted Task",  "Zones Activator",       "Set Animation",     "Play Sound"};
    return s_names;
}

CScenarioAction* CScenarioAction::CreateByName(const std::string& name)
{
    // The type comes only from the name's position in the list, so reordering names changes what
    // old files create; the returned action belongs to the caller.
    const std::vector<std::string>& names = GetTypeNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return CreateByType(static_cast<int32_t>(i));
        }
    }
    CDebugLog::Instance().LogLevel(1, "Wrong Scenario Action name met -- can't create object: \"%s\"", name.c_str());
    return nullptr;
}

CScenarioAction* CScenarioAction::CreateByType(int32_t type)
{
    using tMaker = CScenarioAction* (*)();
    // Filled in eType order and sized by TYPE_COUNT; the range check below keeps a negative or
    // too-large type from indexing outside the table.
    static const tMaker s_makers[TYPE_COUNT] = {
        Make<CScenarioActionDialog>,        Make<CScenarioActionGiveGetItem>,
        Make<CScenarioActionObtainItem>,    Make<CScenarioActionContactWith>,
        Make<CScenarioActionMoveToLocation>, Make<CScenarioActionApplyItem>,
        Make<CScenarioActionInteractWithTrigger>, Make<CScenarioActionShowHideObject>,
        Make<CScenarioActionMoveObjectTo>,  Make<CScenarioActionWalkHeroTo>,
        Make<CScenarioActionFadeScreen>,    Make<CScenarioActionMovieMode>,
        Make<CScenarioActionScrollCameraTo>, Make<CScenarioActionDelay>,
        Make<CScenarioActionRunScript>,     Make<CScenarioActionScriptedTask>,
        Make<CScenarioActionZonesActivator>, Make<CScenarioActionSetAnimation>,
        Make<CScenarioActionPlaySound>};
    if (type < 0 || type >= TYPE_COUNT) {
        return nullptr;
    }
    return s_makers[type]();
}

// ---- Dialog ----
bool CScenarioActionDialog::Save(enXml& element) const
{
    // Writes only the plain key, so a text that Load took from a language-specific key is saved
    // under the plain key.
    element.SetStringSubParameter("sDialogText", sDialogText);
    return true;
}

bool CScenarioActionDialog::Load(const enXml& element)
{
    // The key is "sDialogText" followed by the current language's ID; when the file lacks it, the
    // plain key is read instead.
    const std::string languageKey = "sDialogText" + CurrentLanguageID.str();
    if (element.GetStringSubParameter(hashstring(languageKey), sDialogText)) {
        return true;
    }
    return element.GetStringSubParameter("sDialogText", sDialogText);
}

// ---- Give/Get Item ----
bool CScenarioActionGiveGetItem::Save(enXml& element) const
{
    element.SetBoolAttribute("bToHero", bToHero);
    WriteItems(element, items);
    return true;
}

bool CScenarioActionGiveGetItem::Load(const enXml& element)
{
    // The flag's result is kept and ReadItems is called first in the return, so the items are
    // still read when bToHero is missing; false if either failed.
    const bool ok = element.GetBoolAttribute("bToHero", bToHero);
    return ReadItems(element, items) && ok;
}

// ---- Obtain Item ----
bool CScenarioActionObtainItem::Save(enXml& element) const
{
    WriteItems(element, items);
    return true;
}

bool CScenarioActionObtainItem::Load(const enXml& element)
{
    return ReadItems(element, items);
}

// ---- the one-key and two-key types ----
bool CScenarioActionContactWith::Save(enXml& element) const
{
    element.SetStringAttribute("sContactNPC", sContactNPC);
    return true;
}

bool CScenarioActionContactWith::Load(const enXml& element)
{
    return element.GetStringAttribute("sContactNPC", sContactNPC);
}

bool CScenarioActionMoveToLocation::Save(enXml& element) const
{
    element.SetStringAttribute("sTargetLocation", sTargetLocation);
    return true;
}

bool CScenarioActionMoveToLocation::Load(const enXml& element)
{
    return element.GetStringAttribute("sTargetLocation", sTargetLocation);
}

bool CScenarioActionApplyItem::Save(enXml& element) const
{
    element.SetStringAttribute("sItemToApply", sItemToApply);
    element.SetStringAttribute("sTargetObject", sTargetObject);
    return true;
}

bool CScenarioActionApplyItem::Load(const enXml& element)
{
    // Both reads happen before the results are combined, so a missing item name does not skip
    // reading the target; the multi-key loads below follow the same pattern.
    const bool item   = element.GetStringAttribute("sItemToApply", sItemToApply);
    const bool target = element.GetStringAttribute("sTargetObject", sTargetObject);
    return item && target;
}

bool CScenarioActionInteractWithTrigger::Save(enXml& element) const
{
    element.SetStringAttribute("sTriggerID", sTriggerID);
    return true;
}

bool CScenarioActionInteractWithTrigger::Load(const enXml& element)
{
    return element.GetStringAttribute("sTriggerID", sTriggerID);
}

// ---- Show/Hide S-Object ----
bool CScenarioActionShowHideObject::Save(enXml& element) const
{
    // Joins the IDs with ';' and no spaces, which ParseObjectIDs splits back. An ID containing
    // ';', ',' or a blank would not survive the round trip, and an empty list writes an empty
    // string.
    std::string text;
    for (const hashstring& id : objects) {
        if (!text.empty()) {
            text += ';';
        }
        text += id.str();
    }
    element.SetStringAttribute("sObjectsIDs", text);
    element.SetBoolAttribute("bShow", bShow);
    return true;
}

bool CScenarioActionShowHideObject::Load(const enXml& element)
{
    std::string text;
    const bool  ids  = element.GetStringAttribute("sObjectsIDs", text);
    const bool  show = element.GetBoolAttribute("bShow", bShow);
    // ParseObjectIDs clears the list first, so the old IDs are replaced even when the attribute
    // read failed.
    ParseObjectIDs(text, objects);
    return ids && show;
}

// ---- Move S-Object To ----
bool CScenarioActionMoveObjectTo::Save(enXml& element) const
{
    element.SetStringAttribute("sObjectID", sObjectID);
    element.SetStringAttribute("sTargetTagID", sTargetTagID);
    element.SetStringAttribute("sTurnTargetID", sTurnTargetID);
    // fMoveSpeed is written as a sub-parameter, not an attribute, and Load reads it the same way;
    // the two calls must stay matched.
    element.SetFloatSubParameter("fMoveSpeed", fMoveSpeed);
    return true;
}

bool CScenarioActionMoveObjectTo::Load(const enXml& element)
{
    const bool object = element.GetStringAttribute("sObjectID", sObjectID);
    const bool tag    = element.GetStringAttribute("sTargetTagID", sTargetTagID);
    // The results of these two reads are ignored, so only sObjectID and sTargetTagID decide
    // whether the load succeeds.
    element.GetStringAttribute("sTurnTargetID", sTurnTargetID);
    element.GetFloatSubParameter("fMoveSpeed", fMoveSpeed);
    return object && tag;
}

// ---- Walk Hero To ----
bool CScenarioActionWalkHeroTo::Save(enXml& element) const
{
    element.SetStringAttribute("sTargetID", sTargetID);
    element.SetBoolAttribute("bRun", bRun);
    return true;
}

bool CScenarioActionWalkHeroTo::Load(const enXml& element)
{
    const bool target = element.GetStringAttribute("sTargetID", sTargetID);
    const bool run    = element.GetBoolAttribute("bRun", bRun);
    return target && run;
}

// ---- Fade Screen, Movie Mode ----
bool CScenarioActionFadeScreen::Save(enXml& element) const
{
    element.SetBoolAttribute("bFadeOut", bFadeOut);
    return true;
}

bool CScenarioActionFadeScreen::Load(const enXml& element)
{
    return element.GetBoolAttribute("bFadeOut", bFadeOut);
}

bool CScenarioActionMovieMode::Save(enXml& element) const
{
    element.SetBoolAttribute("bOn", bOn);
    return true;
}

bool CScenarioActionMovieMode::Load(const enXml& element)
{
    return element.GetBoolAttribute("bOn", bOn);
}

// ---- Scroll Camera To ----
bool CScenarioActionScrollCameraTo::Save(enXml& element) const
{
    element.SetStringAttribute("sTargetID", sTargetID);
    element.SetFloatAttribute("fSpeed", fSpeed);
    return true;
}

bool CScenarioActionScrollCameraTo::Load(const enXml& element)
{
    const bool target = element.GetStringAttribute("sTargetID", sTargetID);
    const bool speed  = element.GetFloatAttribute("fSpeed", fSpeed);
    return target && speed;
}

// ---- Delay, Run Script, Scripted Task ----
bool CScenarioActionDelay::Save(enXml& element) const
{
    element.SetFloatAttribute("fDelay", fDelay);
    return true;
}

bool CScenarioActionDelay::Load(const enXml& element)
{
    return element.GetFloatAttribute("fDelay", fDelay);
}

bool CScenarioActionRunScript::Save(enXml& element) const
{
    element.SetStringAttribute("sScriptFileName", sScriptFileName);
    return true;
}

bool CScenarioActionRunScript::Load(const enXml& element)
{
    return element.GetStringAttribute("sScriptFileName", sScriptFileName);
}

bool CScenarioActionScriptedTask::Save(enXml& element) const
{
    element.SetStringAttribute("sScriptFileName", sScriptFileName);
    element.SetBoolAttribute("bInvertResult", bInvertResult);
    return true;
}

bool CScenarioActionScriptedTask::Load(const enXml& element)
{
    const bool script = element.GetStringAttribute("sScriptFileName", sScriptFileName);
    const bool invert = element.GetBoolAttribute("bInvertResult", bInvertResult);
    return script && invert;
}

// ---- Zones Activator, Set Animation, Play Sound ----
bool CScenarioActionZonesActivator::Save(enXml& element) const
{
    element.SetStringAttribute("sZonesIDs", sZonesIDs);
    element.SetBoolAttribute("bActivate", bActivate);
    return true;
}

bool CScenarioActionZonesActivator::Load(const enXml& element)
{
    const bool ids      = element.GetStringAttribute("sZonesIDs", sZonesIDs);
    const bool activate = element.GetBoolAttribute("bActivate", bActivate);
    return ids && activate;
}

bool CScenarioActionSetAnimation::Save(enXml& element) const
{
    element.SetStringAttribute("sNPC", sNPC);
    element.SetStringAttribute("sAnimation", sAnimation);
    return true;
}

bool CScenarioActionSetAnimation::Load(const enXml& element)
{
    const bool npc       = element.GetStringAttribute("sNPC", sNPC);
    const bool animation = element.GetStringAttribute("sAnimation", sAnimation);
    return npc && animation;
}

bool CScenarioActionPlaySound::Save(enXml& element) const
{
    element.SetStringAttribute("sSoundEventName", sSoundEventName);
    element.SetBoolSubParameter("bWaitForFinish", bWaitForFinish);
    return true;
}

bool CScenarioActionPlaySound::Load(const enXml& element)
{
    const bool name = element.GetStringAttribute("sSoundEventName", sSoundEventName);
    // Unlike fMoveSpeed, this sub-parameter is required: a missing bWaitForFinish makes the load
    // return false.
    const bool wait = element.GetBoolSubParameter("bWaitForFinish", bWaitForFinish);
    return name && wait;
}
