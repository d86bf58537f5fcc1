/*
 * Reads .x files of version 3 into a frame tree. ReadXFileMemory checks the 16-byte header,
 * inflates compressed bodies and hands the body to a text or binary lexer. CXParser walks the
 * tokens, filling the tXFrame tree and a parallel tXRawFrame tree of stated meshes while
 * collecting materials by name. Only after the whole file is parsed does BuildMeshes turn each
 * stated mesh into geometry, since a material list may reference a material declared later. Two
 * further functions compute bounding boxes and spheres over strided positions.
 */
#include "engine/platform/xfile/XFileReader.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/files/FileIO.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/xfile/XFileLexer.h"
#include "engine/platform/xfile/XFileMesh.h"

namespace {

// The header holds the "xof " magic, the version, a four-byte format and a four-byte float size.
constexpr size_t kHeaderSize = 16;

// The stated meshes, in the shape of the frame tree, until every named
// material is known (a reference may point to a later one).
struct tXRawFrame
{
    // Kept index-aligned with the tXFrame tree: ParseObject pushes a frame's mesh or child onto
    // both in the same step, and BuildMeshes pairs them by index.
    std::vector<tXRawMesh>  meshes;
    std::vector<tXRawFrame> children;
};

// Example: {1, 0.5, 0, 1} gives alpha 255, red 255, green lround(127.5) = 128 and blue 0, that is
// 0xFFFF8000. Values are clamped to 0..1 first, so each channel fits in its byte.
uint32_t ColorToArgb(const float rgba[4])
{
    uint32_t word = 0;
    // Alpha, red, green, blue from the top byte down.
    const int order[4] = {3, 0, 1, 2};
    for (const int channel : order) {
        const float v = rgba[channel] < 0.0f ? 0.0f : rgba[channel] > 1.0f ? 1.0f : rgba[channel];
        word = (word << 8) | static_cast<uint32_t>(std::lround(v * 255.0f));
    }
    return word;
}

// A recursive descent parser over a CXLexer. Every step returns false on failure, and only the
// first reason is kept in m_sError, so the innermost cause is what the caller logs.
class CXParser
{
public:
    CXParser(CXLexer& lexer) : m_lexer(lexer) {}

    // The root acts as a frame whose children run to the end of the data instead of to a '}'.
    bool ParseFile(tXFrame& root, tXRawFrame& rawRoot) { return ParseChildren(root, rawRoot, 0, true); }

    const tXNamedMaterials& NamedMaterials() const { return m_named; }
    const char*             Error() const          { return m_sError; }

private:
    bool Fail(const char* reason)
    {
        // Calls made on the way back out of the recursion keep the first, more precise reason.
        if (m_sError == nullptr) {
            m_sError = reason;
        }
        return false;
    }

    // Peeks first so that a wrong token is not consumed.
    bool Expect(eXToken token, const char* reason) { return m_lexer.Peek() == token && m_lexer.Skip() ? true : Fail(reason); }
    bool UInt(uint32_t& value)    { return m_lexer.ReadUInt(value) ? true : Fail("whole number expected"); }
    bool Float(float& value)      { return m_lexer.ReadFloat(value) ? true : Fail("number expected"); }
    bool Floats(float* values, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (!Float(values[i])) {
                return false;
            }
        }
        return true;
    }
    // A count of elements of `valuesEach` numbers that the data cannot hold
    // is a lie; refuse it before allocating.
    bool Count(uint32_t& count, size_t valuesEach)
    {
        if (!UInt(count)) {
            return false;
        }
        // Example: a vertex count of 4 with 3 numbers each needs 12 values; if the lexer bounds
        // the rest of the data at 10, the count is refused before positions is resized.
        return static_cast<size_t>(count) * valuesEach <= m_lexer.MaxValuesLeft() ? true
                                                                                 : Fail("count past the end of the data");
    }

