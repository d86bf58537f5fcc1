// imagefont: makes an image font (a glyph grid with marker pixels and its
// description document) from an outline font file.
//
//   imagefont <font.ttf> <pixel height> <image.tga> <description.xml> [letters]
//
// The letters default to the space and the printable ASCII characters. The description
// names the image by its file name; compile it with lbm for the program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/Utf.h"
#include "engine/files/FileIO.h"
#include "tools/imagefont/ImageFontBuilder.h"

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: imagefont <font.ttf> <pixel height> <image.tga> <description.xml> [letters]\n");
        return 2;
    }
    std::u16string letters;
    if (argc == 6) {
        if (!Utf8ToUtf16String(argv[5], letters) || letters.empty()) {
            std::fprintf(stderr, "imagefont: the letters are not UTF-8 text\n");
            return 2;
        }
    } else {
        for (char16_t c = 0x20; c < 0x7F; ++c) {
            letters.push_back(c);
        }
    }
    tImageFont  font;
    std::string error;
    if (!BuildImageFont(argv[1], std::atoi(argv[2]), letters, 256, font, error)) {
        std::fprintf(stderr, "imagefont: %s\n", error.c_str());
        return 1;
    }
    const std::string imagePath = argv[3];
    const size_t      slash = imagePath.find_last_of('/');
    const std::string imageName = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
    const std::string tga = EncodeTga(font);
    const std::string xml = DescribeImageFont(font, imageName);
    if (!WriteFileAtomic(imagePath, tga.data(), tga.size()) || !WriteFileAtomic(argv[4], xml.data(), xml.size())) {
        std::fprintf(stderr, "imagefont: cannot write the output\n");
        return 1;
    }
    return 0;
}
