// Feeds arbitrary bytes to the archive reader. An even first byte makes the rest a level
// archive and the hero's auxiliary archive, opened with fixed auxiliary definitions; an odd
// one makes the rest the auxiliary definitions of a fixed level archive (made by the
// engine's builder at start), whose records are then swapped in. Every member accepted is
// touched, and the animations among them are loaded by the level's animation cache.
#include "fuzz/fuzz_disc.h"
#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/stash.h"
#include "core/stringx.h"
#include "entity/anim/ett_manager.h"
#include "entity/anim_id_manager.h"
#include "level/level_services.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
void touch_members(TreeNode<stash_index_entry>* node, std::vector<unsigned char>& scratch)
{
  if (!node)
    return;
  touch_members(node->left, scratch);
  const pstring name = node->data->name;
  unsigned char* data = nullptr;
  int size = 0;
  stash_index_entry* entry = nullptr;
  if (stash::get_memory_image(name, data, size, entry))
  {
    unsigned sum = 0;
    for (int i = 0; i < size; ++i)
      sum += data[i];
    scratch[0] = static_cast<unsigned char>(sum);
  }
  stash::file_exists(name);
  stash handle;
  if (handle.open(name))
    while (handle.read(scratch.data(), int(scratch.size())) > 0)
    {
    }
  const stringx file(name.unpack_string());
  if (file.length() > 5 && file.substr(file.length() - 5, 5) == ".anmb" && ett_manager::instance)
  {
    const stringx anim = file.substr(0, file.length() - 5);
    if (ett_manager::instance->load(anim))
      ett_manager::instance->release_tree(ett_manager::instance->acquire(anim));
  }
  touch_members(node->right, scratch);
}

// Made once for the whole run.
level_services* services = nullptr;

void touch_slot(stash::aux_stash_enum kind, std::vector<unsigned char>& scratch)
{
  touch_members(stash::aux_stash_runtime_buffer[kind][0].index_tree.root, scratch);
}

// A level archive "fixed.gcs" whose hero slot takes the archive "heroes\hero.gcs"; building
// the level writes the definitions "heroes\aux_gc.txt" that name it.
void build_fixed_archives()
{
  fuzz_disc::write_file("city.gct", std::string(64, 'c'));
  fuzz_disc::write_file("heroes/mask.gct", std::string(200, 'm'));
  fuzz_disc::write_file("heroes/cape.anmb", std::string(40, 'a'));
  fuzz_disc::write_file("heroes/hero.gcfmc", "1,hero,heroes\\mask.gct\r\n1,hero,heroes\\cape.anmb\r\n");
  const char index = stash::add_aux_stash_name(pstring("hero"), stash::aux_stash_hero);
  stash::add_aux_stash_to_export({stash::aux_stash_hero, static_cast<signed char>(index)});
  stash::create_aux_stashes();
  fuzz_disc::write_file("fixed.gcfmc", "$ auxtype 1 needs 1\r\n0,n/a,city.gct\r\n1,hero,heroes\\mask.gct\r\n");
  g_create_aux_stashes = true;
  stash::create_stash(stash::target_this_console, "fixed.gcfmc", "fixed.gcs", stash::none_assigned_index);
  g_create_aux_stashes = false;
  stash::free_stored();
}

void open_fuzzed_archive(const std::string& bytes, std::vector<unsigned char>& scratch)
{
  fuzz_disc::write_file("level.gcs", bytes);
  fuzz_disc::write_file("heroes/fuzzhero.gcs", bytes);
  if (!stash::open_stash("level.gcs", "heroes\\fuzz_aux.txt"))
    return;
  touch_members(stash::index_tree.root, scratch);
  stash::swap_in_aux_stash(stash::aux_stash_hero, pstring("fuzzhero"), 0);
  touch_slot(stash::aux_stash_hero, scratch);
}

void open_with_fuzzed_definitions(const std::string& bytes, std::vector<unsigned char>& scratch)
{
  fuzz_disc::write_file("heroes/input.txt", bytes);
  if (!stash::open_stash("fixed.gcs", "heroes\\input.txt"))
    return;
  const std::vector<stash::aux_stash_table_t> records = stash::aux_stash_table;
  for (const stash::aux_stash_table_t& record : records)
  {
    stash::swap_in_aux_stash(record.kind, record.name, 0);
    touch_slot(record.kind, scratch);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::quiet();
  fuzz_disc::make_root();
  console::host::set_root(fuzz_disc::root);
  // Animations come from the archive, as in a level run from archives.
  fuzz_disc::write_file("GAME.INI", "[flags]\nRUN_FROM_STASHES = 1\n");
  os_developer_options::instance = new os_developer_options();
  services = new level_services;
  aram_mgr::init();
  stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  build_fixed_archives();
  fuzz_disc::write_file("heroes/fuzz_aux.txt", "fuzzhero,fuzzhero,1,65536,\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<unsigned char> scratch(4096);
  services->anim_ids.init();
  {
    ett_manager animations;
    if (data[0] & 1)
      open_with_fuzzed_definitions(rest, scratch);
    else
      open_fuzzed_archive(rest, scratch);
  }
  services->anim_ids.purge();
  stash::free_stored();
  return 0;
}
