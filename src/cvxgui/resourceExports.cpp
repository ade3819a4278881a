// Exports over the program's resources: whether a dialog or a string block exists, and a string
// resource as a new heap string. Each has an overload that names the module.
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "programResources.h"

namespace cvx::gui {
namespace {

// The native string loader keeps at most 257 characters in the library's 258-character buffer.
constexpr std::size_t longestResourceString = 257;

std::uint16_t resourceName(unsigned id) {
  return static_cast<std::uint16_t>(id);
}

char16_t* resourceString(const void* module, unsigned id) {
  std::optional<std::u16string> text = platform::loadString(moduleOrProgram(module), id);
  // An empty string loads nothing, as with the native loader.
  if ((!text || text->empty()) && state().validation)
    raiseGuiError(6055, u"xgi_GetResStr: Cannot find string resource");
  std::u16string_view kept = text ? std::u16string_view(*text) : std::u16string_view();
  return heapString(kept.substr(0, longestResourceString));
}

int hasResource(const void* module, std::uint16_t type, unsigned id) {
  return platform::findResource(moduleOrProgram(module), type, resourceName(id)) ? 1 : 0;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;
namespace resourceType = cvx::platform::resourceType;

int CVX_XGI_STDCALL xgi_CheckExistDialog(unsigned id) {
  return hasResource(nullptr, resourceType::dialog, id);
}
int CVX_XGI_STDCALL xgi_CheckExistDialog(const void* module, unsigned id) {
  return hasResource(module, resourceType::dialog, id);
}
int CVX_XGI_STDCALL xgi_CheckExistString(unsigned id) {
  return hasResource(nullptr, resourceType::string, id);
}
int CVX_XGI_STDCALL xgi_CheckExistString(const void* module, unsigned id) {
  return hasResource(module, resourceType::string, id);
}
char16_t* CVX_XGI_STDCALL xgi_GetResStr(unsigned id) {
  return resourceString(nullptr, id);
}
char16_t* CVX_XGI_STDCALL xgi_GetResStr(const void* module, unsigned id) {
  return resourceString(module, id);
}

} // namespace CVX_XGI
