/*
 * Gives each archive test a fresh engine state and reads results back through both ways of access.
 * Setup points the disc and the host at one temp folder, then starts auxiliary RAM and takes the
 * load buffer, and teardown gives back the buffer and clears the roots. A test writes its input
 * files, builds an archive from list lines, opens it and compares bytes.
 */
#include "stash_fixture.h"

#include "console/dvd.h"
#include "console/host.h"
#include "core/aram_mgr.h"

#include <fstream>
#include <sstream>

std::string list_text(const std::vector<std::string>& lines)
{
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

stash_test::stash_test()
{
  console::dvd::set_root(dir.path());
  console::host::set_root(dir.path());
  aram_mgr::init();
  stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
  stash::free_stored();
}

stash_test::~stash_test()
{
  stash::free_stored();
  stash::release_stash_bufferspace();
  // These are static, so what one test leaves in them would reach the next.
  stash::aux_stashes_to_export.clear();
  for (unsigned& count : stash::max_aux_stash_runtime_buffers)
    count = 0;
  console::host::set_root({});
  console::dvd::set_root({});
}

std::string stash_test::add_file(const std::string& path, std::size_t size)
{
  std::string bytes(size, '\0');
  // Name length, last character and position feed each byte: "sky.tga" starts with 7 * 31 + 97 =
  // 314, stored as 58.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = char(path.size() * 31 + i * 7 + path.back());
  put_bytes(path, bytes);
  return bytes;
}

bool stash_test::build(const std::vector<std::string>& lines, const std::string& archive, stash::stash_t target)
{
  put_bytes("level.gcfmc", list_text(lines));
  return stash::create_stash(target, "level.gcfmc", archive.c_str(), stash::none_assigned_index);
}

std::string stash_test::bytes_of(const std::string& path) const
{
  std::ifstream in(dir.path() / path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void stash_test::put_bytes(const std::string& path, const std::string& bytes) const
{
  std::string host_path = path;
  for (char& c : host_path)
    if (c == '\\')
      c = '/';
  dir.write(host_path, bytes);
}

std::string stash_test::image_of(const char* name)
{
  unsigned char* data = nullptr;
  int size = 0;
  stash_index_entry* entry = nullptr;
  if (!stash::get_memory_image(pstring(name), data, size, entry))
    return "<absent>";
  return std::string(reinterpret_cast<const char*>(data), std::size_t(size));
}

std::string stash_test::handle_read(const char* name)
{
  stash handle;
  if (!handle.open(name))
    return "<absent>";
  std::string bytes(handle.get_size(), '\0');
  const int got = handle.read(bytes.data(), int(bytes.size()));
  // A failed or short read shrinks the result, so zero filler can't pass for member bytes.
  bytes.resize(std::size_t(got > 0 ? got : 0));
  return bytes;
}
