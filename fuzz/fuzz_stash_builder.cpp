// Feeds arbitrary bytes to the archive builder's list reader, through a development host
// that is also the disc. Bit 0 of the first byte picks the list: the level's file list
// (the ".gcfmc" a level writes when it is left, and stashcreate builds from), whose
// auxiliary archives are then built from fixed lists, or the list of the hero's auxiliary
// archive. Bits 1 and 2 pick the target console. The archives built are opened again.
#include "fuzz/fuzz_disc.h"
#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/file_manager.h"
#include "core/stash.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
void reset_archive_state()
{
  stash::free_stored();
  stash::aux_stashes_to_export.clear();
  for (unsigned& count : stash::max_aux_stash_runtime_buffers)
    count = 0;
  for (unsigned& size : stash::max_aux_stash_sizes)
    size = 0;
}

// Builds every auxiliary archive the table names from its list "heroes\NAME.gcfmc".
void build_aux_archives()
{
  for (std::size_t index = 0; index < stash::aux_stash_table.size(); ++index)
    stash::add_aux_stash_to_export({stash::aux_stash_table[index].kind, static_cast<signed char>(index)});
  stash::create_aux_stashes();
}

void open_built(const char* archive)
{
  if (!stash::open_stash(archive, "heroes\\aux_gc.txt"))
    return;
  for (const stash::aux_stash_table_t& record : std::vector<stash::aux_stash_table_t>(stash::aux_stash_table))
    stash::swap_in_aux_stash(record.kind, record.name, 0);
}

void build_level(const std::string& list, stash::stash_t target)
{
  fuzz_disc::write_file("level.gcfmc", list);
  g_create_aux_stashes = true;
  const bool built = stash::create_stash(target, "level.gcfmc", "level.gcs", stash::none_assigned_index);
  g_create_aux_stashes = false;
  if (!built)
    return;
  build_aux_archives();
  open_built("level.gcs");
}

void build_hero(const std::string& list, stash::stash_t target)
{
  fuzz_disc::write_file("heroes/hero.gcfmc", list);
  stash::add_aux_stash_name(pstring("hero"), stash::aux_stash_hero);
  build_aux_archives();
  g_create_aux_stashes = true;
  const bool built = stash::create_stash(target, "fixed.gcfmc", "fixed.gcs", stash::none_assigned_index);
  g_create_aux_stashes = false;
  if (built)
    open_built("fixed.gcs");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::quiet();
  fuzz_disc::make_root();
  console::host::set_root(fuzz_disc::root);
  aram_mgr::init();
  stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  fuzz_disc::write_file("a.gcmesh", std::string(300, 'm'));
  fuzz_disc::write_file("b.anmb", std::string(70, 'a'));
  fuzz_disc::write_file("c.gct", std::string(128, 't'));
  fuzz_disc::write_file("d.snmb", std::string(33, 's'));
  fuzz_disc::write_file("e.xbmesh", std::string(20, 'x'));
  fuzz_disc::write_file("heroes/mask.gct", std::string(200, 'k'));
  fuzz_disc::write_file("heroes/cape.anmb", std::string(40, 'c'));
  fuzz_disc::write_file("heroes/suit.gcfmc", "1,suit,heroes\\mask.gct\r\n");
  fuzz_disc::write_file("fixed.gcfmc", "$ auxtype 1 needs 1\r\n0,n/a,c.gct\r\n1,hero,heroes\\mask.gct\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  const std::string list(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto target = static_cast<stash::stash_t>((data[0] >> 1) & 3);
  if (data[0] & 1)
    build_hero(list, target);
  else
    build_level(list, target);
  reset_archive_state();
  return 0;
}
