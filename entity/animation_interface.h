#pragma once

#include "core/pstring.h"
#include "core/stringx.h"
#include "entity/generic_interface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class chunk_file;

// The animation table component: for each animation id, weighted candidate animation
// files with their combat data, read from animation-info files. The copies of one
// template share one table; every file a table names is loaded into the world's
// animation cache as it is read.
class animation_interface : public entity_interface
{
public:
  // Bits of a candidate's flags.
  enum anim_info_flag : uint32_t
  {
    PRONE_HIT = 0x1,
    EXPLOSIVE = 0x10,
    R_HAND = 0x20,
    L_HAND = 0x40,
    R_FOOT = 0x80,
    L_FOOT = 0x100,
    TAUNT = 0x200,
    MULTI_HIT = 0x400,
    SMALL_HIT = 0x800,
    MEDIUM_HIT = 0x1000,
    BIG_HIT = 0x2000,
    REVERSE = 0x4000000,
    FORCE_TWEEN = 0x8000000,
    FORCE_NO_TWEEN = 0x10000000,
    KNOCK_DOWN_FRONT = 0x20000000,
    KNOCK_DOWN_BACK = 0x40000000,
    DEATH_ANIM = 0x80000000
  };
  static constexpr int max_name_length = 31;

  // One candidate of an id. The file name has no directory and no extension.
  struct anim_info
  {
    anim_info(float weight, std::string_view name, int damage, float recover_time, float recover_var, int flags);

    float weight;
    char name[max_name_length + 1];
    int32_t damage;
    float recover_time;
    float recover_var;
    uint32_t flags;
  };

  // Any strict order of packed names serves: the table is only looked up by id.
  struct s_t_s_t_r
  {
    bool operator()(const pstring& a, const pstring& b) const { return a.compare(b) < 0; }
  };
  using anim_map = std::map<pstring, std::vector<anim_info>, s_t_s_t_r>;

  explicit animation_interface(entity* owner) : entity_interface(owner) {}

  // Shares the other's table, letting go of its own.
  void copy(const animation_interface* from) { table = from->table; }

  // Reads the file into the table: appended, or replacing what the table held (for
  // every sharer). A missing file is reported and changes nothing.
  void read_anim_info_file(const stringx& name, bool append);
  // The top level of an open file; dir is put before the animation file names read and
  // is changed by "animation_root".
  void read_animations(chunk_file& file, stringx& dir);
  void read_animations_chunk(chunk_file& file, stringx& dir);
  // One "anim_set" of the id, added to the table.
  void read_anim_sub_chunk(chunk_file& file, const pstring& id, stringx& dir);

  // A candidate of the id picked by weight with the game's generator: its file name with
  // ".anmb", or empty. Its data goes through the pointers that are not null.
  stringx extract_random_anim_info_id_map_anim(const pstring& id, int* damage, float* recover_time,
                                               float* recover_var, int* flags);

  // Null until the first animation set is read.
  const anim_map* get_table() const { return table.get(); }
  // How many components share the table; 0 without one.
  long get_table_sharers() const { return table.use_count(); }

private:
  // Puts the set's file in the animation cache, by the path that dir, the entity's directory
  // and the track-tree extension make of its name.
  void cache_anim_file(const stringx& dir, const std::string& file_name);

  // The base name of the file being read, for its reports.
  stringx reported_name;
  std::shared_ptr<anim_map> table;
};