    // Template name, optional object name, "{" and an optional GUID.
    bool ObjectHeader(std::string& templateName, std::string& objectName, int depth)
    {
        // Every object passes this depth check, skipped ones included, which bounds the parser's
        // recursion.
        if (depth >= kMaxXFileDepth) {
            return Fail("objects nested too deeply");
        }
        if (!m_lexer.ReadName(templateName)) {
            return Fail("object expected");
        }
        objectName.clear();
        // A name right after the template name is the object's name; anything other than a name or
        // '{' fails.
        if (m_lexer.Peek() != XTOK_OBRACE && !m_lexer.ReadName(objectName)) {
            return Fail("'{' expected");
        }
        if (!Expect(XTOK_OBRACE, "'{' expected")) {
            return false;
        }
        if (m_lexer.Peek() == XTOK_GUID) {
            m_lexer.Skip();
        }
        return true;
    }

    // The rest of an object whose "{" is consumed.
    bool SkipBody(int depth)
    {
        // level counts the open braces of this object. The brace that brings it to zero is
        // consumed before returning. Nested braces count toward the depth too, so skipped data is
        // bounded like parsed data.
        int level = 1;
        for (;;) {
            switch (m_lexer.Peek()) {
            case XTOK_END:
            case XTOK_BAD:
                return Fail("unexpected end of data");
            case XTOK_OBRACE:
                if (depth + ++level > kMaxXFileDepth) {
                    return Fail("objects nested too deeply");
                }
                break;
            case XTOK_CBRACE:
                --level;
                break;
            default:
                break;
            }
            if (!m_lexer.Skip()) {
                return Fail("unexpected end of data");
            }
            if (level == 0) {
                return true;
            }
        }
    }

    // "{ Name }" or "{ Name <guid> }" with the "{" not yet consumed.
    bool Reference(std::string& name)
    {
        name.clear();
        // Consumes the '{' the caller peeked; the name and the GUID are both optional.
        m_lexer.Skip();
        if (m_lexer.Peek() == XTOK_NAME) {
            m_lexer.ReadName(name);
        }
        if (m_lexer.Peek() == XTOK_GUID) {
            m_lexer.Skip();
        }
        return Expect(XTOK_CBRACE, "'}' expected after a reference");
    }

    bool ParseChildren(tXFrame& frame, tXRawFrame& raw, int depth, bool topLevel)
    {
        for (;;) {
            switch (m_lexer.Peek()) {
            case XTOK_END:
                // Running out of data ends the file only at the top level; inside a frame it means
                // a missing '}'.
                return topLevel ? true : Fail("unexpected end of data");
            case XTOK_CBRACE:
                if (topLevel) {
                    return Fail("unexpected '}'");
                }
                m_lexer.Skip();
                return true;
            case XTOK_TEMPLATE:
                // Template declarations are accepted only at the top level, and they are skipped,
                // not interpreted.
                if (!topLevel || !SkipTemplate()) {
                    return Fail("damaged template declaration");
                }
                break;
            case XTOK_NAME:
                if (!ParseObject(frame, raw, depth)) {
                    return false;
                }
                break;
            case XTOK_OBRACE:
                // The frame loader takes only data objects as children.
                return Fail("reference inside a frame");
            default:
                return Fail("unexpected data in a frame");
            }
        }
    }

    bool SkipTemplate()
    {
        std::string name;
        m_lexer.Skip();
        // Consumes the template keyword, its name and '{', then skips the body as one level deep.
        return m_lexer.ReadName(name) && Expect(XTOK_OBRACE, "'{' expected") && SkipBody(1);
    }

