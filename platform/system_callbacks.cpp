#include "platform/system_callbacks.h"

#include "console/os.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/memory.h"
#include "core/heap.h"
#include "platform/crash_report.h"

#include <cstring>

int read_file(const char* path, vrxFileBuf* buf, unsigned int)
{
  int size = 0;
  unsigned char* image = file_manager::instance ? file_manager::instance->acquire_memory_image(filespec(stringx(path)), &size) : nullptr;
  buf->data = image;
  buf->size = image ? static_cast<std::uint32_t>(size) : 0;
  return image ? 1 : 0;
}

void release_file(vrxFileBuf* buf)
{
  buf->data = nullptr;
  buf->size = 0;
}

void critical_error(const char* message)
{
  console::os::panic("main", __LINE__, message ? message : "");
}

void debug_print_text(const char* text)
{
  if (text)
    vrxPrintf("%s", text);
}

namespace {

// The sound library's texts end their line; the engine's reports end it themselves.
int without_line_end(const char* text)
{
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == '\n')
    --length;
  return static_cast<int>(length);
}

void report_error(const char* text)
{
  error("%.*s", without_line_end(text), text);
}

void report_warning(const char* text)
{
  warning("%.*s", without_line_end(text), text);
}

}  // namespace

void* mem_alloc(unsigned int size, unsigned int flags)
{
  if (!alloc_initialized)
    heap_setup();
  return flags ? heap_memalign(32, size) : heap_malloc(size);
}

void system_idle()
{
}

vrxSystemCallbackStruct vrx_system_callbacks()
{
  return {read_file, release_file, critical_error, debug_print_text, mem_alloc, mem_free};
}

soxSystemCallbackStruct sox_system_callbacks()
{
  return {nullptr, nullptr, critical_error, debug_print_text, mem_alloc, mem_free, report_error, report_warning};
}

void processor_exception_handler(unsigned short, void*)
{
  exception_handle();
  console::os::panic("main", __LINE__, "");
}
