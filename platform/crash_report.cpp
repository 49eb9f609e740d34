/*
 * Builds a plain-text report of a fault and writes it to the debug console as three counted
 * parameters (subject, recipient, report) and a last command. The text grows in one static fixed
 * buffer, so reporting needs no heap, and whatever exceeds the buffer is dropped silently. The
 * recipient has to be set before the fault for the mail to carry it.
 */
#include "platform/crash_report.h"

#include "console/debug_output.h"
#include "platform/platform_hooks.h"

#include <cstddef>
#include <cstring>

const char* const g_com_commands[4] = {"\r", "com_pc_param942465", "com_pc_sendmail1064", "com_pc_close2945"};
std::uint32_t g_call_stack[15] = {};

namespace {

constexpr char subject[] = "Exception in TK";
char recipient[256] = {};

// A fixed buffer of text, filled without the C library's formatting.
struct report_text
{
  char text[4096];
  std::size_t used = 0;

  void put(const char* part)
  {
    for (; *part && used < sizeof text; ++part)
      text[used++] = *part;
  }

  // Upper-case hexadecimal without leading zeros.
  void put_hex(std::uint32_t value)
  {
    char digits[9];
    // Digits come out lowest first and are copied backwards: 0x1A3 yields 3, A, 1 and prints 1A3.
    // The do loop gives zero its one digit.
    int n = 0;
    do {
      digits[n++] = "0123456789ABCDEF"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    while (n > 0 && used < sizeof text)
      text[used++] = digits[--n];
  }
};

void send(const char* bytes, std::size_t length)
{
  console::debug_output::write_unbuffered(bytes, length);
}

// A parameter of the mail: the command, the length as four bytes from the lowest, the bytes.
void send_parameter(const char* bytes, std::size_t length)
{
  send(g_com_commands[1], std::strlen(g_com_commands[1]));
  const auto n = static_cast<std::uint32_t>(length);
  // Split by shifts, so the byte order does not depend on the processor: 300 goes out as 2C 01 00
  // 00.
  const char size[4] = {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                        static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24 & 0xFF)};
  send(size, sizeof size);
  send(bytes, length);
}

}

void exception_handle()
{
  const char* level = g_platform_hooks.crash_level ? g_platform_hooks.crash_level() : nullptr;
  static report_text report;
  // The buffer is static and keeps its old length, so each report starts over.
  report.used = 0;
  report.put("Exception type: UNRECOGNIZED\nLevel: ");
  report.put(level ? level : "UNRECOGNIZED");
  report.put("\nCall Stack: ");
  for (int i = 14; i >= 0; --i) {
    report.put("\n ");
    report.put_hex(g_call_stack[i]);
  }
  send_parameter(subject, sizeof subject - 1);
  send_parameter(recipient, std::strlen(recipient));
  send_parameter(report.text, report.used);
  send(g_com_commands[2], std::strlen(g_com_commands[2]));
}

void set_exception_recipient(const char* address)
{
  // The last byte is never written and stays zero, which ends even a cut address for strlen.
  std::strncpy(recipient, address ? address : "", sizeof recipient - 1);
}
