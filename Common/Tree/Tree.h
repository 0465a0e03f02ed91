// The reference-counted folder tree: handles (_Datakeeper::Ref) share one object; a node
// (NodeData) holds its record, its children and a link to its parent; Tree is the handle through
// which users work with a node and the subtree below it.
//
// Ownership: a node is owned by its parent's child list and by every handle a user holds. The
// parent link does not own (std::weak_ptr), so there are no cycles to break: the last handle on
// a root frees the whole tree, and a handle on a child keeps that child and its subtree alive
// after the root is gone (its parent link then reads empty). A child is removed by erasing its
// entry from the parent's child list (Tree::GetChildren).
//
// Threads: the counts are std::shared_ptr's (atomic), but nodes and records are not guarded: a
// tree belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Common/Tree/FolderRecord.h"

namespace _Datakeeper {

// A handle sharing one T. Copies share; the object goes with the last handle.
template <class T>
class Ref {
 public:
  // A new default object.
  Ref() : m_p(std::make_shared<T>()) {}
  // Takes ownership of |p|; null gives an empty handle.
  explicit Ref(T* p) : m_p(p) {}
  // A new copy of |object|.
  explicit Ref(const T& object) : m_p(std::make_shared<T>(object)) {}
  explicit Ref(std::shared_ptr<T> p) : m_p(std::move(p)) {}
  Ref(const Ref&) = default;
  Ref& operator=(const Ref&) = default;
  Ref(Ref&&) noexcept = default;
  Ref& operator=(Ref&&) noexcept = default;
  virtual ~Ref() = default;

  // Drops this handle's share; the handle is then empty.
  void Reset() { m_p.reset(); }
  bool IsEmpty() const { return !m_p; }
  T* Get() const { return m_p.get(); }
  T* operator->() const { return m_p.get(); }
  T& operator*() const { return *m_p; }
  // Handles sharing the object (0 for an empty handle).
  long UseCount() const { return m_p.use_count(); }

 protected:
  std::shared_ptr<T> m_p;
};

}  // namespace _Datakeeper

// One node of a tree of T records.
template <class T>
class NodeData {
 public:
  using ChildList = std::vector<std::shared_ptr<NodeData>>;

  NodeData() = default;
  explicit NodeData(const T& record) : data(record) {}
  // Shares the other node's record and parent and each of its children.
  NodeData(const NodeData&) = default;
  NodeData& operator=(const NodeData&) = default;
  virtual ~NodeData() = default;

  _Datakeeper::Ref<T> data;
  ChildList children;              // in the order they were added
  std::weak_ptr<NodeData> parent;  // empty for a root or once the parent is gone
};

// A handle on one node, standing for the subtree below it.
template <class T, class N = NodeData<T>>
class Tree : private _Datakeeper::Ref<N> {
  using Base = _Datakeeper::Ref<N>;

 public:
  using ChildList = typename N::ChildList;

  // A new root node with an empty record.
  Tree() = default;
  // A new root node holding a copy of |record|.
  explicit Tree(const T& record) : Base(std::make_shared<N>(record)) {}
  // Shares the other handle's node.
  Tree(const Tree&) = default;
  Tree& operator=(const Tree&) = default;
  Tree(Tree&&) noexcept = default;
  Tree& operator=(Tree&&) noexcept = default;
  ~Tree() override = default;

  bool IsEmpty() const { return Base::IsEmpty(); }
  long UseCount() const { return Base::UseCount(); }
  // True when both handles share one node.
  bool IsSameNode(const Tree& other) const { return this->m_p == other.m_p; }

  int GetChildCount() const { return static_cast<int>(this->m_p->children.size()); }
  // A new handle on the child at |index|; the caller keeps the index below the count.
  Tree GetChild(int index) const { return Tree(this->m_p->children[static_cast<size_t>(index)]); }
  // A handle sharing the node's record: a change through it changes the node.
  _Datakeeper::Ref<T> GetData() const { return this->m_p->data; }
  // A handle on the parent node; empty for a root or when the parent is gone.
  Tree GetParent() const { return Tree(this->m_p->parent.lock()); }
  // The node's child list: erasing an entry removes that child (and, unless a handle elsewhere
  // holds it, its subtree).
  ChildList& GetChildren() const { return this->m_p->children; }

  // Appends a new node holding a copy of |record|; returns a handle on it.
  Tree AddChild(const T& record) const {
    auto child = std::make_shared<N>(record);
    child->parent = this->m_p;
    this->m_p->children.push_back(child);
    return Tree(std::move(child));
  }

  // Drops this handle's share; the handle is then empty.
  void Release() { Base::Reset(); }

 private:
  explicit Tree(std::shared_ptr<N> node) : Base(std::move(node)) {}
};

using CFolderTree = Tree<tag_FOLDER>;
