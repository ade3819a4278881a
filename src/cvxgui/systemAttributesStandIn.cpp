// Stand-in for the numbered system attributes until the window service reports system colours,
// metrics, screens and printers: the fixed values and the program's module instance are given;
// every other attribute of the table writes "c998" (not implemented) with its number to the
// error output and gives 0, so no caller takes a made-up colour or size for a real one. Numbers
// outside the table are refused as the library refuses them.
#include "cvxkern/startup.h"
#include "guiExports.h"
#include "libraryState.h"

#include <cstdio>
#include <optional>

namespace cvx::gui {
namespace {

constexpr std::int32_t moduleInstanceAttribute = 10001;

bool inTable(std::int32_t n) {
  return (n >= 101 && n <= 129) || (n >= 200 && n <= 208) || n == 300 || n == 301 || (n >= 400 && n <= 408) ||
         (n >= 500 && n <= 507) || (n >= 10001 && n <= 10013 && n != 10006);
}

std::optional<long> fixedValue(std::int32_t n) {
  if (n == 103) return 10000;
  if (n == 200 || n == 201 || n == 202) return 24;
  if (n == 205 || n == 206) return 18;
  if (n == moduleInstanceAttribute)
    return static_cast<long>(reinterpret_cast<std::uintptr_t>(kernel::GetHinstanceFromWinMain()));
  return std::nullopt;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

long CVX_XGI_STDCALL xgi_GetAttrVal(int attribute) {
  using namespace cvx::gui;
  if (!inTable(attribute)) {
    if (state().validation) raiseGuiError(6010, u"xgi_GetAttrVal: unsupported attribute");
    return 0;
  }
  if (const std::optional<long> value = fixedValue(attribute)) return *value;
  std::fprintf(stderr, "c998 xgi_GetAttrVal %d: not implemented\n", attribute);
  return 0;
}

} // namespace CVX_XGI
