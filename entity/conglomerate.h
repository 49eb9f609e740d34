#pragma once

#include "core/stringx.h"
#include "entity/entity.h"

#include <cstddef>
#include <memory>
#include <vector>

class chunk_file;
class region;
class skeleton_interface;
class terrain;
struct vrxRenderParams;

// An entity built from a tree of member entities (skeleton bones, meshes, triggers,
// switches...). It owns its members, names them, copies them from its template and
// passes every recursive operation on to them. Bone members take their absolute
// transform from the skeleton's matrices and are not registered with the world.
class conglomerate : public entity
{
public:
  // A member whose link parent is the conglomerate itself.
  static constexpr std::size_t no_parent = static_cast<std::size_t>(-1);
  // Nodes nested deeper than this are reported and skipped with their children.
  static constexpr int max_node_depth = 32;

  conglomerate(const entity_id& id, unsigned int flags);
  conglomerate(const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // Reads the entity body, then the member nodes up to "chunkend".
  conglomerate(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  ~conglomerate() override;

  // One node and its children; depth counts the nodes above it.
  void read_node(chunk_file& f, entity* parent, bool skeleton, int depth);
  void add_member(entity* member, const stringx& name);

  // By exact node name (upper case); null when none.
  entity* get_member(const stringx& name) const;
  // Empty for an entity that is no member.
  stringx get_member_nodename(const entity* member) const;
  bool has_member(const entity* e) const;
  entity* get_member_by_flavor(entity_flavor_t flavor) const;
  const std::vector<entity*>& get_members() const { return members; }
  const std::vector<stringx>& get_member_names() const { return member_names; }
  // For each member, the index of its parent member, or no_parent.
  const std::vector<std::size_t>& get_parent_indices() const { return parents; }
  skeleton_interface* get_skeleton() const { return skeleton.get(); }

  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  void copy_instance_data(const conglomerate& from);
  bool handle_enx_chunk(chunk_file& f, stringx& label) override;
  bool parse_instance(const stringx& section, chunk_file& f) override;

  // The radius covers every member.
  void compute_radius();
  // Each member's frame_done (a member conglomerate's own members too), not its own.
  void frame_done_including_members();

  bool is_a_conglomerate() const override { return true; }
  float terrain_radius() const override;

  void set_visible(bool on) override;
  bool is_still_visible() const override;

  void compute_sector(terrain& t, bool precise) override;
  void force_region(region_node* node) override;
  void force_current_region() override;
  void unforce_regions() override;
  void region_update_poss_active() override;
  void region_update_poss_render() override;
  void region_update_poss_collide() override;

  void set_flag_recursive(unsigned int mask, bool on) override;
  void set_ext_flag_recursive(unsigned int mask, bool on) override;
  void set_colgeom_flag_recursive(unsigned int bits, bool on) override;
  void set_recursive_age(float age) override;
  void set_render_color(color32 c) override;
  void ifl_lock(int frame) override;
  void ifl_play() override;
  void ifl_pause() override;
  // Every member's blur with the last three values; the first is not passed on and the
  // conglomerate keeps no blur of its own.
  using entity::activate_motion_blur;
  void activate_motion_blur(int, int value, int count, float interval);
  void deactivate_motion_blur() override;
  void compute_bounding_box() override;

  void acquire(unsigned int flags) override;
  void release() override;

  // A conglomerate with a collision capsule; lit as light category 1, never shadowed.
  bool is_character() const;
  // Draws the mesh skinned by the skeleton and tinted (a character by its region's ambient
  // too); a character with a skeleton then casts its shadow. Nothing without members.
  void render(float detail, unsigned int passes, float alpha) override;
  // The parameters render submits the mesh with; the bones are the skeleton's matrices,
  // valid until they next change.
  vrxRenderParams make_skinned_params(float alpha);

private:
  // A hero's silhouette drawn into the shadow texture from the light's side and projected
  // down onto the scenery within shadow_scale_z.
  void render_shadow();
  void bind_skeleton(int bone_count);
  void set_default_capsule(const capsule* from);
  void link_members();
  // Reads the rest of a node that makes no member, its children included.
  void skip_node_rest(chunk_file& f);
  void read_members_section(chunk_file& f);
  void read_member_chunk(chunk_file& f, entity* member, bool& handled);
  void read_member_flags(chunk_file& f, entity* member);
  // The scanner's offset; skipped to its "chunkend" after a report when the member is none.
  void read_scanner_info(chunk_file& f, entity* member);
  void read_own_flags(chunk_file& f);
  // Null, after a report when the kind is not made, for a node that makes no member; the
  // kind's body is read either way.
  entity* make_member(chunk_file& f, const stringx& kind, const entity_id& member_id, const po& where);
  void dispose_members();

  std::vector<entity*> members;
  std::vector<stringx> member_names;
  std::vector<std::size_t> parents;
  std::unique_ptr<skeleton_interface> skeleton;
};

// A non-bone entity updates its region; a bone takes its parent's. Then its link
// children, recursively.
void compute_sector_children(entity* e, terrain& t, bool precise);

// The mesh's bone count; 0 without a mesh.
int mesh_bone_count(const entity& e);

// How far down the hero shadow reaches, and how far its projector is moved along the
// hero's up axis.
extern float shadow_scale_z;
extern float g_offset_scale;

// The direction a shadow is cast along from p, reversed: up, leaning at most 45 degrees
// toward the weighted lights of the region that light characters (the first 8 that count).
vector3d shadow_direction(const vector3d& p, const region* r);
