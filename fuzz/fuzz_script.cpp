// Feeds arbitrary bytes to the compiled-script loader and linker through a temporary disc.
// An odd first byte makes the rest a code image behind a fixed SX file whose one function
// spans the whole image, so the code checks and the linker see every word; an even first
// byte splits the rest into an SX file (length in the next two bytes) and a code image.
#include "fuzz/fuzz_disc.h"
#include "console/byte_order.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "core/signal.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
void set_up()
{
  fuzz_disc::set_up("[.SX]\n\\\n[.SXB]\n\\\n");
  signal_manager::instance = new signal_manager();
  signal_manager::instance->insert(stringx("A"), 0);
  new slc_manager();
  register_script_libs();
  new script_library_class::function("record(num)");
}

void word(std::string& out, std::uint32_t v)
{
  char b[4];
  put_be_u32(b, v);
  out.append(b, 4);
}

void keyword(std::string& out, const char* k)
{
  std::string padded = k;
  padded.resize(16, '\0');
  out += padded;
}

// One global object "g" whose function g() takes the code image whole.
std::string fixed_sx(std::size_t code_bytes)
{
  const char* strings[] = {"g", "_global_slc", "record(num)", "A", "num"};
  std::string out = "FBIN";
  keyword(out, "strngtbl");
  word(out, 5);
  for (const char* s : strings)
  {
    word(out, static_cast<std::uint32_t>(std::string(s).size()));
    out += s;
  }
  keyword(out, "scrobjs");
  keyword(out, "scrobj");
  word(out, 0);
  keyword(out, "global");
  keyword(out, "statsize");
  word(out, 16);
  keyword(out, "datasize");
  word(out, 16);
  keyword(out, "Nfuncs");
  word(out, 1);
  keyword(out, "xecutabl");
  word(out, 0);
  keyword(out, "parmsize");
  word(out, 0);
  keyword(out, "Nstrings");
  word(out, 5);
  for (std::uint32_t i = 0; i < 5; ++i)
    word(out, i);
  keyword(out, "codesiz");
  word(out, static_cast<std::uint32_t>(code_bytes));
  keyword(out, "code");
  word(out, 0);
  keyword(out, "chunkend");
  return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool ready = (set_up(), true);
  (void)ready;
  if (size < 3)
    return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string sx, code;
  if (data[0] & 1)
  {
    code = rest;
    sx = fixed_sx(code.size());
  }
  else
  {
    const std::size_t length = std::min<std::size_t>(be_u16(rest.data()), rest.size() - 2);
    sx = rest.substr(2, length);
    code = rest.substr(2 + length);
  }
  fuzz_disc::write_file("fuzz.sx", sx);
  fuzz_disc::write_file("fuzz.sxb", code);
  {
    script_manager scripts;
    scripts.load("fuzz.sx");
    scripts.link();
  }
  file_manager::instance->release_all_memory_images();
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
