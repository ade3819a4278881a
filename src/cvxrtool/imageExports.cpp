// The image editor's exports: pixel buffers and palettes as binaries of the collected heap,
// changed in place by the pixel operations, and .ico, .cur and .bmp files read and written whole.
// An operation whose arguments do not fit the buffer, and a file that cannot be read or is not
// of its kind, fail the call; a file that cannot be written gives 0.
#include "cvxrtool/core/resImageEditing.h"
#include "cvxrtool/exportOutcome.h"
#include "cvxrtool/resourceExports.h"
#include "cvxrtool/resourceFiles.h"
#include "cvxrtool/resourceTerms.h"
#include "runtimeCore/languageBoolean.h"

#include <algorithm>

namespace cvx::rtool {
namespace {

// Makes a copy, so whatever a core operation does before it fails does not reach the caller's
// binary.
EdBuffer bufferOf(const TBinary* binary) {
  const std::span<std::uint8_t> data = binaryData(binary);
  return EdBuffer(data.begin(), data.end());
}

// Writes a changed buffer back into the binary it came from (same length).
void writeBack(TBinary* binary, const EdBuffer& buffer) {
  const std::span<std::uint8_t> data = binaryData(binary);
  // The smaller size bounds the copy, because a binary cannot grow here: 12 bytes offered to a
  // binary of 10 write 10.
  std::copy_n(buffer.begin(), std::min(buffer.size(), data.size()), data.begin());
}

bool validSize(int w, int h) {
  return w > 0 && h > 0;
}

// Negative values become 0 instead of wrapping: -3 gives 0, where a plain cast would give
// 4294967293.
std::uint32_t unsignedOf(int value) {
  return value < 0 ? 0u : static_cast<std::uint32_t>(value);
}

// The core fills local buffers for pixels and palette, and the caller's variables are set only
// after it succeeds. palette may be null when the caller has no use for it.
exportOutcome newImage(int colourCount, int kind, int w, int h, TBinary** palette, TBinary*& image) {
  if (!validSize(w, h) || colourCount <= 0) return exportOutcome::fail();
  EdBuffer colours;
  const std::optional<EdBuffer> made =
      edicon_NewImage(static_cast<std::uint32_t>(colourCount), kind, unsignedOf(w), unsignedOf(h), colours);
  if (!made) return exportOutcome::fail();
  image = heapBinary(*made);
  if (palette) *palette = heapBinary(colours);
  return exportOutcome::done();
}

// Hands the pixel back through index, which keeps its old value on failure, because the return
// value carries the outcome. transparent may be null.
exportOutcome pixelOf(const TBinary* image, int kind, int x, int y, int w, int h, int* transparent,
                      unsigned char& index) {
  bool clear = false;
  const std::optional<std::uint8_t> read = edicon_GetNumColor(
      bufferOf(image), kind, unsignedOf(x), unsignedOf(y), unsignedOf(w), unsignedOf(h), clear);
  if (!read) return exportOutcome::fail();
  index = *read;
  if (transparent) *transparent = clear ? 1 : 0;
  return exportOutcome::done();
}

// Common frame of the editing exports. change works on a copy and returns false to refuse;
// writeBack is then skipped and the binary stays as it was. A change must keep the buffer's
// length.
template <class Change> exportOutcome changeInPlace(TBinary* image, Change change) {
  EdBuffer buffer = bufferOf(image);
  if (!change(buffer)) return exportOutcome::fail();
  writeBack(image, buffer);
  return exportOutcome::done();
}

// Shared by the three file readers. The file is read and parsed completely before the first output
// is set, so a failure leaves the caller's variables alone. Each output pointer may be null, and
// image is the one result that is always delivered on success.
exportOutcome readImageFile(const char16_t* fileName,
                            std::optional<EdImageFile> (*reader)(std::span<const std::uint8_t>),
                            int* colourCount, TBinary** palette, int* w, int* h, int* hotSpotX, int* hotSpotY,
                            TBinary*& image) {
  const std::optional<std::vector<std::uint8_t>> file =
      readResourceFile(textOf(fileName), platform::fileShare::read);
  if (!file) return exportOutcome::fail();
  const std::optional<EdImageFile> read = reader(*file);
  if (!read) return exportOutcome::fail();
  image = heapBinary(read->image);
  if (colourCount) *colourCount = static_cast<int>(read->colourCount);
  if (palette) *palette = heapBinary(read->palette);
  if (w) *w = static_cast<int>(read->width);
  if (h) *h = static_cast<int>(read->height);
  if (hotSpotX) *hotSpotX = read->hotSpotX;
  if (hotSpotY) *hotSpotY = read->hotSpotY;
  return exportOutcome::done();
}

// Returns 0 for bad sizes, a picture the writer refuses and a failed write alike, where
// readImageFile would fail the call.
int writeImageFile(const char16_t* fileName, std::optional<EdBuffer> (*writer)(const EdImageFile&),
                   const TBinary* image, int colourCount, const TBinary* palette, int w, int h,
                   int hotSpotX = 0, int hotSpotY = 0) {
  if (!validSize(w, h) || colourCount <= 0) return 0;
  // Hot spots are cut to 16 bits: 65537 becomes 1 and -1 becomes 65535.
  EdImageFile picture{bufferOf(image),
                      static_cast<std::uint32_t>(colourCount),
                      bufferOf(palette),
                      unsignedOf(w),
                      unsignedOf(h),
                      static_cast<std::uint16_t>(hotSpotX),
                      static_cast<std::uint16_t>(hotSpotY)};
  // The file's bytes are made in memory first, so a picture the writer refuses leaves an existing
  // file untouched.
  const std::optional<EdBuffer> bytes = writer(picture);
  if (!bytes) return 0;
  return writeResourceFile(textOf(fileName), *bytes) ? 1 : 0;
}

} // namespace
} // namespace cvx::rtool

