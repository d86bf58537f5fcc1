#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Source/Level/CPathOpenList.h"

namespace {

// The list as the plain algorithm keeps it: a new node before the first node
// whose f is not smaller, a lowered node where it was.
class CPlainOpenList
{
public:
    void Insert(uint32_t node, float f)
    {
        auto at = std::find_if(m_list.begin(), m_list.end(), [f](const auto& e) { return e.second >= f; });
        m_list.insert(at, {node, f});
    }
    uint32_t TakeHead()
    {
        const uint32_t node = m_list.front().first;
        m_list.pop_front();
        return node;
    }
    void Lower(uint32_t node, float f)
    {
        std::find_if(m_list.begin(), m_list.end(), [node](const auto& e) { return e.first == node; })->second = f;
    }
    bool IsEmpty() const { return m_list.empty(); }

private:
    std::list<std::pair<uint32_t, float>> m_list;
};

}  // namespace

// Random inserts, takes and lowerings in the proportions of a search, and
// in harsher ones: many equal f, lowerings far below every other f (so the
// bounds of runs fall behind), long lists that split runs again and again,
// lists emptied and begun again, and one search long enough that thousands
// of runs are used up at the head.
TEST(PathOpenList, KeepsThePlainListsOrder)
{
    const struct
    {
        const char* name;
        int         steps;
        int         inserts, takes, lowers;   // weights of the next step
        int         distinctF;                // f values drawn from this many steps
        float       lowerBy;                  // largest drop of a lowering
        int         searchSteps;              // a new search begins after this many steps
    } cases[] = {
        {"a search on open ground", 20000, 10, 9, 3, 4000, 3.0f, 5000},
        {"many ties", 20000, 10, 8, 3, 6, 2.0f, 5000},
        {"deep lowerings", 20000, 10, 8, 6, 500, 400.0f, 5000},
        {"a long list", 30000, 12, 4, 2, 100000, 10.0f, 5000},
        {"short lists emptied often", 20000, 4, 5, 2, 50, 5.0f, 5000},
        {"one long search", 30000, 11, 10, 3, 4000, 3.0f, 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937   random(99);
        CPathOpenList  list;
        CPlainOpenList plain;
        uint32_t       next  = 0;
        float          floor = 0.0f;   // f grows as a search goes on, as A* keeps it
        std::vector<uint32_t> open, taken;
        std::vector<float>    fOf;
        for (int step = 0; step < c.steps; ++step) {
            const int roll = int(random() % uint32_t(c.inserts + c.takes + c.lowers));
            if (roll < c.inserts || plain.IsEmpty()) {
                const float f = floor + float(random() % uint32_t(c.distinctF)) * 0.25f;
                list.Insert(next, f);
                plain.Insert(next, f);
                fOf.push_back(f);
                open.push_back(next++);
            } else if (roll < c.inserts + c.takes) {
                const uint32_t got = list.TakeHead();
                ASSERT_EQ(got, plain.TakeHead()) << "step " << step;
                EXPECT_FALSE(list.IsOpen(got));
                open.erase(std::find(open.begin(), open.end(), got));
                taken.push_back(got);
                floor += 0.01f;
            } else {
                const uint32_t node = open[random() % open.size()];
                const float    f    = std::min(fOf[node], floor - float(random() % 1000) * c.lowerBy / 1000.0f);
                fOf[node]           = f;
                list.Lower(node, f);
                plain.Lower(node, f);
            }
            ASSERT_EQ(list.IsEmpty(), plain.IsEmpty()) << "step " << step;
            if (step % 997 == 0) {
                // Taken nodes stay taken while their runs fill again.
                for (const uint32_t node : open) {
                    ASSERT_TRUE(list.IsOpen(node)) << "step " << step;
                }
                for (const uint32_t node : taken) {
                    ASSERT_FALSE(list.IsOpen(node)) << "step " << step;
                }
            }
            if (step % c.searchSteps == 0) {
                // Now and then, a search ends and another begins.
                list.Clear();
                plain = CPlainOpenList();
                open.clear();
                taken.clear();
                fOf.clear();
                next  = 0;
                floor = 0.0f;
            }
        }
        // What is left comes out in the plain list's order.
        while (!plain.IsEmpty()) {
            ASSERT_EQ(list.TakeHead(), plain.TakeHead());
        }
        EXPECT_TRUE(list.IsEmpty());
    }
}
