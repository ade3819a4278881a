// Names of operating-system exception codes, for the text "Exception %08X: %S" of errors made from
// exceptions.
#include "cvxkern/errorInternals.h"
#include "platform/wideFormat.h"

namespace cvx::kernel::detail {
namespace {

struct ExceptionName {
  std::uint32_t code;
  const char* name;
};

const ExceptionName kExceptionNames[] = {
    {0x40010005, "user action: control+C"},
    {0x40010008, "user action: control+break"},
    {0x80000001, "Guard page"},
    {0x80000002, "Misalignment"},
    {0x80000003, "User breakpoint"},
    {0x80000004, "Single step"},
    {0xC0000005, "Access violation"},
    {0xC0000006, "Page error"},
    {0xC0000008, "Invalid handle"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000025, "Noncontinuable exception"},
    {0xC0000026, "Invalid disposition"},
    {0xC000008C, "Bound exceeded"},
    {0xC000008D, "Float denormalized operand"},
    {0xC000008E, "Float divide by zero"},
    {0xC000008F, "Float inexact result"},
    {0xC0000090, "Float invalid operation"},
    {0xC0000091, "Float overflow"},
    {0xC0000092, "Float stack check"},
    {0xC0000093, "Float underflow"},
    {0xC0000094, "Integral divide by zero"},
    {0xC0000095, "Integral overflow"},
    {0xC0000096, "Privileged instruction"},
    {0xC00000FD, "Stack overflow"},
    {0xE0434F4D, "CLR Exception"},
    {0xE06D7363, "MS C++ Exception"},
};

} // namespace

std::u16string exceptionName(std::uint32_t code) {
  // This system has no message table of exception codes: codes outside the table are unknown.
  const char* name = "Unknown exception";
  for (const auto& entry : kExceptionNames)
    if (entry.code == code) name = entry.name;
  std::uint32_t words[] = {code, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(name))};
  std::size_t next = 0;
  return platform::formatWide(u"Exception %08X: %S", [&] { return words[next++]; });
}

} // namespace cvx::kernel::detail
