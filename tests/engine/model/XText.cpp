/*
 * Builds text-form .x snippets by string concatenation, composed inside-out as XFile(XFrame(name,
 * XMesh(...))). XMesh writes positions, faces, one shared normal, texture coordinates and an
 * optional material list, each preceded by its count as the format expects.
 */
#include "tests/engine/model/XText.h"

#include "engine/base/StringUtil.h"

std::string XMesh(const std::string& name, int quads, float x0, float y0, const std::vector<std::string>& textures,
                  float specularRed)
{
    // Four vertices per quad, so quads = 2 writes "8;".
    std::string out = "Mesh " + name + " {\n" + std::to_string(quads * 4) + ";\n";
    for (int i = 0; i < quads; ++i) {
        const float x = x0 + i;
        // Corners in the order (x,y0), (x,y0+1), (x+1,y0+1), (x+1,y0); with x0 = 0, quad 1 spans x
        // 1..2.
        out += FormatString("%g;%g;0;,%g;%g;0;,%g;%g;0;,%g;%g;0;,\n", x, y0, x, y0 + 1, x + 1, y0 + 1, x + 1, y0);
    }
    out += std::to_string(quads) + ";\n";
    for (int i = 0; i < quads; ++i) {
        out += FormatString("4;%d,%d,%d,%d;,\n", i * 4, i * 4 + 1, i * 4 + 2, i * 4 + 3);
    }
    // A single normal (0,0,-1); every face below points all four corners at normal 0.
    out += "MeshNormals { 1; 0;0;-1;; " + std::to_string(quads) + ";\n";
    for (int i = 0; i < quads; ++i) {
        out += "4;0,0,0,0;,\n";
    }
    out += "}\nMeshTextureCoords { " + std::to_string(quads * 4) + ";\n";
    for (int i = 0; i < quads; ++i) {
        out += "0;1;,0;0;,1;0;,1;1;,\n";
    }
    out += "}\n";
    if (!textures.empty()) {
        out += "MeshMaterialList { " + std::to_string(textures.size()) + "; " + std::to_string(quads) + ";\n";
        for (int i = 0; i < quads; ++i) {
            // Quad i uses material i modulo the texture count: 3 quads and 2 textures give 0, 1,
            // 0.
            out += std::to_string(i % textures.size()) + ",\n";
        }
        out += ";\n";
        for (const std::string& texture : textures) {
            // specularRed is the red of the specular colour, after a power of 25.
            out += FormatString("Material { 1;1;1;1;; 25; %g;0;0;; 0;0;0;;\n", specularRed);
            if (!texture.empty()) {
                out += "TextureFilename { \"" + texture + "\"; }\n";
            }
            out += "}\n";
        }
        out += "}\n";
    }
    return out + "}\n";
}

std::string XFrame(const std::string& name, const std::string& body)
{
    return "Frame " + name + " {\n" + body + "}\n";
}

std::string XFrameMoved(const std::string& name, float dx, float dy, float dz, const std::string& body)
{
    // The translation goes in the matrix's last row.
    return "Frame " + name + " {\nFrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " +
           FormatString("%g,%g,%g,1;;", dx, dy, dz) + " }\n" + body + "}\n";
}

std::string XFile(const std::string& body)
{
    return "xof 0303txt 0032\n" + body;
}
