// Class names, display texts and class parts of objects in the debugged program.
#include "cvxdebug/core/objectsAndFacts.h"
#include "cvxdebug/core/typeNames.h"
#include "cvxdebug/core/valueFormatter.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/debugHeap.h"
#include "cvxdebug/libraryState.h"
#include "cvxdebug/resultLists.h"

namespace cvx::debug::exports {
namespace {

// "<name 0x%08X>", or "<NULL>" for object 0.
std::u16string framed(const std::u16string& name, std::uint32_t object) {
  if (object == 0) return u"<NULL>";
  // For an object at 0x12AB with the class name "list" the result is "<list 0x000012AB>".
  return u"<" + name + u" 0x" + hex8(object) + u">";
}

} // namespace

char16_t* CVX_DEBUG_CALL dbg_GetClassNameByObject(session s, std::uint32_t object) {
  // Without an initialised type map this creates one that is discarded on return, so only the
  // finished text may leave the function.
  typeMapForCall call(s);
  valueFormatter formatter(call.types(), call.host());
  return heapText(formatter.classNameOfObject(object));
}

char16_t* CVX_DEBUG_CALL dbg_GetObjectNameByObject(session s, std::uint32_t object) {
  // Answered before a type map is chosen, so object 0 needs no access to the session.
  if (object == 0) return heapText(u"<NULL>");
  typeMapForCall call(s);
  valueFormatter formatter(call.types(), call.host());
  return heapText(framed(formatter.classNameOfObject(object), object));
}

void CVX_DEBUG_CALL dbg_GetClassNameByObjectEx(session s, std::uint32_t object, char16_t** name,
                                               char16_t** nameWithParameters) {
  typeMapForCall call(s);
  valueFormatter formatter(call.types(), call.host());
  // Either output pointer may be null, and the work for that name is then skipped. Object 0 gets
  // no special text here, unlike in dbg_GetObjectNameByObjectEx.
  if (name) *name = heapText(formatter.classNameOfObject(object));
  if (nameWithParameters)
    *nameWithParameters = heapText(classNameWithParameters(call.types(), formatter, object));
}

void CVX_DEBUG_CALL dbg_GetObjectNameByObjectEx(session s, std::uint32_t object, char16_t** name,
                                                char16_t** nameWithParameters) {
  // Both outputs receive the same text for object 0, since there is no class whose parameters
  // could be shown.
  if (object == 0) {
    if (name) *name = heapText(u"<NULL>");
    if (nameWithParameters) *nameWithParameters = heapText(u"<NULL>");
    return;
  }
  typeMapForCall call(s);
  valueFormatter formatter(call.types(), call.host());
  if (name) *name = heapText(framed(formatter.classNameOfObject(object), object));
  if (nameWithParameters)
    *nameWithParameters = heapText(framed(classNameWithParameters(call.types(), formatter, object), object));
}

TCvxListItem* CVX_DEBUG_CALL dbg_ObjectGetSubObjects(session s, std::uint32_t object) {
  typeMapForCall call(s);
  std::vector<std::uint32_t> parts;
  try {
    parts = objectSubObjects(call.types(), object);
  } catch (const badDebuggeeData&) {
    // Unreadable or inconsistent data in the debugged program yields a list built from no parts,
    // so this exception does not reach the caller.
    parts.clear();
  }
  return objectPartList(parts);
}

char16_t* CVX_DEBUG_CALL dbg_GetGenericClassParameterTypeImage(session s, const char16_t* name,
                                                               std::uint32_t object) {
  typeMapForCall call(s);
  // A null name is replaced by an empty text, because constructing a u16string from a null pointer
  // is undefined.
  return heapText(
      genericParameterTypeImage(call.types(), name ? std::u16string(name) : std::u16string(), object));
}

} // namespace cvx::debug::exports
