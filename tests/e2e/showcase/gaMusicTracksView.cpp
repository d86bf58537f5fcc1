#include "tests/e2e/showcase/gaMusicTracksView.h"

#include <vector>

#include "engine/base/StringUtil.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIListBox.h"
#include "engine/frontend/CFrontendManager.h"

namespace gaMusicTracksView
{

const char* const kListID = "Tracks";

namespace {

// The files soundgen writes into the group file's "Music" folder.
const tTrack kTracks[] = {
    {"Intro.ogg", "Theme"},
    {"Meadow.ogg", "Meadow"},
    {"Night.ogg", "Night"},
    {"Tavern.ogg", "Tavern"},
};

// Off every row: the cursor is left there while no listed track plays, so a
// click on any row (the list's own selection included) moves it back.
constexpr float kNoRowY = -100000.0f;

// What the list shows, so a change the player made can be told from ours.
struct tShown
{
    const CAIListBox* list = nullptr;
    int32_t           iRow = -1;
    float             fCursorY = 0.0f;
    uint32_t          iChanges = 0;
};

CEntity* Cursor(const CAIListBox& list)
{
    return list.GetOwner() ? list.GetOwner()->GetChildByName("Cursor") : nullptr;
}

// The cursor's look is its child "Highlight"; the cursor itself stays
// visible, since the list takes clicks only while it is.
void ShowHighlight(const CAIListBox& list, bool visible)
{
    CEntity* cursor = Cursor(list);
    CEntity* highlight = cursor ? cursor->GetChildByName("Highlight") : nullptr;
    if (highlight && highlight->IsVisible() != visible) {
        highlight->SetVisible(visible);
        highlight->UpdateGlobalVisibility();
    }
}

void Fill(CAIListBox& list)
{
    for (const tTrack& track : kTracks) {
        const int32_t row = list.AddRow();
        list.SetCellText(row, 0, track.sTitle);
        // A row made while the dialog is hidden must hide with it.
        if (CEntity* cell = list.GetCell(row, 0)) {
            cell->UpdateGlobalVisibility();
        }
    }
}

void ShowPlaying(CAIListBox& list, const CPlayingTrack& playing, tShown& shown)
{
    const int32_t row = FindTrack(playing.GetFile());
    const bool    listed = row >= 0 && row < list.GetRowCount();
    list.SetSelectedRow(listed ? row : 0);
    CEntity* cursor = Cursor(list);
    if (cursor && !listed) {
        cursor->Matrix().m[3][1] = kNoRowY;
    }
    ShowHighlight(list, listed);
    shown.list = &list;
    shown.iRow = list.GetSelectedRow();
    shown.fCursorY = cursor ? cursor->GetMatrix().m[3][1] : 0.0f;
    shown.iChanges = playing.GetChanges();
}

// The row the player clicked since the list was last shown, or -1. A click
// on the row shown already changes nothing, unless no row was shown.
int32_t PickedRow(const CAIListBox& list, const tShown& shown)
{
    const CEntity* cursor = Cursor(list);
    const bool moved = cursor && cursor->GetMatrix().m[3][1] != shown.fCursorY;
    return list.GetSelectedRow() != shown.iRow || moved ? list.GetSelectedRow() : -1;
}

}  // namespace

size_t GetTrackCount()
{
    return sizeof(kTracks) / sizeof(kTracks[0]);
}

const tTrack& GetTrack(size_t index)
{
    return kTracks[index];
}

int32_t FindTrack(const std::string& file)
{
    for (size_t i = 0; i < GetTrackCount(); ++i) {
        if (!file.empty() && EqualsNoCaseAscii(file, kTracks[i].sFile)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

std::string MusicStartFile(const std::string& argument)
{
    std::vector<std::string> parts;
    SplitString(argument, ",;", parts, false);
    if (parts.size() != 2) {
        return "";
    }
    std::string path = parts[0];
    const size_t first = path.find_first_of("\"'");
    const size_t last = path.find_last_of("\"'");
    if (first != std::string::npos && last != first) {
        path = path.substr(first + 1, last - first - 1);
    }
    return path;
}

void CPlayingTrack::Observe(const std::list<tMessage>& current, const uint32_t (&streams)[2])
{
    if (m_bAsked) {
        // The music manager took it if a stream is there that was not before;
        // a finished fade only moves or frees streams.
        bool taken = false;
        for (const uint32_t stream : streams) {
            taken = taken || (stream != 0 && stream != m_aBefore[0] && stream != m_aBefore[1]);
        }
        if (taken) {
            m_sFile = m_sAsked;
        }
        m_bAsked = false;
        ++m_iChanges;
    }
    if (streams[0] == 0 && streams[1] == 0 && !m_sFile.empty()) {
        m_sFile.clear();
        ++m_iChanges;
    }
    for (const tMessage& message : current) {
        if (message.iID == MSG_MUSIC_START) {
            // The music manager reads every one in turn; the last one is what plays.
            m_sAsked = MusicStartFile(message.sArgument);
            m_bAsked = !m_sAsked.empty();
            m_aBefore[0] = streams[0];
            m_aBefore[1] = streams[1];
        }
    }
}

void Tick(const uint32_t (&streams)[2])
{
    static CPlayingTrack s_playing;
    static tShown        s_shown;
    static const hashstring s_listID(kListID);

    s_playing.Observe(CMessagesBroker::Instance().GetCurrentMessages(), streams);

    auto* list = dynamic_cast<CAIListBox*>(CFrontendManager::Instance().FindControl(s_listID, true));
    if (!list || !list->GetOwner()) {
        s_shown.list = nullptr;
        return;
    }
    // A list the scene has just made is empty (one at the address of a
    // list gone with an earlier scene too).
    if (list != s_shown.list || list->GetRowCount() == 0) {
        if (list->GetRowCount() == 0) {
            Fill(*list);
        }
        ShowPlaying(*list, s_playing, s_shown);
        return;
    }
    if (s_playing.GetChanges() != s_shown.iChanges) {
        ShowPlaying(*list, s_playing, s_shown);
        return;
    }
    const int32_t row = PickedRow(*list, s_shown);
    if (row < 0 || row >= static_cast<int32_t>(GetTrackCount())) {
        return;
    }
    CMessagesBroker::Instance().PostMessageText(FormatString("MusicStart(%s,CrossFade)", GetTrack(row).sFile), -1);
    ShowHighlight(*list, true);
    s_shown.iRow = row;
    const CEntity* cursor = Cursor(*list);
    s_shown.fCursorY = cursor ? cursor->GetMatrix().m[3][1] : 0.0f;
}

}  // namespace gaMusicTracksView
