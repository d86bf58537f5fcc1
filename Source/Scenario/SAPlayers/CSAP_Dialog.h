#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Scenario/SAPlayers/CSAPlayer.h"
#include "engine/sound/CSoundChannel.h"


// Plays a "Dialog" action: its text cut into lines by tags "{Left,Right}:"
// (with an optional command "<Name(arguments)>" in the tag), shown one by one
// in the window "Windows\Dialog" of the entity "Dialog Window" with the
// speakers' portraits (the broker booleans "Dialog\bShow" + character +
// side, "Dialog\bHighLight" + character), advancing on a click, on its own
// after a voice or a timeout, or when a tracked entity spawned by the line
// is gone. Switches movie mode on for the conversation when it is off. The
// window entity and spawned entities are kept by identifier: whoever kills
// them, the player only finds them gone (a window gone counts as hidden).
class CSAP_Dialog : public CSAPlayer, public tmSingletonPseudo<CSAP_Dialog>
{
public:
    struct tDialogLine
    {
        std::string sLeft;
        std::string sRight;
        std::string sLeftSide;    // "Left" when sLeft is a catalogue character
        std::string sRightSide;   // "Right" likewise
        bool        bHighlightLeft  = false;
        bool        bHighlightRight = false;
        std::string sText;
        std::string sMicroScript;
    };

    struct tDialogEntity
    {
        std::string sName;
        bool        bWaitForSelfKill        = false;
        bool        bKillOnClick            = false;
        bool        bAutoContinueOnSelfKill = false;
        int32_t     iID                     = -1;
    };

    explicit CSAP_Dialog(const CScenarioActionDialog& action);
    ~CSAP_Dialog() override;
    bool Update() override;

    // The lines of a dialog text; tags naming no catalogue character are
    // logged and left in the previous line's text.
    static std::vector<tDialogLine> ParseDialogText(const std::string& text);
    // One tag ("{...}:") into `line`; false, logged, for a name that is no
    // catalogue character.
    static bool ParseTagContent(const std::string& tag, tDialogLine& line);
    // Runs a line's command ("Voice" or "CreateEntity"); false, logged, when
    // it fails.
    bool ProcessMicroScript(const std::string& command);

    // A "Voice" argument as a path under "Sound\Voice\", or empty when it
    // is absolute, climbs out or is otherwise unsafe.
    static std::string VoicePath(const std::string& argument);

    const std::vector<tDialogLine>&   GetLines() const { return m_lines; }
    int32_t                           GetCurrentLine() const { return m_iCurrentLine; }
    const std::vector<tDialogEntity>& GetTrackedEntities() const { return m_tracked; }
    int32_t                           GetWindowEntityID() const { return m_iWindowEntity; }
    int32_t                           GetCountdown() const { return m_iCountdown; }
    bool                              IsClosing() const { return m_bClosing; }
    bool                              HasStartedMovieMode() const { return m_bMovieModeStartedHere; }
    bool                              IsVoicePlaying() const { return m_voice.IsPlaying(); }

private:
    // Whether the registry's dialog window is this player's window entity's
    // (gone counts as hidden).
    bool       HasDialogWindow() const;
    void       KillWindow();
    void       ShowNextLine();
    bool       CanAdvance(bool requested);
    void       TurnNPCTowardsHero() const;
    void       StopVoice();
    static void ResetPortraits();
    static void ResetClickMarker(bool show);

    const CScenarioActionDialog& m_action;
    bool                         m_bMovieModeStartedHere = false;
    int32_t                      m_iWindowEntity         = -1;
    std::vector<tDialogLine>     m_lines;
    int32_t                      m_iCurrentLine = -1;
    bool                         m_bFirstUpdate = true;
    bool                         m_bClosing     = false;
    int32_t                      m_iCountdown   = 0;
    std::vector<tDialogEntity>   m_tracked;
    CSoundChannel                m_voice;
};
