/*
 * Checks tTerrainLayers against std::vector<TerrainLayer> through equality. A helper makes
 * numbered layers, one test fills, copies, moves and self-pushes lists of several lengths, and the
 * other resizes, assigns and clears one list.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Source/Level/tTerrainLayers.h"

namespace {

// Every layer gets its own values (i = 0 gives {1, -1}, i = 2 gives {3, 1}), so a layer out of
// order or lost fails the equality.
std::vector<TerrainLayer> Layers(int count)
{
    std::vector<TerrainLayer> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(TerrainLayer{i + 1, i - 1});
    }
    return list;
}

}  // namespace

// In place up to two layers, on the heap past them: each way of filling,
// copying and moving a cell keeps its layers in order.
TEST(TerrainLayers, KeepTheirLayersInPlaceAndOnTheHeap)
{
    // Zero tests the empty list, 1 and 2 stay in place, 3 is the first spill to the heap, and 7
    // grows it further.
    for (const int count : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(count);
        const std::vector<TerrainLayer> expected = Layers(count);

        tTerrainLayers pushed;
        for (const TerrainLayer& layer : expected) {
            pushed.push_back(layer);
        }
        EXPECT_EQ(pushed, expected);
        EXPECT_EQ(pushed.size(), size_t(count));
        EXPECT_EQ(pushed.empty(), count == 0);

        tTerrainLayers copied(pushed);
        EXPECT_EQ(copied, expected);
        // The target already holds a layer, so the copy must replace it, not append to it.
        tTerrainLayers assigned = {TerrainLayer{9, 9}};
        assigned                = pushed;
        EXPECT_EQ(assigned, expected);

        tTerrainLayers moved(std::move(copied));
        EXPECT_EQ(moved, expected);
        EXPECT_TRUE(copied.empty());   // NOLINT: a moved-from list is empty and usable
        copied.push_back(TerrainLayer{5, 5});
        EXPECT_EQ(copied, (std::vector<TerrainLayer>{{5, 5}}));

        // Three layers are already past the in-place two, so the move must give up the old heap
        // storage and take the moved list's.
        tTerrainLayers moveAssigned = {TerrainLayer{1, 1}, TerrainLayer{2, 2}, TerrainLayer{3, 3}};
        moveAssigned                = std::move(moved);
        EXPECT_EQ(moveAssigned, expected);

        // A push of one of its own layers while it grows.
        if (count > 0) {
            // The pushed value is a reference into the list itself; when the push grows the
            // storage, the copy must still read the old first layer.
            pushed.push_back(pushed[0]);
            EXPECT_EQ(pushed[size_t(count)], expected[0]);
        }
    }
}

TEST(TerrainLayers, ResizeAssignAndClearAsAVectorDoes)
{
    tTerrainLayers layers = {TerrainLayer{3, -1}, TerrainLayer{5, 2}};
    // Growth adds value-initialised layers, written {} in the expected vectors; shrinking keeps
    // the front.
    layers.resize(4);
    EXPECT_EQ(layers, (std::vector<TerrainLayer>{{3, -1}, {5, 2}, {}, {}}));
    layers.resize(1);
    EXPECT_EQ(layers, (std::vector<TerrainLayer>{{3, -1}}));
    layers.resize(3);
    EXPECT_EQ(layers, (std::vector<TerrainLayer>{{3, -1}, {}, {}}));

    // The source is again one of the list's own layers while five replace two.
    layers.assign(5, layers[0]);
    EXPECT_EQ(layers, std::vector<TerrainLayer>(5, TerrainLayer{3, -1}));
    layers.assign(1, TerrainLayer());
    EXPECT_EQ(layers, (std::vector<TerrainLayer>{{}}));

    layers.clear();
    EXPECT_TRUE(layers.empty());
    EXPECT_EQ(layers.begin(), layers.end());
    layers = {TerrainLayer{8, 1}};
    EXPECT_EQ(layers.front(), (TerrainLayer{8, 1}));
    EXPECT_NE(layers, tTerrainLayers{});
}
