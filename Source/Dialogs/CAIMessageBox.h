#pragma once
#include <cstdint>
#include <string>

#include "Source/Windows/LiveWindowInstance.h"
#include "engine/frontend/CAIDialog.h"

struct lua_State;

// The one message box: a text with Ok, or a question with Yes, No and
// optionally Cancel, in three sizes. It calls nobody back: each button is
// bound at spawning to an identifier of the caller's choice, and pressing it
// posts "ButtonPressed" with that identifier, so the caller handles the
// answer as one of its own buttons. Escape and the opening of the pause menu
// answer with the Close identifier. A box answers once.
class CAIMessageBox : public CAIDialog, public tmLiveWindowInstance<CAIMessageBox>
{
public:
    enum : int32_t { kOkBox = 3, kQuestionBox = 4 };

    explicit CAIMessageBox(CEntity& owner);
    explicit CAIMessageBox(const enXml& element);
    ~CAIMessageBox() override;

    void Tick() override;

    // GetInstance: the live box, or null. Whether a box is up is exactly
    // whether there is one.

    // False, with a log line, while a box is up; false for a size other than
    // 0, 1, 2, an entity that cannot be made, or one without a box on it.
    static bool Spawn(int32_t kind, const std::string& text, const std::string& okID, const std::string& yesID,
                      const std::string& noID, const std::string& cancelID, const std::string& closeID,
                      int32_t size);

    const std::string& GetOkID() const { return m_sOkID; }
    const std::string& GetYesID() const { return m_sYesID; }
    const std::string& GetNoID() const { return m_sNoID; }
    const std::string& GetCancelID() const { return m_sCancelID; }
    const std::string& GetCloseID() const { return m_sCloseID; }

private:
    // Kills the box's entity and posts `id` (nothing when empty); only the
    // first answer counts.
    void Answer(const std::string& id);

    std::string m_sOkID;
    std::string m_sYesID;
    std::string m_sNoID;
    std::string m_sCancelID;
    std::string m_sCloseID;
    bool        m_bAnswered = false;
};

// A box with Ok: the text, the identifier Ok posts, the one Close posts.
bool SpawnMessageBox(const std::string& text, const std::string& okID, const std::string& closeID, int32_t size);
// A question: Yes, No and (when its identifier is not empty) Cancel.
bool SpawnMessageBoxYesNo(const std::string& text, const std::string& yesID, const std::string& noID,
                          const std::string& cancelID, const std::string& closeID, int32_t size);

// SpawnMessageBoxSmall, SpawnMessageBoxLarge, SpawnMessageBoxHuge: (text) or
// (text, Ok identifier, Close identifier).
void RegisterMessageBoxScriptFunctions(lua_State* state);
