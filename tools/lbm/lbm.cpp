// lbm: compiles text XML into the binary document form and dumps binary
// documents as text. Compiling goes through the program's own writer, so the
// bytes are exactly those the program would save for the same tree.
//
//   lbm compile IN.xml OUT.lbm [IN.xml OUT.lbm ...]
//   lbm dump IN.lbm
//
// The build compiles a folder's documents in one run: starting the tool
// costs more than compiling a document, most of all under the sanitizers.
// Every pair is tried; one that fails leaves no file of its own and the
// others are still written.
//
// Exit codes: 0 done, 1 bad input or a failed write, 2 wrong usage.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/files/FileIO.h"
#include "engine/log/CDebugLog.h"
#include "engine/log/CLogDevice.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"

namespace {

// The engine reports refusals through the debug log; here they go to stderr.
class CStderrLog : public CLogDevice
{
public:
    CStderrLog() { CDebugLog::Instance().AddDevice(this); }
    ~CStderrLog() override { CDebugLog::Instance().RemoveDevice(this); }
    void Write(int, const std::string& line) override
    {
        // Drop the line number and time stamp: "0001 (12:00:00.000): text".
        const size_t start = line.find("): ");
        std::fprintf(stderr, "lbm: %s", line.c_str() + (start == std::string::npos ? 0 : start + 3));
    }
};

int Usage()
{
    std::fputs("usage: lbm compile IN.xml OUT.lbm [IN.xml OUT.lbm ...]\n"
               "       lbm dump IN.lbm\n",
               stderr);
    return 2;
}

int LineOf(const std::vector<uint8_t>& text, ptrdiff_t offset)
{
    int line = 1;
    for (ptrdiff_t i = 0; i < offset && i < static_cast<ptrdiff_t>(text.size()); ++i) {
        line += text[i] == '\n';
    }
    return line;
}

// Builds the element tree from the text tree. Text content has no place in
// the binary form, so it is refused rather than dropped.
class CTextReader
{
public:
    CTextReader(const std::string& path, const std::vector<uint8_t>& text) : m_sPath(path), m_text(text) {}

    bool Convert(const pugi::xml_node& node, enXml& element, int depth)
    {
        if (depth > kBinaryXmlMaxDepth) {
            return Fail(node, "nesting deeper than 256 elements");
        }
        element.SetTag(hashstring(node.name()));
        std::set<std::string> seen;
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            if (!seen.insert(attribute.name()).second) {
                return Fail(node, std::string("attribute '") + attribute.name() + "' given twice");
            }
            element.AppendAttribute(hashstring(attribute.name()), attribute.value());
        }
        for (const pugi::xml_node& child : node.children()) {
            switch (child.type()) {
            case pugi::node_element:
                if (!Convert(child, *element.AddChild(hashstring()), depth + 1)) {
                    return false;
                }
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                return Fail(child, std::string("text inside '") + node.name() +
                                       "'; the binary form keeps values in attributes only");
            default:
                break;   // comments, processing instructions
            }
        }
        return true;
    }

    bool Fail(const pugi::xml_node& node, const std::string& what)
    {
        std::fprintf(stderr, "lbm: %s:%d: %s\n", m_sPath.c_str(), LineOf(m_text, node.offset_debug()), what.c_str());
        return false;
    }

private:
    const std::string&          m_sPath;
    const std::vector<uint8_t>& m_text;
};

int Compile(const std::string& in, const std::string& out)
{
    std::vector<uint8_t> text;
    if (!ReadWholeFile(in, text)) {
        std::fprintf(stderr, "lbm: cannot read '%s'\n", in.c_str());
        return 1;
    }
    pugi::xml_document document;
    // Comments and declarations are skipped; whitespace between elements too.
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!parsed) {
        std::fprintf(stderr, "lbm: %s:%d: %s\n", in.c_str(), LineOf(text, parsed.offset), parsed.description());
        return 1;
    }
    CTextReader reader(in, text);
    pugi::xml_node rootNode;
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_element) {
            if (rootNode) {
                reader.Fail(node, "a second root element");
                return 1;
            }
            rootNode = node;
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            reader.Fail(node, "text outside the root element");
            return 1;
        }
    }
    if (!rootNode) {
        std::fprintf(stderr, "lbm: %s: no root element\n", in.c_str());
        return 1;
    }
    enXml root;
    if (!reader.Convert(rootNode, root, 1)) {
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (!BinaryXmlWriteDocument(root, bytes)) {
        std::fprintf(stderr, "lbm: %s: the document cannot be written in the binary form\n", in.c_str());
        return 1;
    }
    if (!WriteFileAtomic(out, bytes.data(), bytes.size())) {
        return 1;
    }
    return 0;
}

void ToText(const enXml& element, pugi::xml_node node)
{
    node.set_name(element.GetTag().c_str());
    for (const enXmlAttribute& attribute : element.GetAttributes()) {
        node.append_attribute(attribute.key.c_str()).set_value(attribute.sValue.c_str());
    }
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        ToText(*child, node.append_child(pugi::node_element));
    }
}

int Dump(const std::string& in)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(in, bytes)) {
        std::fprintf(stderr, "lbm: cannot read '%s'\n", in.c_str());
        return 1;
    }
    std::string reason;
    const std::unique_ptr<enXml> root = BinaryXmlReadDocument(bytes.data(), bytes.size(), &reason);
    if (!root) {
        std::fprintf(stderr, "lbm: '%s' is damaged: %s\n", in.c_str(), reason.c_str());
        return 1;
    }
    pugi::xml_document document;
    ToText(*root, document.append_child(pugi::node_element));
    document.save(std::cout, "  ", pugi::format_indent, pugi::encoding_utf8);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    CStderrLog log;
    if (argc >= 4 && argc % 2 == 0 && std::strcmp(argv[1], "compile") == 0) {
        int result = 0;
        for (int i = 2; i < argc; i += 2) {
            result = std::max(result, Compile(argv[i], argv[i + 1]));
        }
        return result;
    }
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        return Dump(argv[2]);
    }
    return Usage();
}
