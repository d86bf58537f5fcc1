#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

struct tMessage;

// The showcase's settings dialog's "Tracks" list: it lists the demo's music,
// shows the track playing and plays the one the player picks
// ("MusicStart(<file>,CrossFade)" on the message board, where the music
// manager reads it).
namespace gaMusicTracksView
{
extern const char* const kListID;

struct tTrack
{
    const char* sFile;    // under "Music", as MusicStart names it
    const char* sTitle;   // the row's text
};

// The demo's music in the order the list shows it.
size_t        GetTrackCount();
const tTrack& GetTrack(size_t index);
// The track's index, or -1 when the file is not one of them (case ignored,
// as the group file finds names).
int32_t       FindTrack(const std::string& file);

// The music file "MusicStart(<file>,<switch>)" names, quotes taken off as the
// music manager takes them; "" when the argument is not a file and a switch.
std::string MusicStartFile(const std::string& argument);

// Which track plays, as far as the message board and the music manager's
// slots tell: a MusicStart seen on the board counts once the music manager
// has made a new stream for it (the next tick); one it refused leaves the
// track as it was, and the music gone from both slots (stopped, or faded
// out) leaves none.
class CPlayingTrack
{
public:
    // Once per tick, after the board moved on and before the music manager
    // reads it: `streams` are its two slots' streams as they are now.
    void Observe(const std::list<tMessage>& current, const uint32_t (&streams)[2]);

    // The playing file as MusicStart named it; "" when none plays.
    const std::string& GetFile() const { return m_sFile; }
    // Grows each time a MusicStart was settled, taken or refused, and when
    // the music stopped: the moments the shown track is to be checked again.
    uint32_t GetChanges() const { return m_iChanges; }

private:
    std::string m_sFile;
    std::string m_sAsked;                // a MusicStart seen, not settled yet
    bool        m_bAsked = false;
    uint32_t    m_aBefore[2] = {0, 0};   // the slots' streams when it was seen
    uint32_t    m_iChanges = 0;
};

// Once after each game tick, beside gaOptionsView::Tick, with the music
// manager's streams as they were before its update of the tick.
// Follows the playing track; while the list "Tracks" exists (the settings
// dialog is loaded) fills it once, keeps its selection on the playing track
// and starts the track of a row the player picks. Nothing else otherwise.
void Tick(const uint32_t (&streamsBeforeMusicUpdate)[2]);
}  // namespace gaMusicTracksView
