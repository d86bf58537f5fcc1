#pragma once
#include <string>

class CD3DFont;

// The text with line breaks (U+000A) put in place of blanks so that no line
// measures wider than `maxWidth` in that font at that scale. A word wider
// than `maxWidth` stands alone on its line; breaks already in the text stay.
// Blanks are ASCII spaces, so UTF-8 sequences are never cut.
std::string WrapTextToWidth(CD3DFont& font, const std::string& text, float maxWidth, float xScale = 1.0f,
                            float yScale = 1.0f);
