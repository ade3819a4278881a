// Rectangle arithmetic for programs: each result is a new rectangle on the collected heap; the
// yes-or-no tests fail (the kernel's failure) for no.
#include "cvxgui/core/rectangles.h"
#include "cvxgui/core/windefTerms.h"
#include "cvxkern/engine.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "runtimeCore/languageBoolean.h"

namespace cvx::gui {

// The four coordinates are copied into a fresh block, so the caller's record is never shared or
// changed. The block comes from the atomic heap, which suits a record that holds no pointers.
CVX_XGI::rect_struct* heapRect(rectangle r) {
  auto* block = reinterpret_cast<CVX_XGI::rect_struct*>(
      kernel::AllocAtomicHeapWithContext(sizeof(CVX_XGI::rect_struct), guiProfileContext, 0));
  *block = {r.left, r.top, r.right, r.bottom};
  return block;
}

namespace {

// A null record becomes a value-initialised rectangle, which lets the exports below take null
// without a check of their own.
rectangle neutral(const CVX_XGI::rect_struct* r) {
  return r ? rectangle{r->left, r->top, r->right, r->bottom} : rectangle{};
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

rect_struct* CVX_XGI_STDCALL rect_Offset(const rect_struct* rect, int dx, int dy) {
  return heapRect(offsetRect(neutral(rect), dx, dy));
}

rect_struct* CVX_XGI_STDCALL rect_Inflate(const rect_struct* rect, int dx, int dy) {
  return heapRect(inflateRect(neutral(rect), dx, dy));
}

rect_struct* CVX_XGI_STDCALL rect_Union(const rect_struct* a, const rect_struct* b) {
  return heapRect(unionRect(neutral(a), neutral(b)));
}

rect_struct* CVX_XGI_STDCALL rect_Intersect(const rect_struct* a, const rect_struct* b) {
  return heapRect(intersectRect(neutral(a), neutral(b)));
}

// Success is a plain return. A null point fails before the rectangle is looked at.
void CVX_XGI_STDCALL rect_PntInside(const rect_struct* rect, const pnt_struct* p) {
  if (!p || !pointInside(neutral(rect), {p->x, p->y})) cvx::kernel::Run_Fail();
}

// Fails for a rectangle that is not empty; a null one is tested as the default rectangle.
void CVX_XGI_STDCALL rect_IsEmpty(const rect_struct* rect) {
  if (!isEmptyRect(neutral(rect))) cvx::kernel::Run_Fail();
}

// Works from the flags, the menu choice and the outer rectangle alone, so no window has to exist
// yet.
rect_struct* CVX_XGI_STDCALL rect_GetClient(const wsflags_struct* flags, int hasMenu,
                                            const rect_struct* outer) {
  std::vector<std::uint32_t> list;
  flagsFromTerm(cvx::runtime::TermMemory(0),
                static_cast<cvx::runtime::TermWord>(reinterpret_cast<std::uintptr_t>(flags)), list);
  cvx::platform::nativeUi& ui = windowService();
  // `hasMenu` is a boolean of the language, hence isLanguageTrue instead of a C truth test. The
  // callback supplies system metrics on request, which keeps the window service out of the core
  // arithmetic.
  return heapRect(clientFromFlags(list, cvx::runtime::isLanguageTrue(hasMenu), neutral(outer),
                                  [&ui](std::int32_t index) { return ui.systemMetric(index); }));
}

} // namespace CVX_XGI
