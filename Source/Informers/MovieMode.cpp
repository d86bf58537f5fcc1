/*
 * Keeps the movie-mode flag in the broker and performs the side effects of switching it: closing
 * windows, sounds, hiding balloons and emptying the live informer queue. Each switch returns early
 * when the flag already has the wanted value, so repeated calls never play a sound twice.
 */
#include "Source/Informers/MovieMode.h"

#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Informers/Informers.h"
#include "engine/broker/CBroker.h"
#include "engine/sound/CMusicManager.h"

namespace {

const CBrokerPath& MovieModePath()
{
    static const CBrokerPath s_path("Game\\bMovieModeOn");
    return s_path;
}

}  // namespace

bool IsMovieModeOn()
{
    bool on = false;
    // A missing value leaves `on` false, so movie mode counts as off until it is set.
    CBroker::Instance().GetBoolSubParameter(MovieModePath(), on);
    return on;
}

void EnterMovieMode()
{
    if (IsMovieModeOn()) {
        return;
    }
    Interface::CloseAllWindows();
    CBroker::Instance().SetBoolSubParameter(MovieModePath(), true);
    CMusicManager::Instance().PlaySoundByName("story_mode_appear");
    Interface::HideShownBaloons(false);
    if (CInformerQueue* queue = CInformerQueue::GetLiveInstance()) {
        queue->Clear();
    }
}

void LeaveMovieMode()
{
    if (!IsMovieModeOn()) {
        return;
    }
    CBroker::Instance().SetBoolSubParameter(MovieModePath(), false);
    CMusicManager::Instance().PlaySoundByName("story_mode_disappear");
}