    bool ParseObject(tXFrame& frame, tXRawFrame& raw, int depth)
    {
        std::string templateName, objectName;
        if (!ObjectHeader(templateName, objectName, depth)) {
            return false;
        }
        if (templateName == "Frame") {
            // Pushes onto both trees together to keep them index-aligned for BuildMeshes.
            frame.children.emplace_back();
            raw.children.emplace_back();
            frame.children.back().sName = objectName;
            return ParseChildren(frame.children.back(), raw.children.back(), depth + 1, false);
        }
        if (templateName == "Mesh") {
            // frame.meshes and raw.meshes grow in step here too; the mesh data itself is parsed
            // into the raw side.
            frame.meshes.emplace_back();
            frame.meshes.back().sName = objectName;
            raw.meshes.emplace_back();
            return ParseMesh(raw.meshes.back(), depth + 1);
        }
        if (templateName == "FrameTransformMatrix") {
            float m[16];
            // The 16 numbers are copied in the order they stand in the data.
            if (!Floats(m, 16) || !Expect(XTOK_CBRACE, "'}' expected after the matrix")) {
                return false;
            }
            std::memcpy(frame.m4x4Matrix.m, m, sizeof(m));
            frame.bHasMatrix = true;
            return true;
        }
        if (templateName == "Material") {
            // A material at frame level is only registered under its name, for later references.
            return ParseNamedMaterial(objectName, depth + 1, nullptr);
        }
        // Any other template, known or not, is skipped with its whole body.
        return SkipBody(depth + 1);
    }

    // Any material may be referenced by its name; the first of a name wins.
    bool ParseNamedMaterial(const std::string& name, int depth, tXMaterial* out)
    {
        tXMaterial material;
        if (!ParseMaterial(material, depth)) {
            return false;
        }
        if (!name.empty()) {
            // emplace leaves an existing entry in place, which is what makes the first material of
            // a name win. An unnamed material can only be used inline.
            m_named.emplace(name, material);
        }
        if (out != nullptr) {
            *out = std::move(material);
        }
        return true;
    }

    bool ParseMaterial(tXMaterial& out, int depth)
    {
        // The data order is the face colour (four numbers), the power, specular (three numbers)
        // and emissive (three numbers).
        float face[4], power, specular[3], emissive[3];
        if (!Floats(face, 4) || !Float(power) || !Floats(specular, 3) || !Floats(emissive, 3)) {
            return false;
        }
        tMaterial& m = out.material;
        m.diffuse  = {face[0], face[1], face[2], face[3]};
        // Specular and emissive get alpha 1; ambient is set to black here.
        m.ambient  = {0.0f, 0.0f, 0.0f, 1.0f};
        m.specular = {specular[0], specular[1], specular[2], 1.0f};
        m.emissive = {emissive[0], emissive[1], emissive[2], 1.0f};
        m.power    = power;
        bool haveTexture = false;
        // References inside a material are accepted and dropped. Of the objects, only
        // TextureFilename is read; the others are skipped.
        return ParseBodyObjects(depth, "unexpected data in a material",
                                [](const std::string&) { return true; },
                                [&](const std::string& templateName, const std::string&) {
            if (templateName != "TextureFilename") {
                return SkipBody(depth + 1);
            }
            std::string filename;
            if (!m_lexer.ReadString(filename)) {
                return Fail("texture file name expected");
            }
            if (!Expect(XTOK_CBRACE, "'}' expected after the texture file name")) {
                return false;
            }
            // The first texture file name is kept; later ones are read and checked, then dropped.
            if (!haveTexture) {
                out.sTextureFilename = filename;
                haveTexture = true;
            }
            return true;
        });
    }

    bool ParseMesh(tXRawMesh& mesh, int depth)
    {
        uint32_t vertexCount = 0, faceCount = 0;
        if (!Count(vertexCount, 3)) {
            return false;
        }
        // Positions are allocated only after Count accepted three numbers each, so a false count
        // fails before allocating.
        mesh.positions.resize(vertexCount);
        for (CVector3& p : mesh.positions) {
            if (!Float(p.x) || !Float(p.y) || !Float(p.z)) {
                return false;
            }
        }
        if (!Faces(faceCount, mesh.faceStarts, mesh.faceIndices)) {
            return false;
        }
        return ParseBodyObjects(depth, "unexpected data in a mesh",
                                [](const std::string&) { return true; },
                                [&](const std::string& templateName, const std::string&) {
            // A second object of a kind the mesh already has is skipped.
            if (templateName == "MeshNormals" && !mesh.bHasNormals) {
                return ParseNormals(mesh);
            }
            if (templateName == "MeshTextureCoords" && !mesh.bHasTexCoords) {
                return ParseTexCoords(mesh);
            }
            if (templateName == "MeshVertexColors" && !mesh.bHasColors) {
                return ParseColors(mesh);
            }
            if (templateName == "MeshMaterialList" && !mesh.bHasMaterialList) {
                return ParseMaterialList(mesh, depth + 1);
            }
            return SkipBody(depth + 1);
        });
    }

