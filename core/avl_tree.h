/*
 * Keeps pointers to records in a height-balanced binary search tree ordered by the records' own
 * compare. An insertion descends to an empty link, then rebalances each ancestor as the recursion
 * unwinds; a lookup walks down in a loop. Links are passed as references to pointers, so a
 * rotation or a deletion rewrites the parent's link, or root, directly.
 */
#pragma once

#include <algorithm>

// Records supply `int compare(T* other) const` giving -1, 0 or 1.
template <typename T>
class TreeNode
{
public:
  explicit TreeNode(T* record) : data(record) {}
  ~TreeNode()
  {
    left = nullptr;
    right = nullptr;
    data = nullptr;
    height = 0;
  }
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  int compare(T* key) const { return data ? data->compare(key) : -1; }
  int compare(const TreeNode* other) const { return compare(other->data); }

  TreeNode* left = nullptr;
  TreeNode* right = nullptr;
  T* data = nullptr;
  signed char height = 0;
};

template <typename T>
class AvlTree
{
public:
  using node = TreeNode<T>;

  explicit AvlTree(bool owns = false) : owns_data(owns) {}
  ~AvlTree()
  {
    if (owns_data)
      dispose();
    else
      release();
  }
  AvlTree(const AvlTree&) = delete;
  AvlTree& operator=(const AvlTree&) = delete;

  // A null record is ignored. When an equal record is present only the new node is deleted, so the
  // refused record still belongs to the caller.
  void add(T* record)
  {
    if (!record)
      return;
    node* fresh = new node(record);
    if (!addHelper(fresh, root))
      delete fresh;
  }

  T* findData(T* key) const
  {
    node* found = find(key);
    return found ? found->data : nullptr;
  }

  node* find(T* key) const { return findHelper(root, key); }

  void dispose() { dump(root, 1); }
  void release() { dump(root, 0); }

  // Children go before their parent because the node holds the only links to them. Clearing n
  // through the reference leaves root null and the tree ready for use again.
  void dump(node*& n, int delete_records)
  {
    if (!n)
      return;
    dump(n->left, delete_records);
    dump(n->right, delete_records);
    if (delete_records && n->data)
      delete n->data;
    delete n;
    n = nullptr;
    --count;
  }

  node* root = nullptr;
  int count = 0;
  bool owns_data;

private:
  // An empty subtree counts as -1 so that a leaf gets height 0.
  static int nodeHt(const node* n) { return n ? n->height : -1; }

  // Returns false when an equal record is already present; the tree is unchanged then.
  bool addHelper(node* fresh, node*& t)
  {
    if (!t)
    {
      t = fresh;
      ++count;
      return true;
    }
    int c = fresh->compare(t);
    if (c < 0)
    {
      if (!addHelper(fresh, t->left))
        return false;
      if (nodeHt(t->left) - nodeHt(t->right) == 2)
      {
        // Adding 3, 2, 1 leaves heights 1 and -1 at 3, and 1 sorts before 2, so one rotation lifts
        // 2. Adding 3, 1, 2 bends inward and needs two.
        if (fresh->compare(t->left) < 0)
          singleRotateLeft(t);
        else
          doubleRotateLeft(t);
      }
      else
        calcHeight(t);
      return true;
    }
    if (c > 0)
    {
      if (!addHelper(fresh, t->right))
        return false;
      if (nodeHt(t->right) - nodeHt(t->left) == 2)
      {
        if (fresh->compare(t->right) > 0)
          singleRotateRight(t);
        else
          doubleRotateRight(t);
      }
      else
        calcHeight(t);
      return true;
    }
    return false;
  }

  node* findHelper(node* subtree, T* key) const
  {
    while (subtree)
    {
      int c = subtree->compare(key);
      if (c == 0)
        return subtree;
      subtree = c > 0 ? subtree->left : subtree->right;
    }
    return nullptr;
  }

  static void calcHeight(node* n)
  {
    n->height = static_cast<signed char>(std::max(nodeHt(n->left), nodeHt(n->right)) + 1);
  }

  static void singleRotateLeft(node*& t)
  {
    node* k = t->left;
    t->left = k->right;
    k->right = t;
    // t now hangs below k, so its height must be recomputed first.
    calcHeight(t);
    k->height = static_cast<signed char>(std::max(nodeHt(k->left), nodeHt(t)) + 1);
    t = k;
  }

  static void singleRotateRight(node*& t)
  {
    node* k = t->right;
    t->right = k->left;
    k->left = t;
    calcHeight(t);
    k->height = static_cast<signed char>(std::max(nodeHt(k->right), nodeHt(t)) + 1);
    t = k;
  }

  static void doubleRotateLeft(node*& t)
  {
    singleRotateRight(t->left);
    singleRotateLeft(t);
  }

  static void doubleRotateRight(node*& t)
  {
    singleRotateLeft(t->right);
    singleRotateRight(t);
  }
};
