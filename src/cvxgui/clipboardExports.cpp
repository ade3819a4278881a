// The clipboard exports: text (as CF_UNICODETEXT and CF_TEXT), the "HTML Format" text, binaries
// under formats registered by name, pictures as CF_DIB, and metafiles as CF_METAFILEPICT (a
// Windows-format one) or CF_ENHMETAFILE (an enhanced one). Every operation opens the clipboard for
// an owner window of its own and closes it (and destroys the owner) before it returns or raises.
#include "cvxgui/core/clipboardBlocks.h"
#include "cvxgui/core/dibFormat.h"
#include "cvxkern/engine.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "metafileHandles.h"

#include <optional>

namespace cvx::gui {
namespace {

namespace format = platform::clipboardFormat;

// One use of the clipboard: the owner window (an invisible STATIC child of the desktop with
// control id 10) and the open clipboard.
class clipboardSession {
public:
  explicit clipboardSession(bool withOwner = true) {
    if (withOwner) {
      platform::windowCreation c;
      c.className = u"STATIC";
      c.id = 10;
      owner_ = windowService().createWindow(c);
    }
    open_ = clipboardService().open(owner_);
  }
  ~clipboardSession() { end(); }
  bool isOpen() const { return open_; }
  platform::nativeClipboard& clipboard() { return clipboardService(); }
  // Closes the clipboard and destroys the owner; false when closing failed.
  bool end() {
    bool closed = true;
    if (open_) closed = clipboardService().close();
    open_ = false;
    if (owner_) windowService().destroyWindow(owner_);
    owner_ = 0;
    return closed;
  }
  [[noreturn]] void fail(std::int32_t code, const char16_t* text) {
    end();
    raiseGuiError(code, text);
  }

private:
  platform::windowHandle owner_ = 0;
  bool open_ = false;
};

// Opens, empties, hands the blocks over in order and closes; any failure raises 6450.
void putBlocks(std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> blocks,
               const char16_t* failure) {
  clipboardSession session;
  if (!session.isOpen() || !session.clipboard().empty()) session.fail(6450, failure);
  for (auto& [formatNumber, block] : blocks)
    if (!session.clipboard().setData(formatNumber, std::move(block))) session.fail(6450, failure);
  if (!session.end()) raiseGuiError(6450, failure);
}

std::uint32_t registeredFormat(const char16_t* name) {
  return clipboardService().registerFormat(name ? std::u16string_view(name) : std::u16string_view());
}

// Succeeds when the clipboard can be opened and holds the format; fails otherwise.
void requireFormat(std::uint32_t formatNumber) {
  bool held = false;
  {
    clipboardSession session;
    held = session.isOpen() && formatNumber != 0 && session.clipboard().hasFormat(formatNumber);
  }
  if (!held) kernel::Run_Fail();
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL cb_PutString(const char16_t* text) {
  const std::u16string_view value = text ? text : u"";
  putBlocks({{format::text, ansiTextBlock(value)}, {format::unicodeText, unicodeTextBlock(value)}},
            u"cb_PutString: Cannot use clipboard");
}

void CVX_XGI_STDCALL cb_PutHtmlString(const char16_t* plainText, const char16_t* fragment) {
  const std::u16string_view plain = plainText ? plainText : u"";
  // Unlike the other puts, a clipboard that cannot be opened is reported too.
  putBlocks({{registeredFormat(htmlFormatName), htmlFormatBlock(fragment ? fragment : u"")},
             {format::unicodeText, unicodeTextBlock(plain)},
             {format::text, ansiTextBlock(plain)}},
            u"cb_PutHtmlString: Cannot use clipboard");
}

void CVX_XGI_STDCALL cb_PutBin(const char16_t* formatName, const unsigned char* binary) {
  const std::uint32_t number = registeredFormat(formatName);
  const byteView block = binarySizedBlock(binary);
  if (number == 0) raiseGuiError(6450, u"cb_PutBin: Cannot use clipboard");
  putBlocks({{number, std::vector<std::uint8_t>(block.begin(), block.end())}},
            u"cb_PutBin: Cannot use clipboard");
}

void CVX_XGI_STDCALL cb_PutPicture(long picture) {
  const byteView dib = binaryData(reinterpret_cast<const unsigned char*>(picture));
  putBlocks({{format::dib, std::vector<std::uint8_t>(dib.begin(), dib.end())}},
            u"cb_PutPicture: Cannot use clipboard");
}

char16_t* CVX_XGI_STDCALL cb_GetString() {
  std::u16string text;
  {
    clipboardSession session;
    if (!session.isOpen()) session.fail(6450, u"cb_GetString: Cannot use clipboard");
    const auto wide = session.clipboard().data(format::unicodeText);
    const auto narrow = wide ? std::nullopt : session.clipboard().data(format::text);
    text = clipboardText(wide ? &*wide : nullptr, narrow ? &*narrow : nullptr);
  }
  return heapString(text);
}

unsigned int CVX_XGI_STDCALL cb_GetSize() {
  clipboardSession session;
  if (!session.isOpen()) session.fail(6450, u"cb_GetSize: Cannot use clipboard");
  const auto wide = session.clipboard().data(format::unicodeText);
  const auto narrow = wide ? std::nullopt : session.clipboard().data(format::text);
  return clipboardTextSize(wide ? &*wide : nullptr, narrow ? &*narrow : nullptr);
}

unsigned char* CVX_XGI_STDCALL cb_GetBin(const char16_t* formatName) {
  const std::uint32_t number = registeredFormat(formatName);
  std::vector<std::uint8_t> binary;
  {
    clipboardSession session;
    if (!session.isOpen()) session.fail(6450, u"cb_GetBin: Cannot use clipboard");
    const auto block = number ? session.clipboard().data(number) : std::nullopt;
    if (!block) session.fail(6454, u"cb_GetBin: No binary in clipboard");
    binary = readBinaryBlock(*block);
  }
  return heapBinaryFromSizedBlock(binary);
}

long CVX_XGI_STDCALL cb_GetPicture() {
  std::vector<std::uint8_t> dib;
  {
    clipboardSession session;
    if (!session.isOpen()) session.fail(6450, u"cb_GetPicture: Cannot use clipboard");
    auto block = session.clipboard().data(format::dib);
    if (!block) session.fail(6455, u"cb_GetPicture: No picture in clipboard");
    dib = std::move(*block);
  }
  // Any program may have put the block there: only a valid bitmap becomes a picture.
  if (!readDibLayout(dib)) raiseGuiError(6455, u"cb_GetPicture: No picture in clipboard");
  return reinterpret_cast<long>(heapBinary(dib));
}

void CVX_XGI_STDCALL cb_PutMetafile(unsigned value) {
  const auto* handle = reinterpret_cast<const metafileHandle*>(static_cast<std::uintptr_t>(value));
  if (!handle || (!handle->windowsMetafile && !handle->enhancedMetafile))
    raiseGuiError(6002, u"cb_PutMetafile: Corrupted input metafile");
  // The clipboard gets a copy of its own: the program keeps its metafile.
  cvx::platform::nativeGraphics& g = graphicsService();
  const bool enhanced = handle->windowsMetafile == 0;
  const cvx::platform::gdiHandle copy =
      g.copyMetafile(enhanced ? handle->enhancedMetafile : handle->windowsMetafile, enhanced);
  if (!copy) raiseGuiError(6002, u"Not enough memory");
  std::vector<std::uint8_t> block;
  if (!enhanced) {
    appendU32(block, 8); // MM_ANISOTROPIC
    appendU32(block, static_cast<std::uint32_t>(handle->right - handle->left));
    appendU32(block, static_cast<std::uint32_t>(handle->bottom - handle->top));
  }
  appendU32(block, copy);
  clipboardSession session;
  if (!session.isOpen() || !session.clipboard().empty() ||
      !session.clipboard().setData(enhanced ? cvx::platform::clipboardFormat::enhancedMetafile
                                            : cvx::platform::clipboardFormat::metafilePicture,
                                   std::move(block))) {
    g.deleteMetafile(copy, enhanced); // the clipboard did not take it
    session.fail(6450, u"cb_PutMetafile: Cannot use clipboard");
  }
  if (!session.end()) raiseGuiError(6450, u"cb_PutMetafile: Cannot use clipboard");
}

unsigned CVX_XGI_STDCALL cb_GetMetafile() {
  metafileHandle loaded;
  {
    clipboardSession session;
    if (!session.isOpen()) session.fail(6450, u"cb_GetMetafile: Cannot use clipboard");
    cvx::platform::nativeGraphics& g = graphicsService();
    // Any program may have put the block there: its size is checked before it is read.
    if (const auto picture = session.clipboard().data(cvx::platform::clipboardFormat::metafilePicture);
        picture && picture->size() >= 16) {
      loaded.right = static_cast<std::int32_t>(loadU32(&(*picture)[4]));
      loaded.bottom = static_cast<std::int32_t>(loadU32(&(*picture)[8]));
      loaded.windowsMetafile = g.copyMetafile(loadU32(&(*picture)[12]), false);
    } else if (const auto enhanced =
                   session.clipboard().data(cvx::platform::clipboardFormat::enhancedMetafile);
               enhanced && enhanced->size() >= 4) {
      loaded.enhancedMetafile = g.copyMetafile(loadU32(enhanced->data()), true);
    }
    if (!loaded.windowsMetafile && !loaded.enhancedMetafile)
      session.fail(6456, u"cb_GetMetafile: No metafile in clipboard");
  }
  metafileHandle* result = newMetafileHandle();
  *result = loaded;
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(result));
}

void CVX_XGI_STDCALL cb_MetaFileAvailable() {
  bool held = false;
  {
    clipboardSession session;
    held =
        session.isOpen() && (session.clipboard().hasFormat(cvx::platform::clipboardFormat::metafilePicture) ||
                             session.clipboard().hasFormat(cvx::platform::clipboardFormat::enhancedMetafile));
  }
  if (!held) cvx::kernel::Run_Fail();
}

void CVX_XGI_STDCALL cb_StringAvailable() {
  requireFormat(format::text);
}

void CVX_XGI_STDCALL cb_PictureAvailable() {
  requireFormat(format::dib);
}

void CVX_XGI_STDCALL cb_BinAvailable(const char16_t* formatName) {
  requireFormat(registeredFormat(formatName));
}

} // namespace CVX_XGI
