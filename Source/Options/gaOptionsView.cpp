/*
 * Keeps the broker's View\Settings music volume and the stored option in step on each call. A
 * missing or non-finite value is overwritten from the option. Any other value is clamped to 0..100
 * and truncated; when it differs from the option it is stored and pushed to the music manager, if
 * one exists.
 */
#include "Source/Options/gaOptionsView.h"

#include <cmath>

#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/sound/CMusicManager.h"

namespace gaOptionsView
{

const char* const kMusicVolumePath = "View\\Settings\\fMusicVolume";

void Tick()
{
    static const CBrokerPath s_musicVolume(kMusicVolumePath);
    CBroker&         broker = CBroker::Instance();
    gaGlobalOptions& options = gaGlobalOptions::Instance();

    float shown = 0.0f;
    if (!broker.GetFloatSubParameter(s_musicVolume, shown) || !std::isfinite(shown)) {
        broker.SetFloatSubParameter(s_musicVolume, static_cast<float>(options.iMusicVolume));
        return;
    }
    // Example: 120.7 becomes 100 and -3 becomes 0 before truncation.
    const float   kept = std::fmin(std::fmax(shown, 0.0f), 100.0f);
    const int32_t volume = static_cast<int32_t>(kept);   // 49.9 is 49, as the options page stores it
    if (volume == options.iMusicVolume) {
        return;
    }
    options.iMusicVolume = volume;
    if (CMusicManager::HasInstance()) {
        CMusicManager::Instance().UpdateMusicVolume(1.0f);
    }
}

}  // namespace gaOptionsView
