// Exports of unit, flag and template conversion over the portable core. Lists the library
// returns are built on the collected heap under memory-profile context 14.
#include "cvxgui/core/dialogTemplate.h"
#include "cvxgui/core/styleFlags.h"
#include "cvxgui/core/windefTerms.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "libraryState.h"
#include "templateLists.h"

namespace cvx::gui {
namespace {

constexpr std::uint32_t guiProfileContext = 14;

class guiHeapAllocator final : public runtime::TermAllocator {
public:
  runtime::TermAddress allocate(std::uint32_t bytes) override {
    return address(kernel::AllocHeapWithContext(bytes, guiProfileContext, 0));
  }
  runtime::TermAddress allocatePointerFree(std::uint32_t bytes) override {
    unsigned char* block = kernel::AllocAtomicHeapWithContext(bytes, guiProfileContext, 0);
    std::fill(block, block + bytes, 0); // atomic blocks are not cleared
    return address(block);
  }
  runtime::TermAddress sharedWord(std::uint32_t value) override {
    return address(kernel::MEM_alloc_nullfunctor(4 * value));
  }

private:
  static runtime::TermAddress address(const void* p) {
    return static_cast<runtime::TermAddress>(reinterpret_cast<std::uintptr_t>(p));
  }
};

std::vector<std::uint32_t> flagList(const CVX_XGI::wsflags_struct* flags) {
  std::vector<std::uint32_t> list;
  flagsFromTerm(runtime::TermMemory(0),
                static_cast<runtime::TermWord>(reinterpret_cast<std::uintptr_t>(flags)), list);
  return list;
}

void assign(CVX_XGI::rect_struct* target, rectangle r) {
  *target = {r.left, r.top, r.right, r.bottom};
}

} // namespace

const CVX_XGI::windef_list_struct* templateAsWindefList(std::span<const std::uint8_t> dialogTemplate) {
  runtime::TermWord list = 0;
  std::int32_t code = 0;
  const char16_t* text = nullptr;
  {
    readTemplate read = readDialogTemplate(dialogTemplate);
    if (read.error) {
      code = read.error.code;
      text = kernel::CopyStringToHeap(read.error.text.c_str());
    } else {
      guiHeapAllocator allocator;
      list = windefListToTerm(runtime::TermMemory(0), allocator, read.list);
    }
  } // the model is gone before an error is raised, which does not come back
  if (code) raiseGuiError(code, text);
  return reinterpret_cast<const CVX_XGI::windef_list_struct*>(static_cast<std::uintptr_t>(list));
}

const CVX_XGI::windef_list_struct* emptyWindefList() {
  guiHeapAllocator allocator;
  const runtime::TermWord list = windefListToTerm(runtime::TermMemory(0), allocator, {});
  return reinterpret_cast<const CVX_XGI::windef_list_struct*>(static_cast<std::uintptr_t>(list));
}

} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL XZBL_ConvertPixels2Dlg(rect_struct* rect) {
  assign(rect, pixelsToDialog({rect->left, rect->top, rect->right, rect->bottom}, systemBaseUnits()));
}

void CVX_XGI_STDCALL ZBL_ConvertDlg2Pixels(rect_struct* rect) {
  assign(rect, dialogToPixels({rect->left, rect->top, rect->right, rect->bottom}, systemBaseUnits()));
}

void CVX_XGI_STDCALL xgi_GetBaseUnits(int* x, int* y) {
  const baseUnits units = systemBaseUnits();
  *x = units.x;
  *y = units.y;
}

void CVX_XGI_STDCALL ZBL_ConvertFlags(const wsflags_struct* flags, unsigned long* style,
                                      unsigned long* extendedStyle) {
  const windowStyles styles = convertWindowFlags(flagList(flags));
  *style = styles.style;
  *extendedStyle = styles.extendedStyle;
}

unsigned long CVX_XGI_STDCALL ZBL_ConvertWC_2WS(int wintype, const wsflags_struct* flags,
                                                unsigned long* extendedStyle, int* checked, int* readOnly) {
  const controlStyles styles = convertControlFlags(wintype, flagList(flags));
  *extendedStyle = styles.extendedStyle;
  *checked = styles.checked;
  *readOnly = styles.readOnly;
  return styles.style;
}

const windef_list_struct* CVX_XGI_STDCALL XZBL_GetWindefFromTemplate(const void* dialogTemplate) {
  // The template comes with no size: read no further than the largest template the library
  // writes, and refuse one that claims more than that.
  return templateAsWindefList({static_cast<const std::uint8_t*>(dialogTemplate), dialogTemplateCapacity});
}

void CVX_XGI_STDCALL win_DialogRatio(long dialog, pnt_struct* ratio) {
  const std::int32_t type = win_GetType(dialog);
  if (type != wintype::modalDialog && type != wintype::modelessDialog)
    raiseGuiError(6001, u"win_DialogRatio: Unsupported window type");
  const baseUnits system = systemBaseUnits();
  if (system.x <= 0 || system.y <= 0) {
    *ratio = {100, 100};
    return;
  }
  // 100 times the dialog's base unit over the system's, each way.
  cvx::platform::nativeRect r{400 / system.x, 800 / system.y, 440 / system.x, 880 / system.y};
  if (windowService().mapDialogRect(static_cast<cvx::platform::windowHandle>(dialog), r))
    *ratio = {r.left, r.top};
  else
    *ratio = {100, 100};
}

unsigned long CVX_XGI_STDCALL xgi_ComposeRGB(int red, int green, int blue) {
  // Green is not masked: a program's out-of-range green spills into blue, as it always has.
  return static_cast<unsigned long>((red & 0xFF) | (green << 8) | ((blue & 0xFF) << 16));
}

} // namespace CVX_XGI
