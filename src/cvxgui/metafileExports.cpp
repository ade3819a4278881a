// The metafile exports: recording into a hidden window's metafile context (four slots), closing
// the recording into a metafile handle, playing it into any drawing target, and reading and
// writing Windows-format files (with the placeable header) and enhanced-metafile files.
#include "cvxgui/core/placeableMetafile.h"
#include "cvxkern/heap.h"
#include "drawingTarget.h"
#include "fileReading.h"
#include "guiExports.h"
#include "heapValues.h"
#include "hiddenWindows.h"
#include "libraryState.h"
#include "metafileHandles.h"
#include "platform/textEncoding.h"
#include "windowRecords.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace cvx::gui {

metafileHandle* newMetafileHandle() {
  auto* handle = reinterpret_cast<metafileHandle*>(
      kernel::AllocAtomicHeapWithContext(sizeof(metafileHandle), guiProfileContext, 0));
  *handle = metafileHandle{};
  return handle;
}

std::uint16_t enhancedUnitsPerInch(std::int32_t deviceWidth, std::int32_t deviceHeight) {
  return static_cast<std::uint16_t>((std::int64_t{deviceWidth} + deviceHeight) / 2);
}

namespace {

// The most bytes a metafile file may hold.
constexpr long largestMetafileFile = 64L << 20;

std::uint32_t* taskWords() {
  return state().taskData.words;
}

metafileHandle* handleOf(unsigned value) {
  return reinterpret_cast<metafileHandle*>(static_cast<std::uintptr_t>(value));
}

unsigned valueOf(metafileHandle* handle) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle));
}

std::string hostName(const char16_t* name) {
  return platform::hostBytesFromUtf16(name ? name : u"");
}

// The horizontal resolution written into a placeable header: the task window's screen, else the
// screen itself (a header of 0 units per inch could not be placed by any reader).
std::uint16_t screenUnitsPerInch() {
  platform::nativeGraphics& g = graphicsService();
  auto window = static_cast<platform::windowHandle>(CVX_XGI::xgi_GetTaskWin());
  if (window == 0) window = windowService().desktopWindow();
  const platform::gdiHandle dc = g.windowDC(window);
  const std::int32_t units = dc ? g.deviceCaps(dc, platform::nativeGraphics::pixelsPerInchX) : 0;
  if (dc) g.releaseDC(window, dc);
  return static_cast<std::uint16_t>(units);
}

