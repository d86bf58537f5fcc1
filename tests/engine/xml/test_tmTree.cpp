/*
 * Exercises tmTree, an intrusive tree base that a node type derives from, through CNode, which
 * records its id in a shared vector when destroyed. A parent owns its children: deleting a node
 * deletes them, while RemoveChild only unlinks. Each child list is doubly linked, with first and
 * last pointers on the parent, and ChildIds checks both directions each time it is used. Nodes on
 * the stack are roots here; children are made with new and left to their parent's destruction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/xml/tmTree.h"

namespace {

struct CNode : tmTree<CNode>
{
    // `destroyed` is optional; with it the node appends its id when it dies, which is how the
    // tests see the order of destruction.
    explicit CNode(int id, std::vector<int>* destroyed = nullptr) : iId(id), pDestroyed(destroyed) {}
    ~CNode() override
    {
        if (pDestroyed) {
            pDestroyed->push_back(iId);
        }
    }
    int               iId;
    std::vector<int>* pDestroyed;
};

std::vector<int> ChildIds(const CNode& node)
{
    std::vector<int> ids;
    for (const CNode* c = node.GetFirstChild(); c; c = c->GetNext()) {
        ids.push_back(c->iId);
    }
    // The backward links must tell the same story.
    std::vector<int> back;
    for (const CNode* c = node.GetLastChild(); c; c = c->GetPrev()) {
        back.insert(back.begin(), c->iId);
    }
    EXPECT_EQ(ids, back);
    return ids;
}

}  // namespace

TEST(tmTree, AddAppendsAndMovesFromTheOldParent)
{
    CNode a(1), b(2);
    auto* child = new CNode(10);
    // A null child is refused with false and changes nothing.
    EXPECT_FALSE(a.AddChild(nullptr));
    EXPECT_TRUE(a.AddChild(child));
    EXPECT_TRUE(a.AddChild(new CNode(11)));
    EXPECT_EQ(ChildIds(a), (std::vector<int>{10, 11}));
    EXPECT_EQ(child->GetParent(), &a);

    // A node that already has a parent is first unlinked there, so it ends alone in b's list with
    // no siblings.
    EXPECT_TRUE(b.AddChild(child));
    EXPECT_EQ(ChildIds(a), (std::vector<int>{11}));
    EXPECT_EQ(ChildIds(b), (std::vector<int>{10}));
    EXPECT_EQ(child->GetParent(), &b);
    EXPECT_EQ(child->GetPrev(), nullptr);
    EXPECT_EQ(child->GetNext(), nullptr);
}

TEST(tmTree, AddRefusesCycles)
{
    CNode root(1);
    CNode* child = new CNode(2);
    root.AddChild(child);
    // Adding an ancestor or the node itself would make a cycle, so both are refused and the root
    // stays without a parent.
    EXPECT_FALSE(child->AddChild(&root));
    EXPECT_FALSE(child->AddChild(child));
    EXPECT_EQ(root.GetParent(), nullptr);
}

TEST(tmTree, RemoveUnlinksWithoutDestroying)
{
    std::vector<int> destroyed;
    CNode root(1);
    CNode other(2);
    CNode* middle = new CNode(11, &destroyed);
    root.AddChild(new CNode(10));
    root.AddChild(middle);
    root.AddChild(new CNode(12));
    // Removing through a node that is not the parent fails.
    EXPECT_FALSE(other.RemoveChild(middle));
    EXPECT_FALSE(root.RemoveChild(nullptr));
    EXPECT_TRUE(root.RemoveChild(middle));
    EXPECT_EQ(ChildIds(root), (std::vector<int>{10, 12}));
    EXPECT_EQ(middle->GetParent(), nullptr);
    // Unlinked but alive: ownership passes back to the test, which must delete it.
    EXPECT_TRUE(destroyed.empty());
    EXPECT_FALSE(root.RemoveChild(middle));
    delete middle;
    EXPECT_EQ(destroyed, (std::vector<int>{11}));
}

TEST(tmTree, DestroyingDestroysEachNodeOnceInOrder)
{
    std::vector<int> destroyed;
    // The tree: 1 has children 2 and 3, and 2 has 4 and 5.
    auto* root = new CNode(1, &destroyed);
    auto* a    = new CNode(2, &destroyed);
    root->AddChild(a);
    root->AddChild(new CNode(3, &destroyed));
    a->AddChild(new CNode(4, &destroyed));
    a->AddChild(new CNode(5, &destroyed));
    // CNode's destructor body runs before the tmTree base destroys the children, so 1 is recorded
    // first, then 2's subtree depth first, then 3.
    delete root;
    // A node's own part goes first, then its children in list order.
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 4, 5, 3}));
}

TEST(tmTree, DestroyingAChildUnlinksItFromItsParent)
{
    CNode root(1);
    auto* a = new CNode(2);
    root.AddChild(new CNode(3));
    root.AddChild(a);
    root.AddChild(new CNode(4));
    // Destroying a node takes it out of its parent's list, so the parent keeps no dangling link.
    delete a;
    EXPECT_EQ(ChildIds(root), (std::vector<int>{3, 4}));
}

TEST(tmTree, MoveChildrenKeepsOrder)
{
    CNode from(1), to(2);
    to.AddChild(new CNode(9));
    for (int id : {10, 11, 12}) {
        from.AddChild(new CNode(id));
    }
    // The moved children go after to's own child, in their old order, and each gets to as its
    // parent.
    to.MoveChildrenFrom(from);
    EXPECT_EQ(ChildIds(to), (std::vector<int>{9, 10, 11, 12}));
    EXPECT_EQ(from.GetFirstChild(), nullptr);
    EXPECT_EQ(from.GetLastChild(), nullptr);
    EXPECT_EQ(to.GetLastChild()->GetParent(), &to);
    // From an ancestor it would make a cycle: nothing moves.
    CNode* child = to.GetFirstChild();
    // to is child's parent, so moving to's children, child included, under child is refused.
    child->MoveChildrenFrom(to);
    EXPECT_EQ(to.GetChildCount(), 4);
}
