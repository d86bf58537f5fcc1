#pragma once
// What a player sees of the tooltip: its text drawn on top in the last frame
// the harness kept, within the screen, not only a shown entity with a text. Over the text's box
// the frame must show the tooltip's light ground (a window or panel drawn
// over it is dark) with dark glyphs on it (an empty frame has none). The
// box is the tooltip's own (its text label keeps no box), which the text
// fills but for the margins.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIToolTipManager.h"
#include "tests/e2e/CGameHarness.h"

namespace tooltip_seen {

inline float Luma(uint32_t argb)
{
    return 0.299f * float((argb >> 16) & 0xFF) + 0.587f * float((argb >> 8) & 0xFF) + 0.114f * float(argb & 0xFF);
}

// The tooltip's shown text, or "" while none shows.
inline std::string ShownText()
{
    const CAIToolTipManager* tips = CAIToolTipManager::GetLiveInstance();
    const CEntity*           tip  = tips ? tips->GetToolTipEntity() : nullptr;
    if (!tip || !tip->IsVisibleGlobal()) {
        return std::string();
    }
    const CEntity* text = tip->GetChildByName("Text");
    return text ? text->GetText() : std::string();
}

// True when the last kept frame shows the tooltip's text on top; else false
// with what was seen in `why`.
inline bool TextDrawnOnTop(const CGameHarness& game, std::string& why)
{
    const CAIToolTipManager* tips = CAIToolTipManager::GetLiveInstance();
    const CEntity*           tip  = tips ? tips->GetToolTipEntity() : nullptr;
    const CEntity*           text = tip ? tip->GetChildByName("Text") : nullptr;
    if (!text || !tip->IsVisibleGlobal() || text->GetText().empty()) {
        why = "no tooltip text is shown";
        return false;
    }
    const size_t pixels = size_t(game.m_iFrameWidth) * game.m_iFrameHeight;
    if (pixels == 0 || game.m_lastFrame.size() != pixels) {
        why = "no frame was kept";
        return false;
    }
    // The logical 1024 x 768 screen onto the frame.
    const float sx = float(game.m_iFrameWidth) / 1024.0f, sy = float(game.m_iFrameHeight) / 768.0f;
    // A turned tooltip is mirrored: its box's corners may come swapped.
    const CBox& box = tip->GetWorldBB();
    const float left = std::min(box.vMin.x, box.vMax.x), right = std::max(box.vMin.x, box.vMax.x);
    const float top = std::min(box.vMin.y, box.vMax.y), bottom = std::max(box.vMin.y, box.vMax.y);
    // A box past the screen's edge shows only part of its text.
    if (left < 0.0f || right > 1024.0f || top < 0.0f || bottom > 768.0f) {
        why = "the tooltip '" + text->GetText() + "' runs off the screen: " + std::to_string(int(left)) + ".." +
              std::to_string(int(right)) + " x " + std::to_string(int(top)) + ".." + std::to_string(int(bottom));
        return false;
    }
    const int   x0 = std::max(0, int(left * sx)), x1 = std::min(int(game.m_iFrameWidth), int(right * sx));
    const int   y0 = std::max(0, int(top * sy)), y1 = std::min(int(game.m_iFrameHeight), int(bottom * sy));
    int light = 0, dark = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float l = Luma(game.m_lastFrame[size_t(y) * game.m_iFrameWidth + size_t(x)]);
            light += l > 170.0f;
            dark += l < 100.0f;
            ++all;
        }
    }
    why = "over the text '" + text->GetText() + "' (" + std::to_string(x1 - x0) + " x " + std::to_string(y1 - y0) +
          " px): " + std::to_string(light) + " light and " + std::to_string(dark) + " dark of " + std::to_string(all);
    // Glyphs cover well under half of their box; the ground the rest.
    return all >= 40 && light * 2 >= all && dark >= 12;
}

}  // namespace tooltip_seen
