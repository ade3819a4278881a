// nativeClipboard over the Win32 clipboard: blocks are handed over as moveable, zero-filled,
// shareable global blocks and read back whole. The metafile formats travel as the system holds
// them: CF_METAFILEPICT as a global METAFILEPICT record holding the Windows-format metafile,
// CF_ENHMETAFILE as the enhanced-metafile handle itself. Compiled by the cross compiler only.
#include "platform/windowing/nativeClipboard.h"
#include "win32Ui.h"

#include <cstring>
#include <string>
#include <windows.h>

namespace cvx::platform {

static_assert(CF_TEXT == clipboardFormat::text && CF_METAFILEPICT == clipboardFormat::metafilePicture &&
              CF_DIB == clipboardFormat::dib && CF_UNICODETEXT == clipboardFormat::unicodeText &&
              CF_ENHMETAFILE == clipboardFormat::enhancedMetafile);
static_assert(sizeof(METAFILEPICT) == 16 && (GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE) == 0x2042);

namespace {

constexpr UINT clipboardBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;

template <typename T> T handleOf(std::uint32_t value) {
  return reinterpret_cast<T>(static_cast<std::uintptr_t>(value));
}

std::uint32_t wordOf(const void* handle) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

std::uint32_t wordAt(const std::vector<std::uint8_t>& block, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, block.data() + at, sizeof value);
  return value;
}

void putWord(std::vector<std::uint8_t>& block, std::uint32_t value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  block.insert(block.end(), bytes, bytes + sizeof value);
}

// A global block for the clipboard holding a copy of the bytes (null when it cannot be made).
HGLOBAL clipboardBlock(const void* data, std::size_t size) {
  HGLOBAL block = GlobalAlloc(clipboardBlockFlags, size ? size : 1);
  if (!block) return nullptr;
  void* at = GlobalLock(block);
  if (!at) {
    GlobalFree(block);
    return nullptr;
  }
  if (size) std::memcpy(at, data, size);
  GlobalUnlock(block);
  return block;
}

// The whole contents of a global block the clipboard holds (which stays the clipboard's).
std::optional<std::vector<std::uint8_t>> blockBytes(HANDLE block) {
  if (!block) return std::nullopt;
  const void* at = GlobalLock(block);
  if (!at) return std::nullopt;
  const auto* first = static_cast<const std::uint8_t*>(at);
  std::vector<std::uint8_t> bytes(first, first + GlobalSize(block));
  GlobalUnlock(block);
  return bytes;
}

class win32Clipboard final : public nativeClipboard {
public:
  bool open(windowHandle owner) override { return OpenClipboard(handleOf<HWND>(owner)) != 0; }
  bool close() override { return CloseClipboard() != 0; }
  bool empty() override { return EmptyClipboard() != 0; }

  bool setData(std::uint32_t format, std::vector<std::uint8_t> block) override {
    // The enhanced metafile is handed over as it is; the caller keeps it when this fails.
    if (format == clipboardFormat::enhancedMetafile)
      return block.size() >= 4 &&
             SetClipboardData(CF_ENHMETAFILE, handleOf<HANDLE>(wordAt(block, 0))) != nullptr;
    HGLOBAL global = nullptr;
    if (format == clipboardFormat::metafilePicture) {
      if (block.size() < 16) return false;
      METAFILEPICT record{};
      record.mm = static_cast<LONG>(wordAt(block, 0));
      record.xExt = static_cast<LONG>(wordAt(block, 4));
      record.yExt = static_cast<LONG>(wordAt(block, 8));
      record.hMF = handleOf<HMETAFILE>(wordAt(block, 12));
      global = clipboardBlock(&record, sizeof record);
    } else {
      global = clipboardBlock(block.data(), block.size());
    }
    if (!global) return false;
    if (SetClipboardData(format, global)) return true;
    GlobalFree(global); // not taken: it is still ours
    return false;
  }

  std::optional<std::vector<std::uint8_t>> data(std::uint32_t format) const override {
    HANDLE held = GetClipboardData(format);
    if (!held) return std::nullopt;
    if (format == clipboardFormat::enhancedMetafile) {
      std::vector<std::uint8_t> handle;
      putWord(handle, wordOf(held));
      return handle;
    }
    auto bytes = blockBytes(held);
    if (!bytes || format != clipboardFormat::metafilePicture) return bytes;
    // The record {mapping mode, width, height, metafile} in 32-bit words.
    if (bytes->size() < sizeof(METAFILEPICT)) return std::nullopt;
    METAFILEPICT record;
    std::memcpy(&record, bytes->data(), sizeof record);
    std::vector<std::uint8_t> words;
    putWord(words, static_cast<std::uint32_t>(record.mm));
    putWord(words, static_cast<std::uint32_t>(record.xExt));
    putWord(words, static_cast<std::uint32_t>(record.yExt));
    putWord(words, wordOf(record.hMF));
    return words;
  }

  bool hasFormat(std::uint32_t format) const override { return IsClipboardFormatAvailable(format) != 0; }

  std::uint32_t registerFormat(std::u16string_view name) override {
    if (name.empty()) return 0;
    const std::wstring wide(name.begin(), name.end());
    return RegisterClipboardFormatW(wide.c_str());
  }
};

} // namespace

nativeClipboard& win32ClipboardService() {
  static win32Clipboard service;
  return service;
}

} // namespace cvx::platform
