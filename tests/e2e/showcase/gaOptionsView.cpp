/*
 * Keeps two options in step with frontend values on each call: the music volume through a broker
 * float, and the mute flag through a check box found by name. Both read and write the shared
 * gaGlobalOptions instance. Any change made to either one calls ApplyToPlayingMusic, which asks
 * the music manager to re-read the volume, but only when a music manager exists.
 */
#include "tests/e2e/showcase/gaOptionsView.h"

#include <cmath>

#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAICheckBox.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/sound/CMusicManager.h"

namespace gaOptionsView
{

const char* const kMusicVolumePath = "View\\Settings\\fMusicVolume";
const char* const kSoundOnControl  = "SoundOn";

namespace
{

void ApplyToPlayingMusic()
{
    if (CMusicManager::HasInstance()) {
        CMusicManager::Instance().UpdateMusicVolume(1.0f);
    }
}

// The check box starts from the option each time a scene makes it anew
// (another owner entity); afterwards the player's clicks go into the option.
void TickSoundOn()
{
    // Holds the owner ID of the box last set from the option, where -1 means none. It goes back to
    // -1 whenever no box is found, so a box that returns, even under the same owner ID, is set
    // from the option again.
    static int32_t s_boundOwnerID = -1;
    auto* box = dynamic_cast<CAICheckBox*>(CFrontendManager::Instance().FindControl(hashstring(kSoundOnControl), true));
    if (!box || !box->GetOwner()) {
        s_boundOwnerID = -1;
        return;
    }
    gaGlobalOptions& options = gaGlobalOptions::Instance();
    const int32_t    ownerID = box->GetOwner()->GetID();
    if (ownerID != s_boundOwnerID) {
        s_boundOwnerID = ownerID;
        box->SetChecked(!options.bMute);
        return;
    }
    // Checked means sound on, the opposite of bMute, so differing values mean the two agree. For
    // example, checked (true) with bMute false returns here.
    if (box->IsChecked() != options.bMute) {
        return;
    }
    options.bMute = !box->IsChecked();
    ApplyToPlayingMusic();
}

void TickMusicVolume()
{
    static const CBrokerPath s_musicVolume(kMusicVolumePath);
    CBroker&         broker = CBroker::Instance();
    gaGlobalOptions& options = gaGlobalOptions::Instance();

    float shown = 0.0f;
    // A failed read (nothing published yet) or a NaN or infinity makes the option's value win. The
    // new value is only read on the next tick.
    if (!broker.GetFloatSubParameter(s_musicVolume, shown) || !std::isfinite(shown)) {
        broker.SetFloatSubParameter(s_musicVolume, static_cast<float>(options.iMusicVolume));
        return;
    }
    // Clamping before the cast keeps the conversion in range: 150 becomes 100 and -3 becomes 0.
    const float   kept = std::fmin(std::fmax(shown, 0.0f), 100.0f);
    const int32_t volume = static_cast<int32_t>(kept);   // 49.9 is 49, as the options page stores it
    if (volume == options.iMusicVolume) {
        return;
    }
    options.iMusicVolume = volume;
    ApplyToPlayingMusic();
}

}  // namespace

void Tick()
{
    TickMusicVolume();
    TickSoundOn();
}

}  // namespace gaOptionsView