    bool Faces(uint32_t& faceCount, std::vector<uint32_t>& starts, std::vector<uint32_t>& indices)
    {
        // Each face needs at least its corner count, hence one value per face for the bound.
        if (!Count(faceCount, 1)) {
            return false;
        }
        starts.reserve(static_cast<size_t>(faceCount) + 1);
        // starts begins with 0 and gets the running corner total after each face: faces of 3 and 4
        // corners give {0, 3, 7}.
        starts.push_back(0);
        for (uint32_t f = 0; f < faceCount; ++f) {
            uint32_t corners = 0;
            // Each corner count is also bounded by the values left, before its indices are read.
            if (!Count(corners, 1)) {
                return false;
            }
            for (uint32_t k = 0; k < corners; ++k) {
                uint32_t index = 0;
                if (!UInt(index)) {
                    return false;
                }
                indices.push_back(index);
            }
            if (indices.size() > 0xFFFFFFFFu) {
                return Fail("too many face corners");
            }
            starts.push_back(static_cast<uint32_t>(indices.size()));
        }
        return true;
    }

    bool ParseNormals(tXRawMesh& mesh)
    {
        uint32_t count = 0, faceCount = 0;
        if (!Count(count, 3)) {
            return false;
        }
        mesh.normals.resize(count);
        for (CVector3& n : mesh.normals) {
            if (!Float(n.x) || !Float(n.y) || !Float(n.z)) {
                return false;
            }
        }
        // Normal faces are stored the same way as faces; Build later requires both start lists to
        // be equal.
        if (!Faces(faceCount, mesh.normalFaceStarts, mesh.normalFaceIndices)) {
            return false;
        }
        // The flag is set only after a full read.
        mesh.bHasNormals = true;
        return Expect(XTOK_CBRACE, "'}' expected after the normals");
    }

    bool ParseTexCoords(tXRawMesh& mesh)
    {
        uint32_t count = 0;
        if (!Count(count, 2)) {
            return false;
        }
        mesh.texCoords.resize(count);
        for (CVector2& uv : mesh.texCoords) {
            if (!Float(uv.x) || !Float(uv.y)) {
                return false;
            }
        }
        mesh.bHasTexCoords = true;
        return Expect(XTOK_CBRACE, "'}' expected after the texture coordinates");
    }

