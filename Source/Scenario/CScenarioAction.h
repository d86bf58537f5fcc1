/*
 * Declares the scenario action hierarchy: an abstract base holding a fixed type index, plus one
 * subclass per type. Each subclass is a plain data holder with public fields, and its constructor
 * passes its own eType value to the base. Copying is disabled, so actions are handled through
 * pointers, and the static factories return new objects the caller owns. Each subclass's Save and
 * Load map its fields to XML keys.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/xml/hashstring.h"

class enXml;

// One step of a node's action list: passive data read from and written to the
// graph's XML, played by an action player (SAPlayers). The type index is the
// position of the type's name in GetTypeNames, which is also what the graph
// writes as the action's "sName".
class CScenarioAction
{
public:
    // Values run from 0 to 18 in the same order as GetTypeNames and the maker table, and
    // TYPE_COUNT (19) bounds CreateByType. A new type therefore goes before TYPE_COUNT and into
    // both lists at the same position.
    enum eType : int32_t
    {
        DIALOG = 0,
        GIVE_GET_ITEM,
        OBTAIN_ITEM,
        CONTACT_WITH,
        MOVE_TO_LOCATION,
        APPLY_ITEM,
        INTERACT_WITH_TRIGGER,
        SHOW_HIDE_OBJECT,
        MOVE_OBJECT_TO,
        WALK_HERO_TO,
        FADE_SCREEN,
        MOVIE_MODE,
        SCROLL_CAMERA_TO,
        DELAY,
        RUN_SCRIPT,
        SCRIPTED_TASK,
        ZONES_ACTIVATOR,
        SET_ANIMATION,
        PLAY_SOUND,
        TYPE_COUNT
    };

    explicit CScenarioAction(int32_t type) : m_iType(type) {}
    virtual ~CScenarioAction() = default;
    // Copying is deleted, so actions are passed by pointer or reference; a copy made through the
    // base would otherwise slice off the subclass fields.
    CScenarioAction(const CScenarioAction&)            = delete;
    CScenarioAction& operator=(const CScenarioAction&) = delete;

    // Writes the action's own keys (the graph has written "sName"). True.
    virtual bool Save(enXml& element) const = 0;
    // Reads the action's own keys; a missing key keeps its field. False when
    // a key that counts for success was missing.
    virtual bool Load(const enXml& element) = 0;
    // The six types that hand the node's inhabitant a task.
    virtual bool IsTask() const { return false; }

    int32_t GetType() const { return m_iType; }
    // Indexes the name list by m_iType without a range check; every subclass here passes an eType
    // value below TYPE_COUNT, so the index stays valid.
    const std::string& GetTypeName() const { return GetTypeNames()[static_cast<size_t>(m_iType)]; }

    // The nineteen type names, index = type.
    static const std::vector<std::string>& GetTypeNames();
    // Exact match of the name; an unknown name is logged and gives null.
    static CScenarioAction* CreateByName(const std::string& name);
    // A new action of that type with its defaults; null outside 0..18.
    static CScenarioAction* CreateByType(int32_t type);

private:
    const int32_t m_iType;
};

// One entry of an item list, stored as the sName and iAmount attributes of one child of the
// action's element.
struct tItemAmount
{
    std::string sName;
    int32_t     iAmount = 0;
};

class CScenarioActionDialog : public CScenarioAction
{
public:
    CScenarioActionDialog() : CScenarioAction(DIALOG) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    // Holds the current language's text when the file has it, otherwise the plain text; Save
    // writes it back under the plain key only.
    std::string sDialogText;
};

class CScenarioActionGiveGetItem : public CScenarioAction
{
public:
    CScenarioActionGiveGetItem() : CScenarioAction(GIVE_GET_ITEM) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    bool                     bToHero = false;
    std::vector<tItemAmount> items;
};

class CScenarioActionObtainItem : public CScenarioAction
{
public:
    CScenarioActionObtainItem() : CScenarioAction(OBTAIN_ITEM) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;
    bool IsTask() const override { return true; }

    // Read from every child of the action element in order, whatever the child's tag.
    std::vector<tItemAmount> items;
};

class CScenarioActionContactWith : public CScenarioAction
{
public:
    CScenarioActionContactWith() : CScenarioAction(CONTACT_WITH) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;
    bool IsTask() const override { return true; }

    std::string sContactNPC;
};

class CScenarioActionMoveToLocation : public CScenarioAction
{
public:
    CScenarioActionMoveToLocation() : CScenarioAction(MOVE_TO_LOCATION) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;
    bool IsTask() const override { return true; }

    std::string sTargetLocation;
};

class CScenarioActionApplyItem : public CScenarioAction
{
public:
    CScenarioActionApplyItem() : CScenarioAction(APPLY_ITEM) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;
    bool IsTask() const override { return true; }

    std::string sItemToApply;
    std::string sTargetObject;
};

class CScenarioActionInteractWithTrigger : public CScenarioAction
{
public:
    CScenarioActionInteractWithTrigger() : CScenarioAction(INTERACT_WITH_TRIGGER) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;
    bool IsTask() const override { return true; }

    std::string sTriggerID;
};

class CScenarioActionShowHideObject : public CScenarioAction
{
public:
    CScenarioActionShowHideObject() : CScenarioAction(SHOW_HIDE_OBJECT) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    // One ID per ';'- or ','-separated piece of sObjectsIDs, first word only; written back joined
    // with ';'.
    std::vector<hashstring> objects;
    bool                    bShow = false;
};

class CScenarioActionMoveObjectTo : public CScenarioAction
{
public:
    CScenarioActionMoveObjectTo() : CScenarioAction(MOVE_OBJECT_TO) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    std::string sObjectID;
    std::string sTargetTagID;
    std::string sTurnTargetID;
    float       fMoveSpeed = 0.0f;   // world units per second
};

class CScenarioActionWalkHeroTo : public CScenarioAction
{
public:
    CScenarioActionWalkHeroTo() : CScenarioAction(WALK_HERO_TO) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    std::string sTargetID;
    bool        bRun = false;
};

class CScenarioActionFadeScreen : public CScenarioAction
{
public:
    CScenarioActionFadeScreen() : CScenarioAction(FADE_SCREEN) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    // Defaults to true, unlike most flags here, and Load returns false when bFadeOut is absent;
    // bOn below behaves the same way.
    bool bFadeOut = true;
};

class CScenarioActionMovieMode : public CScenarioAction
{
public:
    CScenarioActionMovieMode() : CScenarioAction(MOVIE_MODE) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    bool bOn = true;
};

class CScenarioActionScrollCameraTo : public CScenarioAction
{
public:
    CScenarioActionScrollCameraTo() : CScenarioAction(SCROLL_CAMERA_TO) {}
    // The map window scrolls the view to a target this way.
    CScenarioActionScrollCameraTo(const std::string& targetID, float speed)
        : CScenarioAction(SCROLL_CAMERA_TO), sTargetID(targetID), fSpeed(speed)
    {
    }
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    std::string sTargetID;
    float       fSpeed = 0.0f;   // world units per second
};

class CScenarioActionDelay : public CScenarioAction
{
public:
    CScenarioActionDelay() : CScenarioAction(DELAY) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    float fDelay = 0.0f;   // seconds
};

class CScenarioActionRunScript : public CScenarioAction
{
public:
    CScenarioActionRunScript() : CScenarioAction(RUN_SCRIPT) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    std::string sScriptFileName;
};

class CScenarioActionScriptedTask : public CScenarioAction
{
public:
    CScenarioActionScriptedTask() : CScenarioAction(SCRIPTED_TASK) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;
    bool IsTask() const override { return true; }

    std::string sScriptFileName;
    // Required key: Load returns false when bInvertResult is missing, even if the script name was
    // read.
    bool        bInvertResult = false;
};

class CScenarioActionZonesActivator : public CScenarioAction
{
public:
    CScenarioActionZonesActivator() : CScenarioAction(ZONES_ACTIVATOR) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    // Kept as one unsplit string, unlike the object list of the Show/Hide S-Object action, which
    // is parsed into IDs.
    std::string sZonesIDs;
    bool        bActivate = false;
};

class CScenarioActionSetAnimation : public CScenarioAction
{
public:
    CScenarioActionSetAnimation() : CScenarioAction(SET_ANIMATION) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    std::string sNPC;
    std::string sAnimation;
};

class CScenarioActionPlaySound : public CScenarioAction
{
public:
    CScenarioActionPlaySound() : CScenarioAction(PLAY_SOUND) {}
    bool Save(enXml& element) const override;
    bool Load(const enXml& element) override;

    std::string sSoundEventName;
    // Stored as a sub-parameter rather than an attribute, and required: Load fails when it is
    // missing.
    bool        bWaitForFinish = false;
};