// Writes the placeable header and the Windows-format bytes; false when any write or the close fails.
bool writeWindowsFile(const char16_t* name, const metafileBounds& bounds, byteView bytes) {
  std::FILE* file = std::fopen(hostName(name).c_str(), "wb");
  if (!file) return false;
  const auto header = writePlaceableHeader(bounds, screenUnitsPerInch());
  bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  written = written && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;
namespace platform = cvx::platform;

long CVX_XGI_STDCALL mf_Open_1(int kind) {
  const std::optional<int> slot = freeMetafileSlot();
  if (!slot) raiseGuiError(6359, u"mf_Open: Too many open metafiles");
  platform::nativeGraphics& g = graphicsService();
  const platform::gdiHandle dc = g.createMetafileDC(kind != 0);
  if (dc == 0) raiseGuiError(6357, u"mf_Open: Cannot create metafile DC");
  const platform::windowHandle window = createHiddenWindow({0, 0, 1, 1});
  if (window == 0) {
    g.deleteMetafile(g.closeMetafileDC(dc, kind != 0), kind != 0);
    raiseGuiError(6357, u"mf_Open: Cannot create metafile DC");
  }
  taskWords()[heldWord::metafileDC + *slot] = dc;
  taskWords()[heldWord::metafileWindow + *slot] = window;
  if (_win_data* record = recordOf(window)) record->data = kind != 0 ? 1u : 0u;
  return static_cast<long>(window);
}

long CVX_XGI_STDCALL mf_Open() {
  return mf_Open_1(1);
}

unsigned CVX_XGI_STDCALL mf_Close(long window) {
  const auto handle = static_cast<platform::windowHandle>(window);
  const std::optional<int> slot = metafileSlotOf(handle);
  // Also without validation: a window that records nothing has nothing to close.
  if (!slot) raiseGuiError(6354, u"mf_Close: Metafile was not open");
  const _win_data* record = recordOf(handle);
  const bool enhanced = record && record->data != 0;
  platform::nativeGraphics& g = graphicsService();
  const platform::gdiHandle metafile = g.closeMetafileDC(taskWords()[heldWord::metafileDC + *slot], enhanced);
  taskWords()[heldWord::metafileDC + *slot] = taskWords()[heldWord::metafileWindow + *slot] = 0;
  windowService().destroyWindow(handle);
  // The slot and window are gone either way, so a failed end leaves nothing open.
  if (enhanced && metafile == 0) raiseGuiError(6357, u"mf_Close: Cannot create metafile DC");
  metafileHandle* result = newMetafileHandle();
  if (enhanced) {
    if (const auto header = g.enhancedHeaderOf(metafile)) {
      result->unitsPerInch = enhancedUnitsPerInch(header->deviceWidth, header->deviceHeight);
      result->left = header->bounds.left;
      result->top = header->bounds.top;
      result->right = header->bounds.right;
      result->bottom = header->bounds.bottom;
    }
    result->enhancedMetafile = metafile;
  } else {
    result->windowsMetafile = metafile;
  }
  return valueOf(result);
}

void CVX_XGI_STDCALL mf_Destroy(unsigned value) {
  metafileHandle* handle = handleOf(value);
  if (!handle) return;
  platform::nativeGraphics& g = graphicsService();
  if (handle->windowsMetafile) g.deleteMetafile(handle->windowsMetafile, false);
  if (handle->enhancedMetafile) g.deleteMetafile(handle->enhancedMetafile, true);
  // Cleared, so that a later call cannot use or delete the native metafile again.
  handle->windowsMetafile = handle->enhancedMetafile = 0;
}

void CVX_XGI_STDCALL mf_Play_1(long window, unsigned value, const rect_struct* rect) {
  if (!drawingRecord(window, u"mf_Play")) return;
  const metafileHandle* handle = handleOf(value);
  if (!handle || (!handle->windowsMetafile && !handle->enhancedMetafile))
    raiseGuiError(6002, u"mf_Play: Corrupted input metafile");
  const rect_struct r = rect ? *rect : rect_struct{};
  const std::int32_t width = handle->right - handle->left, height = handle->bottom - handle->top;
  const std::int32_t targetWidth = r.right - r.left != 0 ? r.right - r.left : width;
  const std::int32_t targetHeight = r.bottom - r.top != 0 ? r.bottom - r.top : height;
  bool played = false;
  {
    drawingContext context(window);
    platform::nativeGraphics& g = graphicsService();
    const platform::gdiHandle dc = context.dc();
    const std::int32_t saved = dc ? g.saveState(dc) : 0;
    if (dc && handle->enhancedMetafile) {
      played = g.playMetafile(dc, handle->enhancedMetafile, true,
                              {r.left, r.top, r.left + targetWidth, r.top + targetHeight});
    } else if (dc) {
      const std::int64_t wide =
          std::int64_t{width} * g.deviceCaps(dc, platform::nativeGraphics::pixelsPerInchX);
      const std::int64_t high =
          std::int64_t{height} * g.deviceCaps(dc, platform::nativeGraphics::pixelsPerInchY);
      g.setMapMode(dc, 8); // MM_ANISOTROPIC
      if (wide != 0 && high != 0) {
        using part = platform::nativeGraphics::scalePart;
        g.setScale(dc, part::windowOrg, {handle->left, handle->top});
        g.setScale(dc, part::windowExt, {static_cast<std::int32_t>(wide), static_cast<std::int32_t>(high)});
        g.setScale(dc, part::viewportOrg, {r.left, r.top});
        g.setScale(dc, part::viewportExt, {targetWidth, targetHeight});
      }
      played = g.playMetafile(dc, handle->windowsMetafile, false, {r.left, r.top, r.right, r.bottom});
    }
    if (saved) g.restoreState(dc, saved);
  }
  if (!played) raiseGuiError(6351, u"mf_Play: Metafile cannot be drawn");
}

void CVX_XGI_STDCALL mf_Play_0(long window, unsigned value) {
  const rect_struct none{};
  mf_Play_1(window, value, &none);
}

unsigned CVX_XGI_STDCALL mf_Load(const char16_t* name, rect_struct** bounds, unsigned* unitsPerInch) {
  const std::u16string_view fileName = name ? name : u"";
  if (fileName.empty()) raiseGuiError(6005, u"mf_Load: Cannot open file");
  const metafileKind kind = metafileKindOfName(fileName);
  if (kind == metafileKind::unsupported) raiseGuiError(6356, u"mf_Load: unsupported metafile format");
  // A file that cannot be read whole, or is larger than any metafile, cannot be opened as one.
  const fileContents file = fileBytes(name, static_cast<std::size_t>(largestMetafileFile));
  if (!file) raiseGuiError(6005, u"mf_Load: Cannot open file", name);
  const std::vector<std::uint8_t>* bytes = &file.bytes;
  platform::nativeGraphics& g = graphicsService();
  metafileHandle loaded;
  if (kind == metafileKind::enhanced) {
    loaded.enhancedMetafile = g.loadEnhancedMetafile(fileName);
    const auto header = loaded.enhancedMetafile ? g.enhancedHeaderOf(loaded.enhancedMetafile) : std::nullopt;
    if (header) {
      loaded.unitsPerInch = enhancedUnitsPerInch(header->deviceWidth, header->deviceHeight);
      loaded.left = header->bounds.left;
      loaded.top = header->bounds.top;
      loaded.right = header->bounds.right;
      loaded.bottom = header->bounds.bottom;
    }
  } else {
    // With the placeable header its box and resolution; without it the bytes alone.
    const std::optional<placeableHeader> header = readPlaceableHeader(*bytes);
    const metafileBounds box = header ? header->bounds : unplacedMetafileBounds;
    const byteView data = header ? byteView(*bytes).subspan(placeableHeaderSize) : byteView(*bytes);
    loaded.windowsMetafile = g.metafileFromWindowsBytes(data, false);
    loaded.unitsPerInch = header ? header->unitsPerInch : 0;
    loaded.left = box.left;
    loaded.top = box.top;
    loaded.right = box.right;
    loaded.bottom = box.bottom;
  }
  // A file whose contents make no metafile is reported, not handed on as an empty handle.
  if (!loaded.windowsMetafile && !loaded.enhancedMetafile)
    raiseGuiError(6356, u"mf_Load: unsupported metafile format", name);
  metafileHandle* result = newMetafileHandle();
  *result = loaded;
  if (unitsPerInch) *unitsPerInch = loaded.unitsPerInch;
  if (bounds) *bounds = heapRect({loaded.left, loaded.top, loaded.right, loaded.bottom});
  return valueOf(result);
}

void CVX_XGI_STDCALL mf_Save(unsigned value, const rect_struct* rect, const char16_t* name) {
  const metafileHandle* handle = handleOf(value);
  if (!handle || (!handle->windowsMetafile && !handle->enhancedMetafile))
    raiseGuiError(6002, u"mf_Save: Corrupted input metafile");
  const std::u16string_view fileName = name ? name : u"";
  const bool enhanced = handle->enhancedMetafile != 0;
  const platform::gdiHandle native = enhanced ? handle->enhancedMetafile : handle->windowsMetafile;
  // The file's kind follows its name, so that what is saved under ".wmf" loads as such (and
  // ".emf" likewise); any other name keeps the metafile's own kind.
  const metafileKind named = metafileKindOfName(fileName);
  const bool writeEnhanced = named == metafileKind::unsupported ? enhanced : named == metafileKind::enhanced;
  platform::nativeGraphics& g = graphicsService();
  bool saved = false;
  if (!writeEnhanced) {
    const auto bytes = g.windowsMetafileBytes(native, enhanced);
    const rect_struct r = rect ? *rect : rect_struct{};
    saved = bytes && writeWindowsFile(name, {r.left, r.top, r.right, r.bottom}, *bytes);
  } else if (enhanced) {
    saved = g.saveEnhancedMetafile(native, fileName);
  } else {
    const auto bytes = g.windowsMetafileBytes(native, false);
    const platform::gdiHandle converted = bytes ? g.metafileFromWindowsBytes(*bytes, true) : 0;
    saved = converted && g.saveEnhancedMetafile(converted, fileName);
    if (converted) g.deleteMetafile(converted, true);
  }
  if (!saved) raiseGuiError(6006, u"mf_Save: Cannot save metafile");
}

} // namespace CVX_XGI
