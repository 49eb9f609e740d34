/*
 * Reads text tables of animations and later picks one of an id's candidates at random by weight.
 * read_anim_info_file opens the file and passes it down through read_animations,
 * read_animations_chunk and read_anim_sub_chunk, one per nesting level, each reading words until
 * an empty one or chunkend; the lowest adds a candidate and has its file cached. dir travels by
 * reference, so an animation_root met at the top holds for the blocks after it. The table belongs
 * to all components that share it, so clearing or adding through one shows in the others.
 */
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
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace
{
constexpr float rand_scale = 3.0518509e-5f;

struct flag_word
{
  const char* word;
  uint32_t bit;
};

// Matched against lower-cased words, so entries here have to be lower case. Several words may set
// one bit: big_hit and large_hit, knock_down and knock_down_back, death_anim and death_blow.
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

// The file's words, each seen where it lies in the reader's buffer when it lies there whole and
// made as serial_in makes it otherwise; a word lasts until the next read of the file.
class word_reader
{
public:
  explicit word_reader(chunk_file& file_in) : file(file_in) {}

  std::string_view next()
  {
    std::string_view word;
    if (next_word_in_place(file, &word))
      return word;
    made = next_word(file);
    return {made.c_str(), static_cast<std::size_t>(made.length())};
  }

private:
  chunk_file& file;
  stringx made;
};

stringx text_of(std::string_view word) { return stringx(word.data(), static_cast<int>(word.size())); }

// An empty token ends every level, as "chunkend" does.
bool ends_section(std::string_view token) { return token.empty() || token == "chunkend"; }

const flag_word* find_flag_word(std::string_view keyword)
{
  for (const flag_word& f : flag_words)
    if (keyword == f.word)
      return &f;
  return nullptr;
}

// A byte map made once from the C library's mapping, 0xFF kept, as stringx's case maps are.
struct byte_map
{
  explicit byte_map(int (*map)(int))
  {
    for (int c = 0; c < 256; ++c)
      to[c] = static_cast<char>(c == 0xFF ? c : map(c));
  }
  char to[256];
};

// Longer than every keyword of a set and "chunkend".
constexpr std::size_t set_keyword_room = 32;

// The word lower-cased as stringx::to_lower does, in `room`; a word too long for it is no
// keyword and comes back as it is.
std::string_view lowered(std::string_view word, char (&room)[set_keyword_room])
{
  static const byte_map lower([](int c) { return std::tolower(c); });
  // The lowered view lies in the caller's room, which has to outlive it; a word of exactly 32
  // characters still fits.
  if (word.size() > sizeof room)
    return word;
  for (std::size_t i = 0; i < word.size(); ++i)
    room[i] = lower.to[static_cast<unsigned char>(word[i])];
  return {room, word.size()};
}

// The word packed as pstring packs its text.
pstring packed(std::string_view word)
{
  // Room for max_chars + 1 characters and the null, which spares words up to that length a heap
  // string. Longer ones go through std::string, so pstring is given the full text either way.
  char text[pstring::max_chars + 2];
  if (word.size() >= sizeof text)
    return pstring(std::string(word).c_str());
  std::memcpy(text, word.data(), word.size());
  text[word.size()] = 0;
  return pstring(text);
}
} // namespace

// 4 bytes of weight, 32 of name and four fields of 4.
static_assert(sizeof(animation_interface::anim_info) == 52);

animation_interface::anim_info::anim_info(float weight_in, std::string_view name_in, int damage_in,
                                          float recover_time_in, float recover_var_in, int flags_in)
    : weight(weight_in), name{}, damage(damage_in), recover_time(recover_time_in), recover_var(recover_var_in),
      flags(static_cast<uint32_t>(flags_in))
{
  // name starts zeroed and at most 31 bytes are copied, so its last byte stays the terminator: a
  // name of 40 characters is cut to its first 31.
  std::memcpy(name, name_in.data(), std::min<size_t>(name_in.size(), max_name_length));
}

void animation_interface::read_anim_info_file(const stringx& name, bool append)
{
  const filespec fspec(name);
  if (!file_manager::instance || !file_manager::instance->file_exists(fspec, false))
  {
    error("File '%s' not found!", name.c_str());
    return;
  }
  // Cleared in place, not replaced, so that every sharer loses the old entries and goes on
  // sharing. Coming after the existence test, it spares the table when the file is missing.
  if (!append && table)
    table->clear();
  chunk_file file;
  file.open(name, chunk_file::text_only | 1);
  if (!file.get_mode())
    return;
  reported_name = fspec.name_and_ext();
  stringx dir = fspec.path;
  read_animations(file, dir);
  file.close();
}

void animation_interface::read_animations(chunk_file& file, stringx& dir)
{
  word_reader words(file);
  std::string_view label = words.next();
  if (ends_section(label))
    error("Animation table %s holds no animations!", reported_name.c_str());
  for (; !ends_section(label); label = words.next())
  {
    if (label == "animation_root")
      dir = next_token(file);
    else if (label == "animations:")
    {
      // The table may end with its file; its animations: block may not.
      read_animations_chunk(file, dir);
      if (file.ended_inside("animations:"))
        break;
    }
    else
      error("Bad chunk ID '%s' in %s!", text_of(label).c_str(), reported_name.c_str());
  }
}

