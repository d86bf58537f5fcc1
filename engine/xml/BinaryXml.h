#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class enXml;

// The binary document form (".lbm"): a version byte, the root node with its
// subtree, and an 8-byte checksum of everything before it. Version 2 is
// written; version 1 (with or without the version byte) is still read.
// docs/data-formats.md describes the bytes.

// Deepest nesting either side accepts; the root is at depth 1. Bounds the
// reader's recursion on hostile files, and the writer refuses what the
// reader would refuse.
constexpr int kBinaryXmlMaxDepth = 256;
// Longest text the two-byte length of the name encoding can hold.
constexpr size_t kBinaryXmlMaxTextLength = 32767;

// Value types of value nodes, by their codes in the form.
enum eBinaryXmlType : uint8_t
{
    BINXML_STRING  = 0,   // prefix s
    BINXML_INT     = 1,   // prefix i
    BINXML_DWORD   = 2,   // prefix dw
    BINXML_FLOAT   = 3,   // prefix f
    BINXML_VECTOR3 = 4,   // prefix p3
    BINXML_BOX     = 5,   // prefix b3
    BINXML_BOOL    = 6,   // prefix b
    BINXML_NONE    = 7,
};

// Where a reader stands. Readers advance `at` and never pass `end`.
struct tBinaryXmlCursor
{
    const uint8_t* at    = nullptr;
    const uint8_t* end   = nullptr;
    int            depth = 0;
    const char*    sError = nullptr;   // the first failure, for the log
};

// The whole document: version byte, tree, checksum, into `bytes` (cleared
// first). False, with a log line naming the element, when the tree holds
// what the reader would refuse: an empty element or attribute name, a name
// or text over kBinaryXmlMaxTextLength bytes, nesting deeper than
// kBinaryXmlMaxDepth. `bytes` is then empty.
bool BinaryXmlWriteDocument(const enXml& element, std::vector<uint8_t>& bytes);

// A new tree, or null for a damaged document (short, wrong checksum, a read
// past the end, an empty name, a bad type, counts larger than the bytes
// left, nesting too deep). Silent; `reason` receives why it was refused.
std::unique_ptr<enXml> BinaryXmlReadDocument(const uint8_t* bytes, size_t size, std::string* reason = nullptr);

// One node and its subtree; null on failure (cursor.sError tells why).
// Version 1 has only the short form of the counts.
std::unique_ptr<enXml> BinaryXmlReadNodeV1(tBinaryXmlCursor& cursor);
std::unique_ptr<enXml> BinaryXmlReadNodeV2(tBinaryXmlCursor& cursor);
// One name encoding; false when it would read past the end.
bool BinaryXmlReadName(tBinaryXmlCursor& cursor, std::string_view& text);

// Index 0 to 12 of the one-byte name dictionary, or -1.
int BinaryXmlFindDictionaryName(std::string_view text);
// The value type a name's prefix gives it ("fSpeed" is a float, "b3WorldBB"
// a box, "bounds" nothing), or BINXML_NONE.
eBinaryXmlType BinaryXmlTypeOfName(std::string_view name);
// The checksum the form ends with (low 32 bits: byte sum; high: sum of
// squares modulo 256).
uint64_t BinaryXmlChecksum(const uint8_t* bytes, size_t size);
