#include "entity/animation_interface.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/random.h"
#include "entity/anim/entity_track_tree.h"
#include "entity/anim/ett_manager.h"
#include "entity/entity.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr float rand_scale = 3.0518509e-5f;

struct flag_word
{
  const char* word;
  uint32_t bit;
};

const flag_word flag_words[] = {
    {"prone_hit", animation_interface::PRONE_HIT},
    {"explosive", animation_interface::EXPLOSIVE},
    {"r_hand", animation_interface::R_HAND},
    {"l_hand", animation_interface::L_HAND},
    {"r_foot", animation_interface::R_FOOT},
    {"l_foot", animation_interface::L_FOOT},
    {"taunt", animation_interface::TAUNT},
    {"multi_hit", animation_interface::MULTI_HIT},
    {"small_hit", animation_interface::SMALL_HIT},
    {"medium_hit", animation_interface::MEDIUM_HIT},
    {"big_hit", animation_interface::BIG_HIT},
    {"large_hit", animation_interface::BIG_HIT},
    {"reverse", animation_interface::REVERSE},
    {"force_tween", animation_interface::FORCE_TWEEN},
    {"force_no_tween", animation_interface::FORCE_NO_TWEEN},
    {"knock_down_front", animation_interface::KNOCK_DOWN_FRONT},
    {"knock_down_back", animation_interface::KNOCK_DOWN_BACK},
    {"knock_down", animation_interface::KNOCK_DOWN_BACK},
    {"death_anim", animation_interface::DEATH_ANIM},
    {"death_blow", animation_interface::DEATH_ANIM},
};

stringx next_token(chunk_file& file)
{
  stringx token;
  serial_in(file, &token);
  return token;
}

// An empty token ends every level, as "chunkend" does.
bool ends_section(const stringx& token) { return token.length() == 0 || token == "chunkend"; }

const flag_word* find_flag_word(const stringx& keyword)
{
  for (const flag_word& f : flag_words)
    if (keyword == f.word)
      return &f;
  return nullptr;
}
} // namespace

static_assert(sizeof(animation_interface::anim_info) == 52);

animation_interface::anim_info::anim_info(float weight_in, const stringx& name_in, int damage_in,
                                          float recover_time_in, float recover_var_in, int flags_in)
    : weight(weight_in), name{}, damage(damage_in), recover_time(recover_time_in), recover_var(recover_var_in),
      flags(static_cast<uint32_t>(flags_in))
{
  const size_t length = std::min<size_t>(static_cast<size_t>(std::max(name_in.length(), 0)), max_name_length);
  std::memcpy(name, name_in.c_str(), length);
}

void animation_interface::read_anim_info_file(const stringx& name, bool append)
{
  const filespec fspec(name);
  if (!file_manager::instance || !file_manager::instance->file_exists(fspec, false))
  {
    error("File '%s' not found!", name.c_str());
    return;
  }
  if (!append && table)
    table->clear();
  chunk_file file;
  file.open(name, chunk_file::text_only | 1);
  if (!file.get_mode())
    return;
  reported_name = fspec.name;
  stringx dir = fspec.path;
  read_animations(file, dir);
  file.close();
}

void animation_interface::read_animations(chunk_file& file, stringx& dir)
{
  stringx label = next_token(file);
  if (ends_section(label))
    error("Animation table %s holds no animations!", reported_name.c_str());
  for (; !ends_section(label); label = next_token(file))
  {
    if (label == "animation_root")
      dir = next_token(file);
    else if (label == "animations:")
      read_animations_chunk(file, dir);
    else
      error("Bad chunk ID '%s' in %s!", label.c_str(), reported_name.c_str());
  }
}

void animation_interface::read_animations_chunk(chunk_file& file, stringx& dir)
{
  for (stringx label = next_token(file); !ends_section(label); label = next_token(file))
  {
    if (label != "anim")
    {
      error("Bad chunk ID '%s' in 'animations:' section of %s!", label.c_str(), reported_name.c_str());
      continue;
    }
    const pstring id(next_token(file));
    for (stringx set = next_token(file); !ends_section(set); set = next_token(file))
    {
      if (set == "anim_set")
        read_anim_sub_chunk(file, id, dir);
      else
        error("Bad chunk ID '%s' in 'anim' section of %s!", set.c_str(), reported_name.c_str());
    }
  }
}

void animation_interface::read_anim_sub_chunk(chunk_file& file, const pstring& id, stringx& dir)
{
  float weight = 0.0f;
  serial_in(file, &weight);
  int damage = 0;
  float recover_time = -1.0f;
  float recover_var = -1.0f;
  uint32_t flags = 0;
  stringx file_name;
  for (;;)
  {
    stringx keyword = next_token(file);
    keyword.to_lower();
    if (ends_section(keyword))
      break;
    if (keyword == "damage")
      serial_in(file, &damage);
    else if (keyword == "recover_time")
      serial_in(file, &recover_time);
    else if (keyword == "recover_var")
      serial_in(file, &recover_var);
    else if (keyword == "anim_file")
      file_name = next_token(file);
    else if (const flag_word* f = find_flag_word(keyword))
      flags |= f->bit;
    else
      error("Bad chunk ID '%s' in 'anim_set:' section (%s) of %s!", keyword.c_str(), id.unpack_string(),
            reported_name.c_str());
  }
  if (file_name.length() > 0)
  {
    if (file_name.length() > max_name_length)
      warning("%s: anim_file '%s' of '%s' is longer than %d characters; its name is cut", reported_name.c_str(),
              file_name.c_str(), id.unpack_string(), max_name_length);
    stringx path = dir + file_name + entity_track_tree::extension();
    if (my_entity && my_entity->has_dirname())
      path = my_entity->get_dirname() + path;
    if (ett_manager::instance)
      ett_manager::instance->load(path);
  }
  if (!table)
    table = std::make_shared<anim_map>();
  (*table)[id].emplace_back(weight, file_name, damage, recover_time, recover_var, static_cast<int>(flags));
}

stringx animation_interface::extract_random_anim_info_id_map_anim(const pstring& id, int* damage,
                                                                  float* recover_time, float* recover_var, int* flags)
{
  if (!table)
    return stringx();
  const std::vector<anim_info>& candidates = (*table)[id];
  float total = 0.0f;
  for (const anim_info& c : candidates)
    total += c.weight;
  const float pick = total * static_cast<float>(tarnok::rand()) * rand_scale;
  float sum = 0.0f;
  for (const anim_info& c : candidates)
  {
    sum += c.weight;
    if (sum < pick)
      continue;
    if (damage)
      *damage = c.damage;
    if (recover_time)
      *recover_time = c.recover_time;
    if (recover_var)
      *recover_var = c.recover_var;
    if (flags)
      *flags = static_cast<int>(c.flags);
    if (c.name[0])
      return stringx(c.name) + ".anmb";
  }
  return stringx();
}
