/*
 * Measures reading one generated level document. The binary form is read through
 * BinaryXmlReadDocument, both alone and with every value asked for. It is compared with pugixml
 * parsing the same content as text, both alone and while rebuilding the enXml tree. Documents
 * builds both forms once from a single tree, so all four read benchmarks see the same content. A
 * second pair times name interning in HashStringPool against a linear walk over records. Every
 * read benchmark frees its result with timing paused, and main prints the ratios with their
 * targets.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench/support/CRatioReporter.h"
#include "engine/base/StringUtil.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "engine/xml/hashstring.h"

namespace {

// A level-sized document shaped like the game's data: entities with a name,
// typed values in SubParameter form and component lists with attributes.
std::unique_ptr<enXml> MakeDocument(size_t targetBytes)
{
    auto root = std::make_unique<enXml>("Level");
    root->SetStringAttribute("Name", "Benchmark");
    std::vector<uint8_t> bytes;
    // The loop has no end condition of its own. Every 64th entity, starting with the first, the
    // whole tree is written to binary, and the document is returned once that reaches targetBytes.
    // It therefore overshoots by fewer than 64 entities.
    for (int i = 0;; ++i) {
        enXml* entity = root->AddChild("Entity");
        entity->SetStringAttribute("Name", FormatString("Entity%05d", i));
        // File names repeat every 300 entities, while entity names stay unique through the
        // five-digit index.
        entity->SetStringSubParameter("FileName", FormatString("Entities\\Props\\Prop%03d.xml", i % 300));
        entity->SetVector3SubParameter("p3Origin", CVector3(i * 1.25f, 0.5f, -i * 0.75f));
        entity->SetBoxSubParameter("b3LocalBB", CBox{CVector3(-1, -2, -1), CVector3(1, 2, 1)});
        entity->SetFloatSubParameter("fSpeed", 1.0f + (i % 17) * 0.1f);
        entity->SetIntSubParameter("iRenderPriority", i % 7);
        entity->SetBoolSubParameter("bVisible", (i % 5) != 0);
        entity->SetDwordSubParameter("dwTextureFactor", 0xFF000000u | uint32_t(i));
        entity->SetStringSubParameter("sLabel", FormatString("A label for entity number %d", i));
        enXml* ai = entity->AddChild("AIList")->AddChild("AI");
        ai->SetStringAttribute("Class", i % 2 ? "CAIRotate" : "CAIMove");
        ai->SetStringAttribute("Speed", "2.5");
        ai->SetStringAttribute("Axis", "0,1,0");
        if (i % 64 == 0) {
            BinaryXmlWriteDocument(*root, bytes);
            if (bytes.size() >= targetBytes) {
                return root;
            }
        }
    }
}

void ToText(const enXml& element, pugi::xml_node node)
{
    // Copies only the tag, the attributes and the child elements, recursively, so the text form
    // carries the tree's tags, attributes and nesting.
    node.set_name(element.GetTag().c_str());
    for (const enXmlAttribute& attribute : element.GetAttributes()) {
        node.append_attribute(attribute.key.c_str()).set_value(attribute.sValue.c_str());
    }
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        ToText(*child, node.append_child(pugi::node_element));
    }
}

struct tDocuments
{
    std::vector<uint8_t> binary;
    std::string          text;
    tDocuments()
    {
        // 1 << 20 asks for at least 1,048,576 binary bytes; the text is saved from the same tree
        // with two-space indentation and comes out at its own size.
        const std::unique_ptr<enXml> root = MakeDocument(1 << 20);
        BinaryXmlWriteDocument(*root, binary);
        pugi::xml_document document;
        ToText(*root, document.append_child(pugi::node_element));
        std::ostringstream out;
        document.save(out, "  ");
        text = out.str();
    }
};

const tDocuments& Documents()
{
    // A function-local static is built on the first call, which main makes before any benchmark
    // runs, so no benchmark times the construction.
    static const tDocuments s_documents;
    return s_documents;
}

void BM_ReadBinaryDocument(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Documents().binary;
    for (auto _ : state) {
        std::unique_ptr<enXml> root = BinaryXmlReadDocument(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(root.get());
        // Both sides time reading only, not freeing.
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    // Throughput is counted in binary bytes here, while the text benchmarks count text bytes, so
    // only the time ratios printed by main compare the same content.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadBinaryDocument)->Unit(benchmark::kMillisecond);

size_t TouchEveryValue(const enXml& element)
{
    // Counting the attributes as well as the value lengths makes the result depend on every
    // attribute, so the reads cannot be dropped as unused.
    size_t bytes = element.GetAttributes().size();
    for (const enXmlAttribute& attribute : element.GetAttributes()) {
        bytes += attribute.sValue.size();
    }
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        bytes += TouchEveryValue(*child);
    }
    return bytes;
}

// The read leaves values in their binary form until asked for; this asks
// for every one as text, which is the most any user of the tree can cost.
void BM_ReadBinaryDocumentAndEveryValue(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Documents().binary;
    for (auto _ : state) {
        std::unique_ptr<enXml> root = BinaryXmlReadDocument(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(TouchEveryValue(*root));
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadBinaryDocumentAndEveryValue)->Unit(benchmark::kMillisecond);

// Baseline: pugixml parsing the same document as text.
void BM_ParseTextDocumentPugixml(benchmark::State& state)
{
    const std::string& text = Documents().text;
    for (auto _ : state) {
        // The document is allocated in each iteration so that it can be destroyed while timing is
        // paused.
        auto document = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result result = document->load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(result.status);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseTextDocumentPugixml)->Unit(benchmark::kMillisecond);

void FromText(const pugi::xml_node& node, enXml& element)
{
    // Children are added with an empty name and get their tag from the recursive call, so each
    // node's tag is set once.
    element.SetTag(hashstring(node.name()));
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        element.AppendAttribute(hashstring(attribute.name()), attribute.value());
    }
    for (const pugi::xml_node& child : node.children()) {
        FromText(child, *element.AddChild(hashstring()));
    }
}

// The program's real alternative to the binary form: parse the text and
// build the same tree from it.
void BM_TextDocumentToTreePugixml(benchmark::State& state)
{
    const std::string& text = Documents().text;
    for (auto _ : state) {
        auto document = std::make_unique<pugi::xml_document>();
        document->load_buffer(text.data(), text.size());
        auto root = std::make_unique<enXml>();
        FromText(document->document_element(), *root);
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();
        // The tree is freed before the document it was read from, and both are freed outside the
        // timed part.
        root.reset();
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TextDocumentToTreePugixml)->Unit(benchmark::kMillisecond);

constexpr int kNames = 20000;

std::vector<std::string> MakeNames()
{
    static const char* const kStems[] = {"Game\\Inventory\\Slot", "iCount", "fSpeed", "Entity", "sItem_", "AI"};
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) {
        // Six stems rotate with the index appended, so all 20,000 names differ; for example, i = 7
        // gives "iCount7".
        names.push_back(FormatString("%s%d", kStems[i % 6], i));
    }
    return names;
}

// Lookups of names already interned, in a scattered order.
void BM_InternLookup(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    HashStringPool pool;
    for (const std::string& name : names) {
        // Filling the pool first means every timed Intern finds an existing entry.
        pool.Intern(name.c_str());
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool.Intern(names[i].c_str()));
        // 7919 shares no factor with 20,000 (2^5 * 5^4), so the stride visits every name once
        // before any name repeats.
        i = (i + 7919) % names.size();
    }
}
BENCHMARK(BM_InternLookup);

// Baseline: the plain walk over the pool's order, comparing hashes, then texts.
void BM_InternLinearWalk(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    std::vector<HashStringRecord> records;
    for (const std::string& name : names) {
        records.push_back({name, HashString(name.c_str())});
    }
    size_t i = 0;
    for (auto _ : state) {
        const std::string& name = names[i];
        const uint32_t     hash = HashString(name.c_str());
        for (size_t r = 0; r < records.size(); ++r) {
            // Texts are compared only when the hashes agree.
            if (records[r].iHash == hash && records[r].sText == name) {
                if (r > 0) {
                    // A found record moves one place toward the front, so names asked for more
                    // often drift forward during the run.
                    std::swap(records[r], records[r - 1]);
                }
                benchmark::DoNotOptimize(r);
                break;
            }
        }
        i = (i + 7919) % names.size();
    }
}
BENCHMARK(BM_InternLinearWalk);

}  // namespace

int main(int argc, char** argv)
{
    std::printf("document: %zu bytes binary, %zu bytes text\n", Documents().binary.size(), Documents().text.size());
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        // Each ratio divides the first benchmark's time per iteration by the second's; the target
        // in the label is only printed and never checked.
        r.PrintRatio("binary read / pugixml text parse (target <= 0.33)", "BM_ReadBinaryDocument",
                     "BM_ParseTextDocumentPugixml");
        r.PrintRatio("binary read / pugixml parse + same tree", "BM_ReadBinaryDocument",
                     "BM_TextDocumentToTreePugixml");
        r.PrintRatio("binary read + every value as text / pugixml parse + same tree",
                     "BM_ReadBinaryDocumentAndEveryValue", "BM_TextDocumentToTreePugixml");
        r.PrintRatio("interned lookup / linear walk (target <= 0.1)", "BM_InternLookup", "BM_InternLinearWalk");
    });
}