    bool ParseColors(tXRawMesh& mesh)
    {
        uint32_t count = 0;
        // Each colour is an index and four numbers, five values in all.
        if (!Count(count, 5)) {
            return false;
        }
        mesh.colorIndices.resize(count);
        mesh.colors.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            float rgba[4];
            if (!UInt(mesh.colorIndices[i]) || !Floats(rgba, 4)) {
                return false;
            }
            mesh.colors[i] = ColorToArgb(rgba);
        }
        mesh.bHasColors = true;
        return Expect(XTOK_CBRACE, "'}' expected after the vertex colours");
    }

    bool ParseMaterialList(tXRawMesh& mesh, int depth)
    {
        uint32_t faceIndexCount = 0;
        // The material count sizes nothing here; Build checks it against the slots actually read.
        if (!UInt(mesh.iMaterialCount) || !Count(faceIndexCount, 1)) {
            return false;
        }
        mesh.faceMaterials.resize(faceIndexCount);
        for (uint32_t& id : mesh.faceMaterials) {
            if (!UInt(id)) {
                return false;
            }
        }
        mesh.bHasMaterialList = true;
        // Slots are appended in the order they stand, references and inline materials alike, and
        // the face material ids index that order.
        return ParseBodyObjects(depth, "unexpected data in a material list",
                                [&](const std::string& reference) {
            tXMaterialSlot slot;
            slot.bReference = true;
            slot.sReference = reference;
            mesh.materials.push_back(std::move(slot));
            return true;
        },
                                [&](const std::string& templateName, const std::string& objectName) {
            if (templateName != "Material") {
                return SkipBody(depth + 1);
            }
            tXMaterialSlot slot;
            // An inline material with a name is also registered, for references elsewhere.
            if (!ParseNamedMaterial(objectName, depth + 1, &slot.material)) {
                return false;
            }
            mesh.materials.push_back(std::move(slot));
            return true;
        });
    }

    // Walks the objects of a body up to its closing brace: a reference goes
    // to onReference, a named object (its header read) to onObject. False
    // at the first failure; other data fails with `unexpected`.
    template <typename OnReference, typename OnObject>
    bool ParseBodyObjects(int depth, const char* unexpected, OnReference onReference, OnObject onObject)
    {
        for (;;) {
            const eXToken t = m_lexer.Peek();
            if (t == XTOK_CBRACE) {
                m_lexer.Skip();
                return true;
            }
            if (t == XTOK_OBRACE) {
                std::string reference;
                if (!Reference(reference) || !onReference(reference)) {
                    return false;
                }
                continue;
            }
            if (t != XTOK_NAME) {
                return Fail(unexpected);
            }
            std::string templateName, objectName;
            // The header is read here, so onObject starts in the object's body and must consume it
            // up to and including its closing brace.
            if (!ObjectHeader(templateName, objectName, depth) || !onObject(templateName, objectName)) {
                return false;
            }
        }
    }

    CXLexer&         m_lexer;
    tXNamedMaterials m_named;
    const char*      m_sError = nullptr;
};

// Builds every mesh of the tree once all named materials are known.
void BuildMeshes(tXFrame& frame, const tXRawFrame& raw, const tXNamedMaterials& named, const std::string& name)
{
    // A mesh that fails to build is logged and left without geometry; the rest of the file still
    // loads.
    for (size_t i = 0; i < frame.meshes.size(); ++i) {
        std::string reason;
        if (!BuildXMesh(raw.meshes[i], named, frame.meshes[i], reason)) {
            CDebugLog::Instance().LogLevel(1, "ReadXFile: '%s': mesh '%s' in frame '%s' has no geometry: %s.",
                                           name.c_str(), frame.meshes[i].sName.c_str(),
                                           frame.sName.c_str(), reason.c_str());
        }
    }
    for (size_t i = 0; i < frame.children.size(); ++i) {
        // raw.children[i] belongs to frame.children[i] because ParseObject pushed both together.
        BuildMeshes(frame.children[i], raw.children[i], named, name);
    }
}

bool Refuse(const std::string& name, const char* reason, size_t offset)
{
    // Returns false so each caller can write return Refuse(...) directly.
    CDebugLog::Instance().LogLevel(1, "ReadXFile: '%s' is damaged: %s (near byte %zu).",
                                   name.c_str(), reason, offset);
    return false;
}

} // namespace