namespace CvxResource {

using namespace cvx::rtool;

// The work runs in newImage so that its buffers are destroyed before settle is entered: the
// kernel's failure unwinds without running destructors, and by then just a raw pointer is alive
// here. The editing and file-reading exports keep to the same split, and new ones must too.
TBinary* CVX_XGI_STDCALL edicon_NewImage(int colourCount, int kind, int w, int h, TBinary** palette) {
  TBinary* image = nullptr;
  settle(newImage(colourCount, kind, w, h, palette, image));
  return image;
}

// The three unnamed ints keep the exported signature (HHH in the decorated name); the copy's
// length comes from the binary itself. A null image fails the call before binaryData sees it.
TBinary* CVX_XGI_STDCALL edicon_BackCopy(const TBinary* image, int, int, int) {
  if (!image) settle(exportOutcome::fail());
  return heapBinary(binaryData(image));
}

unsigned char CVX_XGI_STDCALL edicon_GetNumColor(const TBinary* image, int kind, int x, int y, int w, int h,
                                                 int* transparent) {
  unsigned char index = 0;
  settle(pixelOf(image, kind, x, y, w, h, transparent, index));
  return index;
}

void CVX_XGI_STDCALL edicon_SetNumColor(TBinary* image, int kind, int x, int y, int w, int h, int transparent,
                                        unsigned char index) {
  // transparent comes before index here, the reverse of edicon_FloodFill. The decorated names fix
  // both orders: HHHHHHE here, HHHHHEH there.
  settle(changeInPlace(image, [&](EdBuffer& buffer) {
    // The qualification selects the core function; inside CvxResource the bare name would find
    // this export itself.
    return cvx::rtool::edicon_SetNumColor(buffer, kind, unsignedOf(x), unsignedOf(y), unsignedOf(w),
                                          unsignedOf(h), transparent != 0, index);
  }));
}

void CVX_XGI_STDCALL edicon_InverseImage(TBinary* image, int w, int h, int colourCount) {
  // A negative size or colour count reaches the core as 0.
  settle(changeInPlace(image, [&](EdBuffer& buffer) {
    return cvx::rtool::edicon_InverseImage(buffer, unsignedOf(w), unsignedOf(h), unsignedOf(colourCount));
  }));
}

void CVX_XGI_STDCALL edicon_FloodFill(TBinary* image, int kind, int x, int y, int w, int h,
                                      unsigned char index, int transparent) {
  // Capturing by reference works because changeInPlace calls the lambda before it returns and does
  // not keep it.
  settle(changeInPlace(image, [&](EdBuffer& buffer) {
    return cvx::rtool::edicon_FloodFill(buffer, kind, unsignedOf(x), unsignedOf(y), unsignedOf(w),
                                        unsignedOf(h), index, transparent != 0);
  }));
}

unsigned long CVX_XGI_STDCALL edicon_ByteColor(unsigned char index, const TBinary* palette) {
  const std::optional<std::uint32_t> colour = cvx::rtool::edicon_ByteColor(index, binaryData(palette));
  // settle does not come back from a failure, so colour holds a value when it is dereferenced. An
  // optional integer needs no destructor, so it may be alive while the kernel unwinds.
  if (!colour) settle(exportOutcome::fail());
  return *colour;
}

unsigned char CVX_XGI_STDCALL edicon_ColorByte(const TBinary* palette, unsigned long colour) {
  const std::optional<std::uint32_t> index =
      cvx::rtool::edicon_ColorByte(binaryData(palette), static_cast<std::uint32_t>(colour));
  // The same rule as in edicon_ByteColor; the 32-bit index is then narrowed to the one byte a
  // pixel has.
  if (!index) settle(exportOutcome::fail());
  return static_cast<unsigned char>(*index);
}

TBinary* CVX_XGI_STDCALL edicon_GetIconFromFile(const char16_t* fileName, int* colourCount, TBinary** palette,
                                                int* w, int* h) {
  TBinary* image = nullptr;
  // The two nulls stand for the hot spot, which this export has no parameters for; readImageFile
  // skips them.
  settle(readImageFile(fileName, &cvx::rtool::edicon_GetIconFromFile, colourCount, palette, w, h, nullptr,
                       nullptr, image));
  return image;
}

TBinary* CVX_XGI_STDCALL edicon_GetCursorFromFile(const char16_t* fileName, int* colourCount,
                                                  TBinary** palette, int* w, int* h, int* hotSpotX,
                                                  int* hotSpotY) {
  TBinary* image = nullptr;
  // The hot spot pointers go through unchanged, so a caller may pass null for either one.
  settle(readImageFile(fileName, &cvx::rtool::edicon_GetCursorFromFile, colourCount, palette, w, h, hotSpotX,
                       hotSpotY, image));
  return image;
}

TBinary* CVX_XGI_STDCALL edicon_GetBitMapFromFile(const char16_t* fileName, int* colourCount,
                                                  TBinary** palette, int* w, int* h) {
  TBinary* image = nullptr;
  // Takes the same route as an icon; the reader passed in decides which file format is accepted.
  settle(readImageFile(fileName, &cvx::rtool::edicon_GetBitMapFromFile, colourCount, palette, w, h, nullptr,
                       nullptr, image));
  return image;
}

int CVX_XGI_STDCALL edicon_SetIconToFile(const char16_t* fileName, const TBinary* image, int colourCount,
                                         const TBinary* palette, int w, int h) {
  // The 0 or 1 from writeImageFile is made a bool first; toLanguageBoolean then decides which
  // number the calling program sees.
  return static_cast<int>(cvx::runtime::toLanguageBoolean(
      writeImageFile(fileName, &cvx::rtool::edicon_SetIconToFile, image, colourCount, palette, w, h) != 0));
}

int CVX_XGI_STDCALL edicon_SetCursorToFile(const char16_t* fileName, const TBinary* image, int colourCount,
                                           const TBinary* palette, int w, int h, int hotSpotX, int hotSpotY) {
  // The one writer that passes hot spots; the icon and bitmap exports leave them at the default 0.
  return static_cast<int>(
      cvx::runtime::toLanguageBoolean(writeImageFile(fileName, &cvx::rtool::edicon_SetCursorToFile, image,
                                                     colourCount, palette, w, h, hotSpotX, hotSpotY) != 0));
}

int CVX_XGI_STDCALL edicon_SetBitMapToFile(const char16_t* fileName, const TBinary* image, int colourCount,
                                           const TBinary* palette, int w, int h) {
  // A failed write ends up as an ordinary result here and raises nothing, so the calling program
  // has to test it.
  return static_cast<int>(cvx::runtime::toLanguageBoolean(
      writeImageFile(fileName, &cvx::rtool::edicon_SetBitMapToFile, image, colourCount, palette, w, h) != 0));
}

} // namespace CvxResource
