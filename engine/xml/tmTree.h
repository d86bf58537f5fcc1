#pragma once

// Base of tree nodes (XML elements, entities, group-file folders): T derives
// from tmTree<T>. A node owns its children; destroying it unlinks it from its
// parent and then destroys the children in list order.
//
// Links are held as base pointers: the destructor runs after T's part is
// gone, where a cast to T* would name an object that no longer exists.
template <class T>
class tmTree
{
public:
    tmTree() = default;
    tmTree(const tmTree&) = delete;
    tmTree& operator=(const tmTree&) = delete;
    virtual ~tmTree();

    T* GetFirstChild() const { return AsT(m_firstChild); }
    T* GetLastChild() const  { return AsT(m_lastChild); }
    T* GetNext() const       { return AsT(m_next); }
    T* GetPrev() const       { return AsT(m_prev); }
    T* GetParent() const     { return AsT(m_parent); }

    // Appends the child as the last child, first unlinking it from a parent
    // whose list holds it. False for a null child or for this node itself
    // or one of its ancestors, which would make a cycle.
    bool AddChild(T* child);
    // Unlinks a direct child without destroying it; the caller owns it then.
    // False for null or for a node that is not in this node's child list.
    bool RemoveChild(T* child);
    // Moves every child of `other`, in order, to the end of this node's list.
    // Does nothing when `other` is this node or one of its ancestors.
    void MoveChildrenFrom(tmTree& other);
    // Destroys every child.
    void DeleteChildren();

    int GetChildCount() const;

protected:
    // Appends a child made just now, which has no parent and so can neither
    // leave one nor close a cycle; for builders of whole trees.
    void AppendNewChild(T* child) { Append(child); }

private:
    tmTree* m_firstChild = nullptr;
    tmTree* m_next       = nullptr;
    tmTree* m_prev       = nullptr;
    tmTree* m_parent     = nullptr;
    tmTree* m_lastChild  = nullptr;

    static T* AsT(tmTree* node) { return static_cast<T*>(node); }
    bool      Holds(const tmTree* child) const;
    void      Unlink(tmTree* child);
    void      Append(tmTree* child);
};

template <class T>
tmTree<T>::~tmTree()
{
    if (m_parent && m_parent->Holds(this)) {
        m_parent->Unlink(this);
    }
    DeleteChildren();
}

template <class T>
void tmTree<T>::DeleteChildren()
{
    while (m_firstChild) {
        // The child unlinks itself on the way out.
        delete m_firstChild;
    }
}

template <class T>
bool tmTree<T>::Holds(const tmTree* child) const
{
    for (const tmTree* node = m_firstChild; node; node = node->m_next) {
        if (node == child) {
            return true;
        }
    }
    return false;
}

template <class T>
void tmTree<T>::Unlink(tmTree* child)
{
    (child->m_prev ? child->m_prev->m_next : m_firstChild) = child->m_next;
    (child->m_next ? child->m_next->m_prev : m_lastChild)  = child->m_prev;
    child->m_parent = nullptr;
    child->m_next   = nullptr;
    child->m_prev   = nullptr;
}

template <class T>
void tmTree<T>::Append(tmTree* child)
{
    child->m_parent = this;
    child->m_next   = nullptr;
    child->m_prev   = m_lastChild;
    (m_lastChild ? m_lastChild->m_next : m_firstChild) = child;
    m_lastChild = child;
}

template <class T>
bool tmTree<T>::AddChild(T* child)
{
    tmTree* node = child;
    if (!node) {
        return false;
    }
    for (const tmTree* up = this; up; up = up->m_parent) {
        if (up == node) {
            return false;
        }
    }
    if (node->m_parent && node->m_parent->Holds(node)) {
        node->m_parent->Unlink(node);
    }
    Append(node);
    return true;
}

template <class T>
bool tmTree<T>::RemoveChild(T* child)
{
    tmTree* node = child;
    if (!node || !Holds(node)) {
        return false;
    }
    Unlink(node);
    return true;
}

template <class T>
void tmTree<T>::MoveChildrenFrom(tmTree& other)
{
    // Moving an ancestor's children below this node would make a cycle.
    for (const tmTree* up = this; up; up = up->m_parent) {
        if (up == &other) {
            return;
        }
    }
    while (tmTree* child = other.m_firstChild) {
        other.Unlink(child);
        Append(child);
    }
}

template <class T>
int tmTree<T>::GetChildCount() const
{
    int count = 0;
    for (const tmTree* node = m_firstChild; node; node = node->m_next) {
        ++count;
    }
    return count;
}
