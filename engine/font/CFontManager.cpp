#include "engine/font/CFontManager.h"

#include <algorithm>

void CD3DFont::GetTextExtent(const std::string& text, float scaleX, float scaleY, float& width, float& height) const
{
    size_t longest = 0, current = 0, lines = 1;
    for (const char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    width = static_cast<float>(longest) * kAdvance * scaleX;
    height = static_cast<float>(lines) * kLineHeight * scaleY;
}

void CD3DFont::DrawTextScaled(float x, float y, float z, float scaleX, float scaleY, const std::string& text,
                              uint32_t color, uint32_t flags)
{
    m_drawn.push_back({x, y, z, scaleX, scaleY, text, color, flags});
}

CD3DFont* CFontManager::GetFont(const hashstring& name)
{
    const auto found = m_fonts.find(name);
    return found == m_fonts.end() ? nullptr : found->second.get();
}

CD3DFont* CFontManager::AddFont(const hashstring& name)
{
    std::unique_ptr<CD3DFont>& slot = m_fonts[name];
    if (!slot) {
        slot = std::make_unique<CD3DFont>(name);
    }
    return slot.get();
}
