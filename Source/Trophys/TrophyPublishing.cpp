/*
 * Reads the got levels of the listed trophies from the broker, makes one record per level up to
 * the got one, and hands the records to one long-lived TrophySender that posts them. The account
 * and the configuration file's four keys go along with the records. The order is fixed: the
 * configuration is read, the sender is cleared and given its header, the records are added, and
 * only a non-empty list is sent.
 */
#include "Source/Trophys/TrophyPublishing.h"

#include <algorithm>

#include "Source/Trophys/TrophySender.h"
#include "engine/broker/CBroker.h"
#include "engine/files/Paths.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace
{
// Indexed by level minus one: level 1 takes _Bronze and level 3 takes _Gold.
const char* const kLevelSuffixes[] = {"_Bronze", "_Silver", "_Gold"};

struct tPublishConfig
{
    std::string sServer;
    std::string sPath;
    std::string sGameID;
    std::string sGameVersion;
};

// False unless the file is there and all four keys hold a value.
bool LoadConfig(tPublishConfig& config)
{
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(MakeAbsolutePath("PublishTrophys.xml"));
    if (!document) {
        return false;
    }
    // Each key names the string it fills. The loop stops at the first missing or empty key, so
    // `config` may be left partly filled on failure.
    const struct
    {
        const char*  key;
        std::string* value;
    } keys[] = {{"Server", &config.sServer},
                {"Path", &config.sPath},
                {"game_id", &config.sGameID},
                {"game_version", &config.sGameVersion}};
    for (const auto& key : keys) {
        if (!document->GetStringSubParameter(hashstring(key.key), *key.value) || key.value->empty()) {
            return false;
        }
    }
    return true;
}

// Gives 0 when the broker has no such value, and the caller's 1..3 check then skips that trophy.
int32_t GetTrophyInt(const std::string& trophyID, const char* name)
{
    return CBroker::Instance().GetIntSubParameterRet("Game\\Trophys\\" + trophyID + "\\" + name, 0);
}

// A level that was jumped over carries the time of the level awarded.
std::string GetLevelTime(const std::string& trophyID, int32_t level)
{
    // Example: for level 1, with no sLevel1GotTime but an sLevel3GotTime, this returns the level-3
    // time. When none of levels 1 to 3 has a time, it returns "No time!".
    for (int32_t j = level; j <= 3; ++j) {
        std::string time;
        if (CBroker::Instance().GetStringSubParameter(
                "Game\\Trophys\\" + trophyID + "\\sLevel" + std::to_string(j) + "GotTime", time)
            && !time.empty()) {
            return time;
        }
    }
    return "No time!";
}

// The program's one sender, kept between publications.
TrophySender& Sender()
{
    // A function-local static, so the same sender and its records outlive each call.
    // PublishTrophyLevels clears it before use.
    static TrophySender s_sender;
    return s_sender;
}
}   // namespace

bool PublishTrophyLevels(const std::vector<std::string>& trophyIds, const std::string& login,
                         const std::string& password, std::string& errorText)
{
    // Set before the configuration check, so a missing or incomplete file returns with this text.
    errorText = "Unknown error";
    tPublishConfig config;
    if (!LoadConfig(config)) {
        return false;
    }

    TrophySender& sender = Sender();
    sender.Clear();
    sender.SetHeader(login, password, config.sGameID, config.sGameVersion);
    for (const std::string& trophyID : trophyIds) {
        // Takes the higher of the stored and new levels. Example: iLevel 1 and iNewLevel 3 give
        // three records, ID_Bronze, ID_Silver and ID_Gold, each with its own level's time.
        const int32_t level = std::max(GetTrophyInt(trophyID, "iLevel"), GetTrophyInt(trophyID, "iNewLevel"));
        if (level < 1 || level > 3) {
            continue;
        }
        for (int32_t k = 1; k <= level; ++k) {
            sender.AddTrophyRecord(trophyID + kLevelSuffixes[k - 1], GetLevelTime(trophyID, k));
        }
    }
    // Clearing here also wipes the digest that SetHeader just made, since no send will follow to
    // wipe it.
    if (sender.GetRecords().empty()) {
        sender.Clear();
        errorText = "pub_notrophys";
        return false;
    }

    const int32_t code = sender.SendTrophys(config.sServer, config.sPath);
    if (code == PUBLISH_SUCCESS) {
        return true;
    }
    errorText = TrophySender::ConvertResultCodeToString(code);
    return false;
}
