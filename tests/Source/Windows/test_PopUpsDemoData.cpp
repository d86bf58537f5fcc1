// What the pop-ups' buttons lead to, in the demo's built documents. The
// new-tool and new-ability pop-ups' Help (and the display's tool buttons)
// opens a page the help offers even without trophy publishing, and that page
// names the thing: a player who asks about the spade must not land on the
// bag. The trophy and collection pop-ups' close button opens the trophy room
// or the collection, and its caption says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"

namespace popups_demo_data
{

// Reads the demo's packed data documents straight from the group directory and checks where the
// pop-ups' buttons lead. ReadDocument maps a data path to its binary file and parses it. FindAI,
// CollectTexts and OfferedPages walk the help dialog's sub-entities and gather each offered page's
// lower-case text by page number, and Caption reads one button's text. The tests compare these
// against the kHelped table and the close buttons' words, and they also fail when a catalogue
// gains an entry the table lacks.
const std::string kGroupDir = OSTREL_DEMO_GROUP_DIR;   // what Data.grp packs
// Empty fallback for attributes a document lacks.
const std::string kNone;

std::unique_ptr<enXml> ReadDocument(std::string dataPath)
{
    // Data paths use backslashes, but the file system path needs forward slashes.
    std::replace(dataPath.begin(), dataPath.end(), '\\', '/');
    std::ifstream              file(kGroupDir + "/" + dataPath.substr(0, dataPath.size() - 3) + "lbm", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A missing or empty file gives no bytes and so a null document, which callers treat as
    // absent.
    return bytes.empty() ? nullptr : BinaryXmlReadDocument(bytes.data(), bytes.size());
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

const enXml* FindAI(const enXml& element, const std::string& name)
{
    // Depth-first in document order: a child is checked before its descendants, and the first
    // match wins.
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        std::string childName;
        if (child->GetTag() == hashstring("AI") && child->GetStringAttribute(hashstring("Name"), childName) &&
            childName == name) {
            return child;
        }
        if (const enXml* found = FindAI(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Every text a page's entity and its parts show, lower case, one string.
void CollectTexts(const enXml& entity, const std::string& file, std::string& texts)
{
    std::string text;
    if (entity.GetStringSubParameter(hashstring("sDefaultText"), text)) {
        texts += Lower(text) + '\n';
    }
    const enXml* parts = entity.FindChild(hashstring("SubEntityList"));
    // Part file names are relative to the parent file's directory, so Windows\\HelpPage.xml gives
    // the prefix Windows\\; with no backslash, find_last_of returns npos, npos + 1 is 0, and the
    // prefix is empty.
    for (const enXml* part = parts ? parts->GetFirstChild() : nullptr; part; part = part->GetNext()) {
        const std::string partFile =
            file.substr(0, file.find_last_of('\\') + 1) + part->GetStringAttributeRet(hashstring("FileName"), kNone);
        // Parts that fail to read are skipped, and each part found is searched recursively with
        // its own file as the base.
        if (const std::unique_ptr<enXml> child = ReadDocument("Entities/" + partFile)) {
            CollectTexts(*child, partFile, texts);
        }
    }
}

// The pop-ups' help: the texts of each page it offers without publishing,
// by page number.
std::map<int32_t, std::string> OfferedPages()
{
    const std::string              file = "Windows\\HelpPage.xml";
    const std::unique_ptr<enXml>   root = ReadDocument("Entities/" + file);
    std::map<int32_t, std::string> pages;
    const enXml*                   help = root ? FindAI(*root, "CAIHelpDialog") : nullptr;
    int32_t                        count = 1;
    if (!help || !help->GetIntSubParameter(hashstring("iNumPages"), count)) {
        ADD_FAILURE() << file << " holds no help dialog with its page count";
        return pages;
    }
    const int32_t offered = count - 1;   // the last page only with publishing
    const enXml*  parts   = root->FindChild(hashstring("SubEntityList"));
    for (const enXml* part = parts ? parts->GetFirstChild() : nullptr; part; part = part->GetNext()) {
        const std::string partFile =
            file.substr(0, file.find_last_of('\\') + 1) + part->GetStringAttributeRet(hashstring("FileName"), kNone);
        const std::unique_ptr<enXml> page = ReadDocument("Entities/" + partFile);
        const std::string name = page ? page->GetStringAttributeRet(hashstring("Name"), kNone) : "";
        // Only parts named Page followed by a number count as pages; other parts, and parts that
        // fail to read, are skipped.
        if (name.rfind("Page ", 0) != 0) {
            continue;
        }
        // std::stoi throws if the text after Page does not begin with a number, which ends the
        // test with an exception.
        const int32_t number = std::stoi(name.substr(5));
        // With iNumPages 6, pages 1 to 5 are collected, and Page 0 and Page 6 are left out.
        if (number >= 1 && number <= offered) {
            // Parts sharing a number add their texts to the same entry.
            CollectTexts(*page, partFile, pages[number]);
        }
    }
    // Fails if any offered number has no part.
    EXPECT_EQ(int32_t(pages.size()), offered) << "pages offered without publishing";
    return pages;
}

std::string Caption(const std::string& entityFile)
{
    const std::unique_ptr<enXml> entity = ReadDocument("Entities/" + entityFile);
    std::string                  text;
    if (entity) {
        entity->GetStringSubParameter(hashstring("sDefaultText"), text);
    }
    // A missing document or text gives an empty caption, which fails any word search.
    return Lower(text);
}

struct tHelped
{
    const char* catalogue;
    const char* id;
    const char* word;   // what the page must say, lower case; null: no page fits
};

// Every entry is checked against its catalogue, and every catalogue entry must appear here.
const tHelped kHelped[] = {
    {"GameAssets\\Tools.xml", "Bag", "bag"},
    {"GameAssets\\Tools.xml", "Spade", "spade"},
    {"GameAssets\\Tools.xml", "Axe", "axe"},
    {"GameAssets\\Tools.xml", "Bow", "bow"},
    {"GameAssets\\Tools.xml", "FishingRod", "fish"},
    {"GameAssets\\Abilities.xml", "Ability_Plant", "plant"},
    {"GameAssets\\Abilities.xml", "Ability_Glow", nullptr},
    {"GameAssets\\Abilities.xml", "Ability_Trophys", "troph"},
    {"GameAssets\\Abilities.xml", "Ability_Collection", "collection"},
    {"GameAssets\\Abilities.xml", "Ability_Magic_1", "magic"},
    {"GameAssets\\Abilities.xml", "Ability_Magic_2", "magic"},
    {"GameAssets\\Abilities.xml", "Ability_Magic_3", "magic"},
    {"GameAssets\\Abilities.xml", "Ability_Magic_4", "magic"},
    {"GameAssets\\Abilities.xml", "Ability_Magic_5", "magic"},
};

TEST(PopUpsDemoData, EachToolAndAbilityOpensAnOfferedPageThatNamesIt)
{
    const std::map<int32_t, std::string> pages = OfferedPages();
    ASSERT_FALSE(pages.empty());
    std::map<std::string, std::vector<std::string>> listed;   // catalogue -> ids the table knows
    for (const tHelped& helped : kHelped) {
        listed[helped.catalogue].push_back(helped.id);
        SCOPED_TRACE(helped.id);
        const std::unique_ptr<enXml> catalogue = ReadDocument(helped.catalogue);
        ASSERT_TRUE(catalogue) << helped.catalogue;
        const enXml* entry = catalogue->GetFirstChild();
        // Linear search of the catalogue's top-level entries by sID; an entry without sID compares
        // as empty.
        while (entry && entry->GetStringAttributeRet(hashstring("sID"), kNone) != helped.id) {
            entry = entry->GetNext();
        }
        ASSERT_TRUE(entry) << "not in " << helped.catalogue;
        int32_t page = 0;
        // A missing iHelpPage leaves 0, which means there is no Help button.
        entry->GetIntAttribute(hashstring("iHelpPage"), page);
        if (page == 0) {
            continue;   // no Help button
        }
        const auto found = pages.find(page);
        ASSERT_NE(found, pages.end()) << "page " << page << " is not offered";
        // An entry with a null word fails here only if it has a help page.
        ASSERT_TRUE(helped.word) << "has page " << page << " though no page is about it";
        // Words are matched as substrings of the page text, so troph matches both trophy and
        // trophies.
        EXPECT_NE(found->second.find(helped.word), std::string::npos)
            << "page " << page << " never says \"" << helped.word << "\":\n"
            << found->second;
    }
    // A new tool or ability gets its page here too.
    for (const auto& catalogue : listed) {
        const std::unique_ptr<enXml> document = ReadDocument(catalogue.first);
        // Each catalogue is read again to find ids missing from the table; the first loop has
        // already asserted that every catalogue reads.
        for (const enXml* entry = document ? document->GetFirstChild() : nullptr; entry; entry = entry->GetNext()) {
            const std::string id = entry->GetStringAttributeRet(hashstring("sID"), kNone);
            EXPECT_NE(std::find(catalogue.second.begin(), catalogue.second.end(), id), catalogue.second.end())
                << catalogue.first << " has " << id << ", which this test does not know";
        }
    }
}

TEST(PopUpsDemoData, ClosingAPlacedBonusSaysWhichWindowItOpens)
{
    const struct
    {
        const char* button;
        const char* word;
    } closes[] = {{"Windows\\NewTrophyClose.xml", "troph"}, {"Windows\\NewCollectionItemClose.xml", "collection"}};
    for (const auto& close : closes) {
        // Captions are lower-cased, so the words in closes must be lower case too.
        const std::string caption = Caption(close.button);
        EXPECT_NE(caption.find(close.word), std::string::npos) << close.button << ": \"" << caption << '"';
    }
}

}   // namespace popups_demo_data
