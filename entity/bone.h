#pragma once

#include "core/signal.h"
#include "core/transform.h"
#include "entity/generic_interface.h"

#include <cstdint>
#include <vector>

class link_interface;

// A node of the transform tree: a transform relative to the parent (or the world) and a
// lazily recomputed absolute one. Invariant: the descendants of a dirty bone are dirty.
class bone : public signaller
{
public:
  enum bone_flags_t : uint32_t
  {
    BONE_DIRTY = 0x1
  };

  // While set, every bone marked dirty is added to it (one that moves marks its descendants),
  // so that a cache of positions can re-read the bones that moved since it read them.
  static std::vector<const bone*>* change_log;
  // While set, every entity whose collision reach (its radius, or its shape's), shape or
  // brain comes or goes is added to it, so that such a cache can read those again too.
  static std::vector<const bone*>* reach_log;
  void note_reach_changed() const
  {
    if (reach_log)
      reach_log->push_back(this);
  }

  bone();
  ~bone() override;

  // Hook run after every change of the relative transform.
  virtual void po_changed() {}

  link_interface* link_ifc() const { return link; }
  bool has_link_ifc() const { return link != nullptr; }
  inline bool has_parent() const;

  bool get_bone_flag(bone_flags_t f) const { return (bone_flags & f) != 0; }
  void set_bone_flag(bone_flags_t f, bool on) const;
  void clear_bone_flag(bone_flags_t f) const { bone_flags &= ~static_cast<uint32_t>(f); }

  const po& get_rel_po() const { return rel_po; }
  // A placement equal to the present one, bit for bit, changes nothing and marks nothing
  // dirty, unless the absolute transform lives in storage the caller owns.
  void set_rel_po(const po& p);

  void dirty_family(bool force);
  void update_abs_po_reverse() const;
  // Recomputes the whole subtree top-down; the argument is not used.
  void update_abs_po(bool);
  void update_abs_po() {}

  const po& get_abs_po() const
  {
    if (get_bone_flag(BONE_DIRTY))
      update_abs_po_reverse();
    return *abs_po;
  }
  const vector3d& get_abs_position() const { return *reinterpret_cast<const vector3d*>(get_abs_po().m[3]); }
  // The inverse of the absolute transform, worked out again only once it may have changed
  // (every time while that transform lives in storage the caller owns).
  const po& get_abs_po_inverse() const;
  // Takes a value no bone has held before whenever the absolute transform may change: the
  // bone is marked dirty, or its absolute transform is worked out again.
  std::uint64_t get_placement_stamp() const { return placement_stamp; }

  // Whether the absolute transform has storage of its own.
  bool has_separate_abs_po() const { return abs_po != &rel_po; }
  // Points the absolute transform at storage the caller owns (a skeleton's matrix), or
  // back at the relative transform for null; the bone is marked dirty either way. The
  // link must not own storage of its own then (owns_abs_po 0).
  void set_abs_po_storage(po* storage);

private:
  friend class link_interface;

  // Whether the absolute transform is only ever the bone's own or worked out from its parent.
  bool abs_po_derived() const;
  void new_placement_stamp() const;

  // Read together by every placement query, and packed so that an entity's own hot
  // members follow them in the same cache lines.
  po* abs_po;
  link_interface* link;
  mutable std::uint64_t placement_stamp = 0;
  // abs_inverse is the inverse at placement stamp inverse_stamp (0: none yet).
  mutable std::uint64_t inverse_stamp = 0;
  mutable uint32_t bone_flags;
  po rel_po;
  mutable po abs_inverse;
};

// The parent, first child and next sibling of a bone. Children form a list in order
// of attachment.
class link_interface : public bone_interface
{
public:
  explicit link_interface(bone* owner) : bone_interface(owner) {}
  ~link_interface() override;

  // Null detaches. A link that would make the bone its own ancestor is refused.
  void set_parent(bone* p);
  void clear_parent();
  bone* get_parent() const { return parent; }
  bone* get_first_child() const { return first_child; }
  bone* get_next_sibling() const { return next_sibling; }
  // Whether b is the parent or any further ancestor.
  bool is_a_parent(bone* b) const;

  // 1: the link gives its bone separate absolute storage on first attachment and frees it.
  uint8_t owns_abs_po = 1;

private:
  void detach();

  bone* parent = nullptr;
  bone* first_child = nullptr;
  bone* next_sibling = nullptr;
};

bool bone::has_parent() const { return link && link->get_parent(); }
