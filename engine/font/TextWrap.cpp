/*
 * Wraps text by cutting it at each U+000A and packing each piece's space-separated words greedily:
 * a word joins the current line unless the measured line would then exceed maxWidth, in which case
 * the line is emitted and the word starts a new one.
 */
#include "engine/font/TextWrap.h"

#include "engine/font/CD3DFont.h"

namespace {

// One line of the input (no U+000A inside) broken at spaces.
std::string WrapLine(CD3DFont& font, const std::string& line, float maxWidth, float xScale, float yScale)
{
    std::string out;
    std::string current;
    size_t      start = 0;
    // The <= lets one last empty word through, so a trailing space or an empty line is still kept:
    // "" runs once and returns "".
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) {
            end = line.size();
        }
        const std::string word = line.substr(start, end - start);
        const std::string tried = current.empty() ? word : current + ' ' + word;
        // The first word of a line is never measured, so a word wider than maxWidth stands alone;
        // the space at a break is dropped.
        if (!current.empty() && font.MeasureTextScaled(tried.c_str(), xScale, yScale).x > maxWidth) {
            out += current;
            out += '\n';
            current = word;
        } else {
            current = tried;
        }
        start = end + 1;
    }
    return out + current;
}

}  // namespace

std::string WrapTextToWidth(CD3DFont& font, const std::string& text, float maxWidth, float xScale, float yScale)
{
    std::string out;
    size_t      start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        // With no further break, npos as the length takes the rest of the text.
        out += WrapLine(font, text.substr(start, end == std::string::npos ? std::string::npos : end - start), maxWidth,
                        xScale, yScale);
        if (end == std::string::npos) {
            return out;
        }
        out += '\n';
        start = end + 1;
    }
}
