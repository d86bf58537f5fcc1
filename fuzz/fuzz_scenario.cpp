#include <cstddef>
#include <cstdint>
#include <memory>

#include "Source/Scenario/CScenarioGraph.h"
#include "Source/Scenario/CScenarioPlayer.h"
#include "engine/script/ScriptLoader.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// A story graph and its player's saved state from damaged documents (topic
// files and saved games): whatever loads must run a few ticks and save again
// without touching memory it does not own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Condition scripts are found nowhere: a script that is there but fails
    // ends the program by the script host's rule, not by the reader's fault.
    static const bool s_noScripts = [] {
        SetScriptLoader([](const std::string&, std::vector<uint8_t>&) { return false; });
        return true;
    }();
    (void)s_noScripts;
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root) {
        return 0;
    }
    const enXml*   graphElement = root->FindChild("ScenarioTopicGraph");
    CScenarioGraph graph;
    if (!graph.LoadFromXml(graphElement ? *graphElement : *root)) {
        return 0;
    }
    CScenarioPlayer player;
    const enXml*    saved = root->FindChild("ScenarioPlayer");
    if (!saved || !player.Load(graph, *saved)) {
        player.Initialization(graph);
    }
    for (int tick = 0; tick < 4; ++tick) {
        for (const CScenarioGraph::tNode& node : graph.GetNodes()) {
            player.OnInteractionWithNPC(node.sNPC);
        }
        player.Update();
    }
    enXml graphOut("ScenarioTopicGraph");
    graph.Save(graphOut);
    enXml playerOut("ScenarioPlayer");
    player.Save(playerOut);
    player.Clear();
    return 0;
}
