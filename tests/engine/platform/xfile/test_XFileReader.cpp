/*
 * Checks the .x reader against fixture files in every form XFileTestWriter can make, then against
 * damaged input. Each fixture is first read as text to give a reference, and the binary,
 * double-precision and compressed forms must give the same frame tree with no log output. Further
 * tests trace specific fixtures through vertex splitting by normal, face fans, material subsets
 * and material references. The damage tests hold the reader to one split: structural damage
 * refuses the whole file with exactly one log line, while unusable mesh data keeps the file and
 * the mesh but leaves that mesh without geometry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/files/FileIO.h"
#include "engine/platform/xfile/XFileReader.h"
#include "tests/engine/platform/xfile/XFileTestWriter.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace {

// Reads a fixture from the source tree as raw bytes; a failed read is reported as a test failure
// naming the path.
std::string Fixture(const std::string& name)
{
    std::vector<uint8_t> bytes;
    const std::string path = std::string(OSTREL_SOURCE_DIR) + "/tests/engine/platform/xfile/fixtures/" + name;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return std::string(bytes.begin(), bytes.end());
}

// Every in-memory read uses the name "test.x", which the damage messages below quote.
bool Read(const std::string& bytes, tXFile& file)
{
    return ReadXFileMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.x", file);
}

// Records a test failure, rather than returning one, when the read fails.
tXFile ReadOk(const std::string& bytes)
{
    tXFile file;
    EXPECT_TRUE(Read(bytes, file));
    return file;
}

// Every form of a fixture: text, binary, binary with doubles, compressed text
// and compressed binary (small chunks, so later chunks use the dictionary).
std::vector<std::pair<std::string, std::string>> AllForms(const std::string& text)
{
    // The binary form is kept so the compressed binary form can be built from it; chunks of 200
    // bytes mean most fixtures span several chunks.
    const std::string binary = XTextToBinary(text, false);
    return {
        {"text", text},
        {"binary", binary},
        {"binary with doubles", XTextToBinary(text, true)},
        {"tzip", XCompress(text, 200)},
        {"bzip", XCompress(binary, 200)},
    };
}

// Compares the fields the forms must agree on, floats included, with exact equality.
void ExpectSameMesh(const tXMesh& a, const tXMesh& b)
{
    EXPECT_EQ(a.sName, b.sName);
    EXPECT_EQ(a.bLoaded, b.bLoaded);
    EXPECT_EQ(a.bHasNormals, b.bHasNormals);
    EXPECT_EQ(a.bHasTexCoords, b.bHasTexCoords);
    EXPECT_EQ(a.bHasColors, b.bHasColors);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_EQ(a.vertices[i].p3Position, b.vertices[i].p3Position) << i;
        EXPECT_EQ(a.vertices[i].p3Normal, b.vertices[i].p3Normal) << i;
        EXPECT_EQ(a.vertices[i].p2TexCoord.x, b.vertices[i].p2TexCoord.x) << i;
        EXPECT_EQ(a.vertices[i].p2TexCoord.y, b.vertices[i].p2TexCoord.y) << i;
        EXPECT_EQ(a.vertices[i].dwColor, b.vertices[i].dwColor) << i;
    }
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.attributes, b.attributes);
    ASSERT_EQ(a.subsets.size(), b.subsets.size());
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        EXPECT_EQ(a.materials[i].sTextureFilename, b.materials[i].sTextureFilename);
        EXPECT_EQ(a.materials[i].material.diffuse.r, b.materials[i].material.diffuse.r);
        EXPECT_EQ(a.materials[i].material.power, b.materials[i].material.power);
    }
}

// Recurses through child frames, so the whole tree under the two frames is compared.
void ExpectSameFrame(const tXFrame& a, const tXFrame& b)
{
    EXPECT_EQ(a.sName, b.sName);
    EXPECT_EQ(a.bHasMatrix, b.bHasMatrix);
    EXPECT_EQ(a.m4x4Matrix, b.m4x4Matrix);
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (size_t i = 0; i < a.meshes.size(); ++i) {
        ExpectSameMesh(a.meshes[i], b.meshes[i]);
    }
    ASSERT_EQ(a.children.size(), b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i) {
        ExpectSameFrame(a.children[i], b.children[i]);
    }
}

const char* const kFixtures[] = {
    "textured_cube.x", "two_frames.x", "frame_two_meshes.x", "two_materials.x",
    "quads.x", "normal_indices.x", "material_reference.x", "scaled_frame.x",
};

} // namespace

TEST(XFileReader, EveryFormOfEveryFixtureGivesTheSameData)
{
    for (const char* name : kFixtures) {
        const std::string text = Fixture(name);
        // The text reading serves as the reference, so this test checks that the forms agree; the
        // tests below check the values themselves.
        const tXFile reference = ReadOk(text);
        for (const auto& form : AllForms(text)) {
            SCOPED_TRACE(std::string(name) + " as " + form.first);
            CLogCapture capture;
            tXFile file;
            ASSERT_TRUE(Read(form.second, file));
            ExpectSameFrame(reference.root, file.root);
            // Any log line at all fails the form.
            EXPECT_TRUE(capture.Lines().empty());
        }
    }
}

TEST(XFileReader, TexturedCubeSplitsCornersByNormal)
{
    const tXFile file = ReadOk(Fixture("textured_cube.x"));
    ASSERT_EQ(file.root.children.size(), 1u);
    const tXFrame& cube = file.root.children[0];
    EXPECT_EQ(cube.sName, "Cube");
    EXPECT_TRUE(cube.bHasMatrix);
    EXPECT_EQ(cube.m4x4Matrix, IdentityMatrix);
    ASSERT_EQ(cube.meshes.size(), 1u);
    const tXMesh& mesh = cube.meshes[0];
    EXPECT_EQ(mesh.sName, "CubeMesh");
    ASSERT_TRUE(mesh.bLoaded);
    EXPECT_TRUE(mesh.bHasNormals);
    EXPECT_TRUE(mesh.bHasTexCoords);
    EXPECT_FALSE(mesh.bHasColors);

    // The file's eight vertices first, then the copies in the order of the
    // sides that first use them with a new normal.
    const int original[24] = {0, 1, 2, 3, 4, 5, 6, 7, 4, 7, 3, 0, 1, 2, 6, 5, 4, 0, 1, 5, 3, 7, 6, 2};
    const CVector3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    const int normalOf[24] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
    // Entry i of original names the file vertex that vertex i copies, and normalOf gives its side.
    // The first eight keep their own index; vertices 8 to 11 then copy 4, 7, 3 and 0 with the -X
    // normal, and so on for each side.
    ASSERT_EQ(mesh.vertices.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh.vertices[i].p3Position, mesh.vertices[original[i]].p3Position);
        EXPECT_EQ(mesh.vertices[i].p2TexCoord.x, mesh.vertices[original[i]].p2TexCoord.x);
        EXPECT_EQ(mesh.vertices[i].p3Normal, normals[normalOf[i]]);
    }
    // Vertex 6 keeps the corner (1, 1, 1) and vertex 5 the u coordinate 0.75 from the file.
    EXPECT_EQ(mesh.vertices[6].p3Position, CVector3(1, 1, 1));
    EXPECT_EQ(mesh.vertices[5].p2TexCoord.x, 0.75f);

    // Each four-corner side becomes two triangles fanned from its first corner, such as 0,3,2 and
    // 0,2,1; six sides give 12 triangles and 36 indices.
    const std::vector<uint16_t> indices = {0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7,
                                           8, 9, 10, 8, 10, 11, 12, 13, 14, 12, 14, 15,
                                           16, 17, 18, 16, 18, 19, 20, 21, 22, 20, 22, 23};
    EXPECT_EQ(mesh.indices, indices);
    // With one material every face has attribute 0, giving one subset of all 12 faces and 24
    // vertices.
    EXPECT_EQ(mesh.attributes, std::vector<uint32_t>(12, 0));
    ASSERT_EQ(mesh.subsets.size(), 1u);
    EXPECT_EQ(mesh.subsets[0].iFaceCount, 12u);
    EXPECT_EQ(mesh.subsets[0].iVertexCount, 24u);
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0].sTextureFilename, "crate.png");
    EXPECT_EQ(mesh.materials[0].material.diffuse.g, 1.0f);
    EXPECT_EQ(mesh.materials[0].material.ambient.a, 1.0f);
}

TEST(XFileReader, FramesAndMeshesKeepFileOrder)
{
    const tXFile two = ReadOk(Fixture("two_frames.x"));
    ASSERT_EQ(two.root.children.size(), 2u);
    EXPECT_EQ(two.root.children[0].sName, "A");
    EXPECT_FALSE(two.root.children[0].bHasMatrix);
    EXPECT_EQ(two.root.children[1].sName, "B");
    EXPECT_EQ(two.root.children[1].m4x4Matrix.m[3][0], 5.0f);
    EXPECT_EQ(two.root.children[1].meshes[0].sName, "MeshB");
    EXPECT_EQ(two.root.children[1].meshes[0].indices, (std::vector<uint16_t>{2, 1, 0}));
    EXPECT_FALSE(two.root.children[0].meshes[0].bHasNormals);

    const tXFile pair = ReadOk(Fixture("frame_two_meshes.x"));
    ASSERT_EQ(pair.root.children.size(), 1u);
    const tXFrame& frame = pair.root.children[0];
    ASSERT_EQ(frame.meshes.size(), 2u);
    EXPECT_EQ(frame.meshes[0].sName, "First");
    EXPECT_EQ(frame.meshes[1].sName, "Second");
    // The second mesh's quad fans into 0,1,2 and 0,2,3, and having no material list leaves its
    // materials empty.
    EXPECT_EQ(frame.meshes[1].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(frame.meshes[1].materials.empty());

    const tXFile scaled = ReadOk(Fixture("scaled_frame.x"));
    const tXFrame& outer = scaled.root.children.at(0);
    EXPECT_EQ(outer.sName, "Scaled");
    // The sixteen values fill the matrix in order: scale 2 on the diagonal and 1, 2, 3 in the last
    // row.
    EXPECT_EQ(outer.m4x4Matrix, CMatrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1));
    ASSERT_EQ(outer.children.size(), 1u);
    EXPECT_EQ(outer.children[0].sName, "Inner");
    EXPECT_EQ(outer.children[0].meshes.size(), 1u);
    // The mesh sits in the inner frame only; the outer frame does not collect its children's
    // meshes.
    EXPECT_TRUE(outer.meshes.empty());
}

TEST(XFileReader, SubsetsSortTrianglesStablyByMaterial)
{
    const tXFile file = ReadOk(Fixture("two_materials.x"));
    ASSERT_EQ(file.root.meshes.size(), 1u);
    const tXMesh& mesh = file.root.meshes[0];
    ASSERT_TRUE(mesh.bLoaded);
    // Faces are grouped by attribute: the one face of material 0 comes first and the two faces of
    // material 1 follow in file order. Face starts count triangles, so subset 1 begins at index 3.
    EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 2, 3, 0, 1, 2, 0, 1, 3}));
    EXPECT_EQ(mesh.attributes, (std::vector<uint32_t>{0, 1, 1}));
    ASSERT_EQ(mesh.subsets.size(), 2u);
    EXPECT_EQ(mesh.subsets[0].iAttribute, 0u);
    EXPECT_EQ(mesh.subsets[0].iFaceStart, 0u);
    EXPECT_EQ(mesh.subsets[0].iFaceCount, 1u);
    EXPECT_EQ(mesh.subsets[0].iVertexStart, 0u);
    // The vertex range spans the lowest to the highest vertex the subset uses: triangle 0,2,3
    // gives start 0 and count 4.
    EXPECT_EQ(mesh.subsets[0].iVertexCount, 4u);
    EXPECT_EQ(mesh.subsets[1].iAttribute, 1u);
    EXPECT_EQ(mesh.subsets[1].iFaceStart, 1u);
    EXPECT_EQ(mesh.subsets[1].iFaceCount, 2u);

    ASSERT_EQ(mesh.materials.size(), 2u);
    const tMaterial& red = mesh.materials[0].material;
    EXPECT_EQ(red.diffuse.r, 1.0f);
    EXPECT_EQ(red.power, 10.0f);
    EXPECT_EQ(red.specular.g, 0.5f);
    EXPECT_EQ(red.specular.a, 1.0f);
    // A material without a texture gets an empty file name.
    EXPECT_EQ(mesh.materials[0].sTextureFilename, "");
    EXPECT_EQ(mesh.materials[1].sTextureFilename, "grass.dds");

    EXPECT_TRUE(mesh.bHasColors);
    EXPECT_EQ(mesh.vertices[0].dwColor, 0xFFFF0000u);
    EXPECT_EQ(mesh.vertices[1].dwColor, 0xFFFFFFFFu);
    EXPECT_EQ(mesh.vertices[2].dwColor, 0x800000FFu);
}

TEST(XFileReader, LargeFacesBecomeFans)
{
    const tXFile file = ReadOk(Fixture("quads.x"));
    const tXMesh& mesh = file.root.meshes.at(0);
    ASSERT_TRUE(mesh.bLoaded);
    EXPECT_EQ(mesh.vertices.size(), 6u);
    // Each triangle shares corner 0 and takes the next pair of corners, so a face of n corners
    // gives n - 2 triangles.
    EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1}));
}

TEST(XFileReader, NormalIndicesAppendCopiesInFaceOrder)
{
    const tXFile file = ReadOk(Fixture("normal_indices.x"));
    const tXMesh& mesh = file.root.meshes.at(0);
    ASSERT_TRUE(mesh.bLoaded);
    const CVector3 up(0, 0, 1), side(0, 1, 0);
    // One copy is made per vertex and normal pair and then reused: the second triangle needs
    // vertices 0 and 2 with the side normal, giving copies 4 and 5, and the third reuses 4 for
    // vertex 0 and adds 6 for vertex 3.
    const struct { int source; CVector3 normal; } expected[] = {
        {0, up}, {1, up}, {2, up}, {3, up}, {0, side}, {2, side}, {3, side},
    };
    ASSERT_EQ(mesh.vertices.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh.vertices[i].p3Position, mesh.vertices[expected[i].source].p3Position);
        EXPECT_EQ(mesh.vertices[i].p3Normal, expected[i].normal);
    }
    EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 1, 2, 4, 5, 3, 4, 1, 6}));
}

TEST(XFileReader, MaterialsByReferenceResolveAnywhereInTheFile)
{
    // The mesh refers to materials by name in braces; the two references resolve in the order
    // written, giving attributes 0 and 1.
    const tXFile file = ReadOk(Fixture("material_reference.x"));
    ASSERT_EQ(file.root.children.size(), 1u);
    EXPECT_TRUE(file.root.meshes.empty());
    const tXMesh& mesh = file.root.children[0].meshes.at(0);
    ASSERT_TRUE(mesh.bLoaded);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].material.diffuse.r, 1.0f);
    EXPECT_EQ(mesh.materials[0].material.power, 5.0f);
    EXPECT_EQ(mesh.materials[0].sTextureFilename, "red.png");
    EXPECT_EQ(mesh.materials[1].material.diffuse.b, 1.0f);
    EXPECT_EQ(mesh.attributes, (std::vector<uint32_t>{0, 1}));
}

TEST(XFileReader, NamesKeepTheirCharacters)
{
    // Names starting with $ or a digit, or holding '-' and '.', must survive every form; "7up"
    // also checks that the binary writer keeps it a name, not a number.
    std::string text =
        "xof 0303txt 0032\n"
        "Frame $ShadowModel { Frame Box01-mesh.001 {} }\n"
        "Frame 7up { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; } }\n"
        "Frame { }\n";
    text.append(2, '\0');  // padding some tools leave
    for (const auto& form : AllForms(text)) {
        SCOPED_TRACE(form.first);
        tXFile file;
        ASSERT_TRUE(Read(form.second, file));
        ASSERT_EQ(file.root.children.size(), 3u);
        EXPECT_EQ(file.root.children[0].sName, "$ShadowModel");
        EXPECT_EQ(file.root.children[0].children.at(0).sName, "Box01-mesh.001");
        EXPECT_EQ(file.root.children[1].sName, "7up");
        EXPECT_TRUE(file.root.children[1].bHasMatrix);
        // A frame without a name gets an empty name.
        EXPECT_EQ(file.root.children[2].sName, "");
    }
}

TEST(XFileReader, ReadsFromADiskPath)
{
    CTempFolder folder;
    const std::string path = folder.WriteFile("models/cube.x", Fixture("textured_cube.x"));
    tXFile file;
    ASSERT_TRUE(ReadXFile(path, file));
    EXPECT_EQ(file.root.children.at(0).meshes.at(0).vertices.size(), 24u);

    CLogCapture capture;
    // A missing file makes ReadXFile return false and log that it cannot read, rather than throw.
    EXPECT_FALSE(ReadXFile(folder.Path() + "/models/missing.x", file));
    EXPECT_TRUE(capture.Contains("ReadXFile: cannot read"));
}

TEST(XFileReader, BoundsOfStridedPositions)
{
    const tXFile file = ReadOk(Fixture("textured_cube.x"));
    const std::vector<tXVertex>& v = file.root.children[0].meshes[0].vertices;
    CVector3 lo, hi, centre;
    float radius = 0.0f;
    // The stride is one tXVertex, so only the position field of each vertex is read.
    ASSERT_TRUE(ComputeBoundingBox(&v[0].p3Position, v.size(), sizeof(tXVertex), lo, hi));
    EXPECT_EQ(lo, CVector3(-1, -1, -1));
    EXPECT_EQ(hi, CVector3(1, 1, 1));
    ASSERT_TRUE(ComputeBoundingSphere(&v[0].p3Position, v.size(), sizeof(tXVertex), centre, radius));
    EXPECT_EQ(centre, CVector3(0, 0, 0));
    // The cube spans -1 to 1 on every axis, so the sphere is centred at the origin with radius
    // sqrt(3), the distance to a corner.
    EXPECT_FLOAT_EQ(radius, std::sqrt(3.0f));

    const float offCentre[6] = {0, 0, 0, 4, 0, 0};
    // Two points 12 bytes (three floats) apart, (0,0,0) and (4,0,0), give the midpoint (2,0,0) and
    // radius 2.
    ASSERT_TRUE(ComputeBoundingSphere(offCentre, 2, 12, centre, radius));
    EXPECT_EQ(centre, CVector3(2, 0, 0));
    EXPECT_EQ(radius, 2.0f);
    // Zero points give no box and a false result.
    EXPECT_FALSE(ComputeBoundingBox(offCentre, 0, 12, lo, hi));
}

// ---- damaged input ---------------------------------------------------------

namespace {

// Changes only the first match; a missing pattern is reported as a test failure.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Opens depth nested objects of the given template and closes them with as many braces: Nested(2,
// "Frame") gives two "Frame {" lines, then "}}".
std::string Nested(int depth, const std::string& templateName)
{
    std::string text = "xof 0303txt 0032\n";
    for (int i = 0; i < depth; ++i) {
        text += templateName + " {\n";
    }
    return text + std::string(static_cast<size_t>(depth), '}');
}

} // namespace

TEST(XFileDamaged, TruncationNeverGivesPartialData)
{
    // A cut before the first object can leave a valid empty file; any other
    // cut is refused with one line.
    for (const char* name : {"textured_cube.x", "two_materials.x", "scaled_frame.x"}) {
        std::string text = Fixture(name);
        // Drops whatever follows the last brace, since a cut that only removed trailing bytes
        // would still read as a full file with objects and fail the empty check below.
        text.erase(text.find_last_of('}') + 1);
        for (const auto& form : AllForms(text)) {
            SCOPED_TRACE(std::string(name) + " as " + form.first);
            int refused = 0;
            // Every prefix shorter than the whole form is tried, from zero bytes up.
            for (size_t length = 0; length < form.second.size(); ++length) {
                CLogCapture capture;
                tXFile file;
                if (Read(form.second.substr(0, length), file)) {
                    // An accepted prefix must hold no objects, which only a cut before the first
                    // object can give.
                    EXPECT_TRUE(file.root.children.empty() && file.root.meshes.empty()) << length;
                    continue;
                }
                ++refused;
                EXPECT_TRUE(file.root.children.empty() && file.root.meshes.empty());
                EXPECT_EQ(capture.Count("ReadXFile: 'test.x' is damaged"), 1) << length;
            }
            // More than half of the prefixes must be refused, so accepted empty files cannot make
            // up most of the cuts.
            EXPECT_GT(refused, static_cast<int>(form.second.size()) / 2);
        }
    }
}

TEST(XFileDamaged, StructuralDamageRefusesTheFile)
{
    const std::string cube = Fixture("textured_cube.x");
    const std::string twoFrames = Fixture("two_frames.x");
    // Each case changes one thing in a fixture that reads cleanly, and reason is a fragment of the
    // single expected log line. 4000000000 still fits in 32 bits, so it must be caught as a count
    // larger than the data left.
    const struct { const char* name; std::string bytes; const char* reason; } cases[] = {
        {"zero bytes", "", "shorter than the header"},
        {"wrong magic", Replace(cube, "xof ", "xaf "), "not an X file"},
        {"unknown format", Replace(cube, "txt ", "abc "), "unknown format"},
        {"unknown float size", Replace(cube, "0032", "0016"), "unknown float size"},
        {"more vertices than given", Replace(cube, "  8;\n", "  9;\n"), "is damaged"},
        {"fewer vertices than given", Replace(cube, "  8;\n", "  7;\n"), "is damaged"},
        {"count past the end", Replace(cube, "  8;\n", "  4000000000;\n"), "count past the end"},
        {"face corner count past the end", Replace(cube, "4;0,3,2,1;", "4000000000;0,3,2,1;"),
         "count past the end"},
        {"text where a number goes", Replace(cube, "1.0;-1.0;-1.0;,", "1.0;abc;-1.0;,"), "number expected"},
        {"infinite number", Replace(cube, "1.0;-1.0;-1.0;,", "1.0;1e99;-1.0;,"), "number expected"},
        {"short matrix", Replace(twoFrames, "5.0,0.0,0.0,1.0;;", "5.0,0.0,0.0;;"), "number expected"},
        {"reference inside a frame", Replace(twoFrames, "Frame B {", "Frame B {\n { A }"),
         "reference inside a frame"},
        {"unclosed string", Replace(cube, "\"crate.png\";", "\"crate.png;"), "texture file name expected"},
        {"stray closing brace", cube + "}", "unexpected '}'"},
        {"frames nested too deeply", Nested(kMaxXFileDepth + 1, "Frame"), "nested too deeply"},
        {"unknown objects nested too deeply", Nested(kMaxXFileDepth + 1, "Animation"), "nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLogCapture capture;
        tXFile file;
        EXPECT_FALSE(Read(c.bytes, file));
        // A refused file leaves the output tree empty.
        EXPECT_TRUE(file.root.children.empty());
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_TRUE(capture.Contains(c.reason)) << capture.Lines()[0];
    }
    // Nesting up to the limit is fine.
    tXFile deep;
    // Depth kMaxXFileDepth itself is accepted; only one level more is refused.
    EXPECT_TRUE(Read(Nested(kMaxXFileDepth, "Frame"), deep));
}

TEST(XFileDamaged, UnusableMeshDataKeepsTheMeshWithoutGeometry)
{
    const std::string cube = Fixture("textured_cube.x");
    const std::string reference = Fixture("material_reference.x");
    const std::string normals = Fixture("normal_indices.x");
    // Each case runs in every form: the file still reads, but its mesh must be kept with no
    // vertices, indices or materials and one log line naming the reason. For the short texture
    // coordinates, the inner Replace drops the last pair and the outer lowers the count from 8 to
    // 7, so the list parses but does not match the 8 vertices.
    const struct { const char* name; std::string bytes; const char* reason; } cases[] = {
        {"vertex index out of range", Replace(cube, "4;4,5,6,7;", "4;4,5,6,8;"), "vertex index out of range"},
        {"normal index out of range", Replace(cube, "4;5,5,5,5;", "4;5,5,5,6;"), "normal index out of range"},
        {"normal faces differ", Replace(normals, "3;1,2,1;", "4;1,2,1,1;"), "normal faces do not match"},
        {"texture coordinates short", Replace(Replace(cube, "0.75;0.75;,\n   0.25;0.75;;", "0.75;0.75;;"),
                                               "   8;\n   0.0;0.0;,", "   7;\n   0.0;0.0;,"),
         "texture coordinate count"},
        {"unknown material", Replace(reference, "{ Red }", "{ Crimson }"), "unknown material"},
        {"material index out of range", Replace(reference, "   0,\n   1;;", "   0,\n   2;;"),
         "material index out of range"},
        {"fewer materials than counted", Replace(reference, "   { Red }\n", ""), "fewer materials"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& form : AllForms(c.bytes)) {
            SCOPED_TRACE(form.first);
            CLogCapture capture;
            tXFile file;
            ASSERT_TRUE(Read(form.second, file));
            // The fixtures hold the mesh either at the root or in the first frame, and this covers
            // both.
            const tXFrame& holder = file.root.children.empty() ? file.root : file.root.children[0];
            ASSERT_EQ(holder.meshes.size(), 1u);
            const tXMesh& mesh = holder.meshes[0];
            EXPECT_FALSE(mesh.bLoaded);
            EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty() && mesh.materials.empty());
            ASSERT_EQ(capture.Lines().size(), 1u);
            EXPECT_TRUE(capture.Contains(c.reason)) << capture.Lines()[0];
        }
    }
}

TEST(XFileDamaged, DamagedCompressedDataIsRefused)
{
    // In the layout XCompress writes, the total size sits at bytes 16 to 19, the first chunk's two
    // length words at 20 to 23, "CK" at 24 and 25, and the deflate data from 26.
    const std::string packed = XCompress(Fixture("textured_cube.x"), 256);
    std::string flipped = packed;
    flipped[26] = static_cast<char>(0xFF);  // a deflate block of the reserved type
    std::string lyingSize = packed;
    // Byte 17 is the second byte of the little-endian total size.
    lyingSize[17] = 0x7F;  // declares far more than the chunks hold
    std::string noSignature = packed;
    // Overwrites the C of the first chunk's signature.
    noSignature[24] = 'X';
    for (const std::string& bytes : {flipped, lyingSize, noSignature}) {
        CLogCapture capture;
        tXFile file;
        EXPECT_FALSE(Read(bytes, file));
        // Each damaged form is refused with exactly one damage line.
        EXPECT_EQ(capture.Count("is damaged"), 1);
    }
}

TEST(XFileDamaged, MeshesPastSixteenBitIndicesHaveNoGeometry)
{
    // 65535 vertices fit; one more, or one more copy made for a second
    // normal, does not.
    auto grid = [](int vertices, bool split) {
        // Vertex i sits at (i, 0, 0), and the two triangles use vertices 0, 1 and 2 with opposite
        // winding.
        std::string text = "xof 0303txt 0032\nMesh Big {\n" + std::to_string(vertices) + ";\n";
        for (int i = 0; i < vertices; ++i) {
            text += std::to_string(i) + ".0;0.0;0.0;,\n";
        }
        text += "2; 3;0,1,2;, 3;0,2,1;;\n";
        if (split) {
            // Face 0 uses normal 0 at every corner and face 1 uses normal 1, so vertices 0, 1 and
            // 2 each need one copy: 3 extra vertices.
            text += "MeshNormals { 2; 0.0;1.0;0.0;, 0.0;-1.0;0.0;; 2; 3;0,0,0;, 3;1,1,1;; }\n";
        }
        return text + "}\n";
    };
    // 65532 vertices plus 3 copies make 65535 and fit; 65533 plus 3 make 65536 and do not. Without
    // normals the limit is 65535 file vertices.
    const struct { int vertices; bool split; bool loaded; } cases[] = {
        {65535, false, true}, {65536, false, false}, {65532, true, true}, {65533, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        CLogCapture capture;
        tXFile file;
        // An oversized mesh still lets the file read; only that mesh loses its geometry.
        ASSERT_TRUE(Read(grid(c.vertices, c.split), file));
        EXPECT_EQ(file.root.meshes.at(0).bLoaded, c.loaded);
        EXPECT_EQ(capture.Count("more than 65535 vertices"), c.loaded ? 0 : 1);
    }
}