void animation_interface::read_animations_chunk(chunk_file& file, stringx& dir)
{
  word_reader words(file);
  for (std::string_view label = words.next(); !ends_section(label); label = words.next())
  {
    if (label != "anim")
    {
      error("Bad chunk ID '%s' in 'animations:' section of %s!", text_of(label).c_str(), reported_name.c_str());
      // Only the one word is skipped, so each word of an unknown entry is reported in turn until
      // anim or the end comes.
      continue;
    }
    // Packed at once because the view dies with the next read, while the id is needed for every
    // anim_set that follows.
    const pstring id = packed(words.next());
    for (std::string_view set = words.next(); !ends_section(set); set = words.next())
    {
      if (set == "anim_set")
        read_anim_sub_chunk(file, id, dir);
      else
        error("Bad chunk ID '%s' in 'anim' section of %s!", text_of(set).c_str(), reported_name.c_str());
    }
  }
}

void animation_interface::read_anim_sub_chunk(chunk_file& file, const pstring& id, stringx& dir)
{
  // The weight comes first, before any keyword; the other values may come in any order or be left
  // out. recover_time and recover_var stay at -1 when the file gives none.
  float weight = 0.0f;
  serial_in(file, &weight);
  int damage = 0;
  float recover_time = -1.0f;
  float recover_var = -1.0f;
  uint32_t flags = 0;
  std::string file_name;
  word_reader words(file);
  for (;;)
  {
    char room[set_keyword_room];
    const std::string_view keyword = lowered(words.next(), room);
    if (ends_section(keyword))
      break;
    if (keyword == "damage")
    {
      serial_in(file, &damage);
      if (damage < 0)
      {
        error("%s: 'anim_set:' section (%s): damage below 0; it is taken as 0", reported_name.c_str(),
              id.unpack_string());
        damage = 0;
      }
    }
    else if (keyword == "recover_time")
      serial_in(file, &recover_time);
    else if (keyword == "recover_var")
      serial_in(file, &recover_var);
    else if (keyword == "anim_file")
      file_name = words.next();
    else if (const flag_word* f = find_flag_word(keyword))
      flags |= f->bit;
    else
    {
      stringx shown = text_of(keyword);
      shown.to_lower();
      error("Bad chunk ID '%s' in 'anim_set:' section (%s) of %s!", shown.c_str(), id.unpack_string(),
            reported_name.c_str());
    }
  }
  // A weight is a share of the random choice: one below 0, or no number, is damage.
  if (!(weight >= 0.0f))
  {
    error("%s: anim_set of '%s' has a weight of %g below 0; it is taken as 0", reported_name.c_str(),
          id.unpack_string(), static_cast<double>(weight));
    weight = 0.0f;
  }
  // A set without an anim_file caches nothing but is still added, with its weight and combat data
  // under an empty name.
  if (!file_name.empty())
  {
    if (file_name.size() > max_name_length)
      warning("%s: anim_file '%s' of '%s' is longer than %d characters; its name is cut", reported_name.c_str(),
              file_name.c_str(), id.unpack_string(), max_name_length);
    cache_anim_file(dir, file_name);
  }
  // Made at the first set. A component that copied this one while table was null doesn't share
  // what is made here.
  if (!table)
    table = std::make_shared<anim_map>();
  (*table)[id].emplace_back(weight, file_name, damage, recover_time, recover_var, static_cast<int>(flags));
}

void animation_interface::cache_anim_file(const stringx& dir, const std::string& file_name)
{
  const bool in_entity_dir = my_entity && my_entity->has_dirname();
  const stringx entity_dir = in_entity_dir ? my_entity->get_dirname() : stringx();
  const std::string_view extension = entity_track_tree::extension();
  // Measured first because path below holds max_length characters at most and the copy into it
  // checks nothing.
  const std::size_t length =
      static_cast<std::size_t>(entity_dir.length() + dir.length()) + file_name.size() + extension.size();
  if (length > static_cast<std::size_t>(stringx::max_length))
  {
    // Joined as strings, which report the path that is too long.
    stringx path = dir + text_of(file_name) + entity_track_tree::extension();
    if (in_entity_dir)
      path = entity_dir + path;
    if (ett_manager::instance)
      ett_manager::instance->load(path);
    return;
  }
  // A path is made only for a file the cache does not hold yet.
  if (!ett_manager::instance || ett_manager::instance->holds_file(file_name))
    return;
  char path[stringx::max_length + 1];
  char* end = path;
  // The order is the entity's directory, dir, name, extension: hero/, anims/ and walk give
  // hero/anims/walk plus the extension. No null is written, so the length travels with the view.
  for (const std::string_view part : {std::string_view(entity_dir.c_str(), static_cast<std::size_t>(entity_dir.length())),
                                      std::string_view(dir.c_str(), static_cast<std::size_t>(dir.length())),
                                      std::string_view(file_name), extension})
    end = std::copy(part.begin(), part.end(), end);
  ett_manager::instance->load_path(std::string_view(path, static_cast<std::size_t>(end - path)));
}

stringx animation_interface::extract_random_anim_info_id_map_anim(const pstring& id, int* damage,
                                                                  float* recover_time, float* recover_var, int* flags)
{
  if (!table)
    return stringx();
  // An id the table lacks gets an empty list here; the loops then do nothing and the result is
  // empty, with the outputs untouched.
  const std::vector<anim_info>& candidates = (*table)[id];
  float total = 0.0f;
  for (const anim_info& c : candidates)
    total += c.weight;
  // Weights 1 and 3 make a total of 4; a draw of 16384 gives a pick of about 2, so the running sum
  // passes over the first candidate at 1 and stops at the second at 4. If all weights are 0 the
  // pick is 0 and the first candidate is reached at once.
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
    // A candidate without a file name passes its turn to the next, whose data overwrites what was
    // just written. If no named one follows, the result is empty but the outputs keep the last
    // candidate's data.
    if (c.name[0])
      return stringx(c.name) + ".anmb";
  }
  return stringx();
}
