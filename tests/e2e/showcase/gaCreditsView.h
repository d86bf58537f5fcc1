#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CAIScrollingTextStatic;

// The showcase's credits dialog: its rolling text and dial. A scrolling text
// rolls from the moment it is made, seen or not, so the view makes the
// entity "CreditsText" under the dialog "Credits" each time the dialog starts
// to show, makes it again a second after it has run out while the dialog
// shows, and removes it when the dialog is hidden. The share
// of the credits rolled goes to "View\Credits\fProgress" (0 to 100), where
// the dial reads it.
namespace gaCreditsView
{
extern const char* const kDialogID;
extern const char* const kTextEntity;
extern const char* const kProgressPath;

// How far one roll of a scrolling text has come: the mean of the share of its
// lines that have come in (their rows made) and the share that have gone out
// (their rows killed), so it moves from the first line on and reaches 100
// exactly when the last row has gone. Rows are told apart by entity
// identifier, which a run never reuses.
class CRollProgress
{
public:
    void Restart() { *this = CRollProgress(); }
    // Once per tick, after the text's own tick, with the text as it is now.
    void Observe(const CAIScrollingTextStatic& text);
    // 0 to 100; 0 before the first look.
    float GetPercent() const;

private:
    std::vector<int32_t> m_rowIDs;   // the rows alive at the last look
    size_t m_iCameIn = 0;
    size_t m_iWentOut = 0;
    size_t m_iLines = 0;
    bool   m_bFinished = false;
};

// Once after each game tick. Nothing while no dialog "Credits" exists.
void Tick();
}  // namespace gaCreditsView
