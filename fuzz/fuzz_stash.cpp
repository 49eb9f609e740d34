// Feeds arbitrary bytes to the archive reader as a level archive and as the hero's
// auxiliary archive, then touches every member it accepted.
#include "console/dvd.h"
#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/stash.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path work_dir;

void put_file(const fs::path& path, const void* bytes, std::size_t size)
{
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), std::streamsize(size));
}

void put_text(const fs::path& path, const std::string& text)
{
  put_file(path, text.data(), text.size());
}

// A valid archive made by the engine's builder, so the fuzzer starts from the real layout.
void write_seed(const fs::path& corpus)
{
  put_text(work_dir / "a.gcmesh", std::string(300, 'm'));
  put_text(work_dir / "b.anmb", std::string(70, 'a'));
  put_text(work_dir / "c.gct", std::string(128, 't'));
  put_text(work_dir / "seed.gcfmc", "$ auxtype 0 needs 0\r\n$ auxtype 1 needs 1\r\n$ auxtype 2 needs 0\r\n"
                                    "0,n/a,a.gcmesh\r\n0,n/a,b.anmb\r\n0,n/a,c.gct\r\n");
  if (!stash::create_stash(stash::target_this_console, "seed.gcfmc", "seed.gcs", stash::none_assigned_index))
    return;
  std::error_code ec;
  fs::copy_file(work_dir / "seed.gcs", corpus / "builder_seed.gcs", fs::copy_options::overwrite_existing, ec);
}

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
  touch_members(node->right, scratch);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
  std::string pattern = (fs::temp_directory_path() / "tarnok-fuzz-stash-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    std::abort();
  work_dir = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(work_dir, ec);
  });
  console::dvd::set_root(work_dir);
  console::host::set_root(work_dir);
  aram_mgr::init();
  stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  put_text(work_dir / "heroes" / "aux_gc.txt", "hero,hero,1,65536,\r\n");
  for (int i = 1; i < *argc; ++i)
  {
    const char* arg = (*argv)[i];
    std::error_code ec;
    if (arg[0] != '-' && fs::is_directory(arg, ec))
    {
      write_seed(arg);
      break;
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size)
{
  put_file(work_dir / "level.gcs", bytes, size);
  put_file(work_dir / "heroes" / "hero.gcs", bytes, size);
  std::vector<unsigned char> scratch(4096);
  if (stash::open_stash("level.gcs", "heroes\\aux_gc.txt"))
  {
    touch_members(stash::index_tree.root, scratch);
    stash::swap_in_aux_stash(stash::aux_stash_hero, pstring("hero"), 0);
    touch_members(stash::aux_stash_runtime_buffer[stash::aux_stash_hero][0].index_tree.root, scratch);
  }
  stash::free_stored();
  return 0;
}