bool ReadXFileMemory(const uint8_t* data, size_t size, const std::string& name, tXFile& file)
{
    // The output is reset first, so every failure leaves an empty tXFile.
    file = tXFile();
    if (data == nullptr || size < kHeaderSize) {
        return Refuse(name, "shorter than the header", 0);
    }
    const char* header = reinterpret_cast<const char*>(data);
    // Of the version, only bytes 4 and 5 are checked.
    if (std::memcmp(header, "xof ", 4) != 0 || header[4] != '0' || header[5] != '3') {
        return Refuse(name, "not an X file of version 3", 0);
    }
    // "txt " and "tzip" are text, while "bin " and "bzip" are binary; "tzip" and "bzip" are also
    // compressed.
    const bool text = std::memcmp(header + 8, "txt ", 4) == 0 || std::memcmp(header + 8, "tzip", 4) == 0;
    const bool compressed = std::memcmp(header + 8, "tzip", 4) == 0 || std::memcmp(header + 8, "bzip", 4) == 0;
    if (!text && !compressed && std::memcmp(header + 8, "bin ", 4) != 0) {
        return Refuse(name, "unknown format in the header", 8);
    }
    // The float size is used only by the binary lexer.
    const bool doubles = std::memcmp(header + 12, "0064", 4) == 0;
    if (!doubles && std::memcmp(header + 12, "0032", 4) != 0) {
        return Refuse(name, "unknown float size in the header", 12);
    }

    const uint8_t* body = data + kHeaderSize;
    size_t bodySize = size - kHeaderSize;
    std::vector<uint8_t> inflated;
    if (compressed) {
        std::string reason;
        if (!InflateXFileBody(body, bodySize, inflated, reason)) {
            return Refuse(name, reason.c_str(), kHeaderSize);
        }
        // From here on body points into inflated, which must outlive the lexer.
        body = inflated.data();
        bodySize = inflated.size();
    }

    std::unique_ptr<CXLexer> lexer;
    if (text) {
        const char* chars = reinterpret_cast<const char*>(body);
        lexer = std::make_unique<CXTextLexer>(chars, chars + bodySize);
    } else {
        lexer = std::make_unique<CXBinaryLexer>(body, body + bodySize, doubles);
    }
    CXParser parser(*lexer);
    // Parses into locals, so file is assigned only after a full parse.
    tXFile parsed;
    tXRawFrame raw;
    if (!parser.ParseFile(parsed.root, raw)) {
        // For uncompressed data the lexer offset plus the header size is a byte offset in the
        // file; for compressed data it is an offset into the inflated body.
        return Refuse(name, parser.Error() ? parser.Error() : "unreadable", lexer->Offset() + (compressed ? 0 : kHeaderSize));
    }
    // Meshes are built only now, when every named material in the file is known.
    BuildMeshes(parsed.root, raw, parser.NamedMaterials(), name);
    file = std::move(parsed);
    return true;
}

bool ReadXFile(const std::string& diskPath, tXFile& file)
{
    file = tXFile();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(diskPath, bytes)) {
        CDebugLog::Instance().LogLevel(1, "ReadXFile: cannot read '%s'.", diskPath.c_str());
        return false;
    }
    // The disk path doubles as the name in log lines.
    return ReadXFileMemory(bytes.data(), bytes.size(), diskPath, file);
}

// ---- bounds --------------------------------------------------------------

namespace {

CVector3 PositionAt(const void* positions, size_t i, size_t stride)
{
    float xyz[3];
    // memcpy reads the three floats at the start of element i whatever its alignment; stride is
    // the byte distance between elements.
    std::memcpy(xyz, static_cast<const uint8_t*>(positions) + i * stride, sizeof(xyz));
    return {xyz[0], xyz[1], xyz[2]};
}

} // namespace

bool ComputeBoundingBox(const void* positions, size_t count, size_t stride, CVector3& p3Min, CVector3& p3Max)
{
    if (count == 0 || positions == nullptr) {
        return false;
    }
    // Seeded from the first point. fmin and fmax return the other argument when one is NaN, so NaN
    // coordinates do not spread into the box.
    CVector3 lo = PositionAt(positions, 0, stride), hi = lo;
    for (size_t i = 1; i < count; ++i) {
        const CVector3 p = PositionAt(positions, i, stride);
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    p3Min = lo;
    p3Max = hi;
    return true;
}

bool ComputeBoundingSphere(const void* positions, size_t count, size_t stride, CVector3& p3Centre, float& fRadius)
{
    if (count == 0 || positions == nullptr) {
        return false;
    }
    // Sums in double, so many large coordinates lose less precision before the division.
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const CVector3 p = PositionAt(positions, i, stride);
        sx += p.x;
        sy += p.y;
        sz += p.z;
    }
    const double n = static_cast<double>(count);
    // The centre is the mean of the points and the radius is the distance to the farthest one, so
    // every point lies inside: (0,0,0) and (2,0,0) give centre (1,0,0) and radius 1.
    const CVector3 centre(static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n));
    float largest = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        largest = std::fmax(largest, Vec3LengthSq(PositionAt(positions, i, stride) - centre));
    }
    p3Centre = centre;
    fRadius  = std::sqrt(largest);
    return true;
}
