// The picture exports that work through device contexts: pictures opened for drawing (four slots,
// a hidden window whose memory context holds the picture's bitmap), pictures drawn into windows
// with a raster operation, captured from a window's area, turned into device bitmaps, and taken
// from bitmap resources and files at a given size. With the palette flag a picture with a colour
// table is drawn with its colours realised as the context's foreground palette.
#include "cvxgui/core/dibFormat.h"
#include "cvxgui/core/drawingTables.h"
#include "cvxgui/core/windowTypes.h"
#include "drawingTarget.h"
#include "fileReading.h"
#include "guiExports.h"
#include "heapValues.h"
#include "hiddenWindows.h"
#include "libraryState.h"
#include "platform/textEncoding.h"
#include "programResources.h"
#include "windowRecords.h"

#include <optional>
#include <vector>

namespace cvx::gui {
namespace {

using platform::gdiHandle;
using platform::nativeGraphics;

constexpr std::uint32_t sourceCopy = 0x00CC0020; // SRCCOPY
constexpr std::int32_t colourOnColour = 3;       // COLORONCOLOR

// pict_Open and pict_Close address these words as a heldWord base plus the slot number, so slot 2
// keeps its context at heldWord::pictureDC + 2 and its window at heldWord::pictureWindow + 2.
std::uint32_t* taskWords() {
  return state().taskData.words;
}

// A picture travels through the exports as the address of a heap binary carried in a long; this
// turns it back into bytes, and pictureValue is the way in the other direction.
byteView pictureData(long picture) {
  return binaryData(reinterpret_cast<const unsigned char*>(picture));
}

long pictureValue(byteView dib) {
  return reinterpret_cast<long>(heapBinary(dib));
}

// The packed bitmap of a device bitmap, read through the screen's context in the form the
// library gives its pictures (1, 4, 8 or 24 bits); nothing when it cannot be read. With palette
// entries, the screen's context reads through them, realised as its foreground palette, so that
// an indexed picture's colour table holds them.
std::optional<std::vector<std::uint8_t>>
bitmapToPicture(gdiHandle bitmap, std::span<const platform::paletteEntry> palette = {}) {
  nativeGraphics& g = graphicsService();
  const auto description = bitmap ? g.bitmapOf(bitmap) : std::nullopt;
  // Sizes must be positive here, because the height is used below as an unsigned divisor and
  // factor.
  if (!description || description->width <= 0 || description->height <= 0) return std::nullopt;
  // Planes times bits per pixel is the bitmap's whole colour depth; the depth the picture really
  // gets is read back from the header's bit count at offset 14.
  const auto header =
      dibInitHeader(description->width, description->height, description->planes * description->bitsPerPixel);
  const std::uint16_t bits = loadU16(&header[14]);
  const std::size_t rows = dibRowBytes(description->width, bits);
  // Dividing the limit by the height, instead of multiplying the row size by it, keeps the test
  // itself from overflowing.
  if (rows > largestPixelBlock / static_cast<std::size_t>(description->height)) return std::nullopt;
  // Pictures of up to 8 bits carry a full colour table of four-byte entries. A 4-bit picture of 10
  // x 2 needs 16 * 4 = 64 bytes of table and two rows of 8 bytes (5 rounded up to a multiple of 4)
  // after the header.
  const std::size_t colours = bits <= 8 ? std::size_t{1} << bits : 0;
  std::vector<std::uint8_t> dib(infoHeaderSize + colours * 4 +
                                rows * static_cast<std::size_t>(description->height));
  // The header has to be in the buffer before the read, since it tells readBitmapRows the size and
  // depth wanted.
  std::copy(header.begin(), header.end(), dib.begin());
  const platform::windowHandle screen = windowService().desktopWindow();
  const gdiHandle dc = g.windowDC(screen);
  // Each handle is made only when the one before it exists, so a zero further down means there is
  // nothing to undo for that step.
  const gdiHandle logical = dc && !palette.empty() ? g.createPalette(palette) : 0;
  const gdiHandle previous = logical ? g.selectPalette(dc, logical, false) : 0;
  if (previous) g.realizePalette(dc);
  // The system reads a bitmap's rows only while it is selected into no context, so callers take
  // the bitmap out of their memory context first.
  const bool read = dc && g.readBitmapRows(dc, bitmap, dib);
  // The old palette goes back before the logical one is deleted, as a palette still selected into
  // a context must not be deleted.
  if (previous) g.selectPalette(dc, previous, false);
  if (logical) g.deleteObject(logical);
  if (dc) g.releaseDC(screen, dc);
  // The result is tested only after the palette and the context are given back, so a failed read
  // leaves nothing held.
  if (!read) return std::nullopt;
  return dib;
}

// A picture at the size asked for: the packed bitmap itself when the size is 0 or its own, else
// stretched onto a bitmap of that size.
std::optional<std::vector<std::uint8_t>> pictureAtSize(byteView dib, std::int32_t width,
                                                       std::int32_t height) {
  const auto layout = readDibLayout(dib);
  if (!layout) return std::nullopt;
  // Each side falls back by itself and the proportions are not kept: a 200 x 100 picture asked for
  // at width 50 and height 0 becomes 50 x 100.
  const std::int32_t w = width > 0 ? width : layout->width, h = height > 0 ? height : layout->height;
  // No redrawing is needed at the picture's own size; the copy stops at the layout's data length,
  // which drops bytes that follow the bitmap.
  if (w == layout->width && h == layout->height)
    return std::vector<std::uint8_t>(dib.begin(),
                                     dib.begin() + static_cast<std::ptrdiff_t>(layout->dataBytes));
  nativeGraphics& g = graphicsService();
  const gdiHandle memory = g.createMemoryDC(0);
  const gdiHandle bitmap = memory ? g.createCompatibleBitmap(memory, w, h) : 0;
  std::optional<std::vector<std::uint8_t>> picture;
  if (bitmap) {
    const gdiHandle initial = g.select(memory, bitmap);
    // This mode drops the surplus rows and columns when shrinking instead of merging their
    // colours.
    g.setStretchMode(memory, colourOnColour);
    const bool drawn =
        g.stretchDib(memory, {0, 0, w, h}, {0, 0, layout->width, layout->height}, dib, sourceCopy);
    // The bitmap leaves the memory context before bitmapToPicture reads it and before it is
    // deleted.
    g.select(memory, initial);
    if (drawn) picture = bitmapToPicture(bitmap);
    g.deleteObject(bitmap);
  }
  if (memory) g.deleteDC(memory);
  return picture;
}

// A logical palette of the picture's colour table (0 without a table, or when refused).
gdiHandle pictureColours(const dibLayout& layout, byteView dib) {
  // The entries keep the table's order, so index i of the palette is colour i of the picture.
  std::vector<platform::paletteEntry> entries;
  for (std::uint32_t i = 0; i < layout.colorCount; ++i) {
    const bgr colour = dibTableColor(layout, dib, i);
    entries.push_back({colour.red, colour.green, colour.blue, 0});
  }
  return entries.empty() ? 0 : graphicsService().createPalette(entries);
}

// Both pict_DrawEx forms end here. A null picture, or a window without a drawing record, draws
// nothing and raises nothing, while a picture whose bytes are no valid bitmap raises 6101.
void drawPicture(long window, long picture, const platform::nativeRect& destination,
                 const CVX_XGI::rect_struct* source, int mode, bool withPalette) {
  const CVX_XGI::_win_data* record = drawingRecord(window, u"pict_Draw");
  if (!record || !picture) return;
  const byteView dib = pictureData(picture);
  const auto layout = readDibLayout(dib);
  if (!layout) raiseGuiError(6101, u"pict_Draw: Cannot load picture");
  const std::int32_t w = layout->width, h = layout->height;
  // The source part counts from the top; the rows are stored from the bottom.
  const CVX_XGI::rect_struct part = source ? *source : CVX_XGI::rect_struct{0, 0, w, h};
  // The vertical origin is turned round: in a picture 100 rows high, a part from top 10 to bottom
  // 30 starts at row 100 - 30 = 70 from the bottom and is 20 rows high.
  const platform::nativeRect from{part.left, h - part.bottom, part.right - part.left, part.bottom - part.top};
  drawingContext context(window);
  if (!context.dc()) return;
  context.prepare(*record, contextTools::brush);
  nativeGraphics& g = graphicsService();
  // The picture's own colours, realised in the foreground for the time of the drawing.
  const gdiHandle palette = withPalette ? pictureColours(*layout, dib) : 0;
  // A zero here means that no palette was asked for or that the selection was refused; realising
  // and restoring are then both skipped.
  const gdiHandle previousPalette = palette ? g.selectPalette(context.dc(), palette, false) : 0;
  if (previousPalette) g.realizePalette(context.dc());
  g.setStretchMode(context.dc(), colourOnColour);
  g.stretchDib(context.dc(),
               {destination.left, destination.top, destination.right - destination.left,
                destination.bottom - destination.top},
               from, dib.first(layout->dataBytes), ropFromMode(mode));
  // The context gets its former palette back before the temporary one is deleted, because deleting
  // needs it unselected.
  if (previousPalette) g.selectPalette(context.dc(), previousPalette, false);
  if (palette) g.deleteObject(palette);
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;
namespace platform = cvx::platform;

// Returns the hidden window as the handle for drawing, to be given to pict_Close later. Each
// failure gives back what was made so far before it raises, and the slot is taken only once
// everything exists.
long CVX_XGI_STDCALL pict_Open(const rect_struct* rect) {
  const std::optional<int> slot = freePictureSlot();
  if (!slot) raiseGuiError(6104, u"pict_Open: Too many open pictures");
  const rect_struct r = rect ? *rect : rect_struct{};
  const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
  // A missing, empty or inverted rectangle raises the same error as one whose pixels, counted at
  // four bytes each, exceed the largest pixel block.
  if (w <= 0 || h <= 0 || static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > largestPixelBlock / 4)
    raiseGuiError(6002, u"Not enough memory");
  const platform::windowHandle window = createHiddenWindow(r);
  if (!window) raiseGuiError(6002, u"Not enough memory");
  platform::nativeGraphics& g = graphicsService();
  platform::nativeUi& ui = windowService();
  const platform::gdiHandle screen = g.windowDC(window);
  const platform::gdiHandle memory = screen ? g.createMemoryDC(screen) : 0;
  if (!memory) {
    if (screen) g.releaseDC(window, screen);
    ui.destroyWindow(window);
    raiseGuiError(6103, u"pict_Open: Cannot create compatible DC");
  }
  // A bitmap of the screen's format first, so that the compatible bitmap takes the screen's colours.
  std::array<std::uint8_t, infoHeaderSize> header{};
  storeU32(&header[0], infoHeaderSize);
  storeU32(&header[4], static_cast<std::uint32_t>(w));
  // A positive height means rows stored from the bottom up.
  storeU32(&header[8], static_cast<std::uint32_t>(h));
  storeU16(&header[12], 1);
  storeU16(&header[14],
           static_cast<std::uint16_t>(g.deviceCaps(screen, platform::nativeGraphics::bitsPerPixel)));
  const platform::gdiHandle screenFormat = g.createDibBitmap(screen, header, false);
  // A compatible bitmap follows the format of the bitmap selected into the memory context, so this
  // selection must come before the next line. What it pushes out is kept as the context's initial
  // bitmap, to be put back at the end.
  const platform::gdiHandle initial = screenFormat ? g.select(memory, screenFormat) : 0;
  const platform::gdiHandle bitmap = initial ? g.createCompatibleBitmap(memory, w, h) : 0;
  if (!bitmap) {
    // The format bitmap must be out of the context before it can be deleted.
    if (initial) g.select(memory, initial);
    g.deleteDC(memory);
    if (screenFormat) g.deleteObject(screenFormat);
    g.releaseDC(window, screen);
    ui.destroyWindow(window);
    raiseGuiError(6002, u"Not enough memory");
  }
  // Selecting the picture's bitmap pushes out the format bitmap, which is what allows the latter
  // to be deleted two lines below.
  g.select(memory, bitmap);
  g.releaseDC(window, screen);
  g.deleteObject(screenFormat);
  // From here on the slot counts as used: pict_Close finds the window and its memory context
  // through these two words.
  taskWords()[heldWord::pictureDC + *slot] = memory;
  taskWords()[heldWord::pictureWindow + *slot] = window;
  // pict_Close needs both handles: the picture's bitmap to read and delete, and the initial one to
  // put back into the context.
  if (_win_data* record = recordOf(window)) {
    record->pictureBitmap = bitmap;
    record->pictureOldBitmap = initial;
  }
  // White inside an outline in the context's pen.
  const brush_struct white{2, 0xFFFFFF};
  // Until this fill nothing has drawn on the new bitmap. It goes through the window handle, so it
  // has to follow the storing of the context in its slot.
  win_SetBrush(static_cast<long>(window), &white);
  // Drawing starts at 0,0 wherever the caller's rectangle lay: one from 10,10 to 110,60 gives a
  // surface of 100 x 50.
  const rect_struct whole{0, 0, w, h};
  draw_Rect(static_cast<long>(window), &whole);
  return static_cast<long>(window);
}

// Turns the drawn bitmap into a picture value and gives back the slot, the context, the bitmap and
// the window. The conversion's failure is raised only at the end, so the picture counts as closed
// even then.
long CVX_XGI_STDCALL pict_Close(long window) {
  const auto handle = static_cast<platform::windowHandle>(window);
  const std::optional<int> slot = pictureSlotOf(handle);
  if (!slot) raiseGuiError(6102, u"pict_Close: Picture was not open");
  platform::nativeGraphics& g = graphicsService();
  _win_data* record = recordOf(handle);
  const platform::gdiHandle memory = taskWords()[heldWord::pictureDC + *slot];
  const platform::gdiHandle bitmap = record ? record->pictureBitmap : 0;
  // Putting the initial bitmap back frees the picture's bitmap, which could not be read or deleted
  // while selected.
  if (record && record->pictureOldBitmap) g.select(memory, record->pictureOldBitmap);
  g.deleteDC(memory);
  taskWords()[heldWord::pictureDC + *slot] = taskWords()[heldWord::pictureWindow + *slot] = 0;
  // The record must be cleared while the window still exists, and it then no longer names a bitmap
  // that is about to be deleted.
  if (record) record->pictureBitmap = record->pictureOldBitmap = 0;
  // Without a window record the bitmap is 0, which gives no picture and so ends in error 6100.
  const auto picture = bitmapToPicture(bitmap);
  if (bitmap) g.deleteObject(bitmap);
  windowService().destroyWindow(handle);
  if (!picture) raiseGuiError(6100, u"pict_Close: Cannot create picture");
  return pictureValue(*picture);
}

// Draws the whole picture unstretched: a 40 x 30 picture at 5,5 fills the rectangle 5,5 to 45,35.
// A null point means 0,0. An unreadable picture gets size 0 here and is left for drawPicture to
// report.
void CVX_XGI_STDCALL pict_DrawEx_0(long window, long picture, const pnt_struct* point, int mode,
                                   int palette) {
  const auto layout = picture ? readDibLayout(pictureData(picture)) : std::nullopt;
  const pnt_struct at = point ? *point : pnt_struct{};
  const std::int32_t w = layout ? layout->width : 0, h = layout ? layout->height : 0;
  drawPicture(window, picture, {at.x, at.y, at.x + w, at.y + h}, nullptr, mode, palette != 0);
}

// Stretches the source part over the destination rectangle. A null source means the whole picture,
// and a null destination is an empty rectangle at 0,0.
void CVX_XGI_STDCALL pict_DrawEx_1(long window, long picture, const rect_struct* destination,
                                   const rect_struct* source, int mode, int palette) {
  const rect_struct d = destination ? *destination : rect_struct{};
  const auto layout = picture ? readDibLayout(pictureData(picture)) : std::nullopt;
  const rect_struct whole{0, 0, layout ? layout->width : 0, layout ? layout->height : 0};
  drawPicture(window, picture, {d.left, d.top, d.right, d.bottom}, source ? source : &whole, mode,
              palette != 0);
}

long CVX_XGI_STDCALL pict_GetFromWin(long window, const rect_struct* rect) {
  // The window's type is tested only while validation is on; a window without a drawing record
  // yields 0 below in either case.
  if (state().validation && win_GetType(window) == wintype::picture)
    raiseGuiError(6001, u"pict_Draw: Unsupported window type");
  if (!drawingRecord(window, u"pict_Draw")) return 0;
  const rect_struct r = rect ? *rect : rect_struct{};
  const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0 || static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > largestPixelBlock / 4)
    raiseGuiError(6002, u"Not enough memory");
  platform::nativeGraphics& g = graphicsService();
  std::optional<std::vector<std::uint8_t>> picture;
  {
    // The inner block ends the context's life before the final result is tested, while the palette
    // query and the copying inside it still have it.
    drawingContext context(window);
    const platform::gdiHandle memory = context.dc() ? g.createMemoryDC(context.dc()) : 0;
    if (!memory) raiseGuiError(6103, u"pict_GetFromWin: Cannot create compatible DC");
    const auto header =
        dibInitHeader(w, h, g.deviceCaps(context.dc(), platform::nativeGraphics::bitsPerPixel));
    const platform::gdiHandle screenFormat = g.createDibBitmap(context.dc(), header, false);
    // As in pict_Open, the bitmap of the screen's depth is selected first so that the copy made
    // from this context takes its colours.
    const platform::gdiHandle initial = screenFormat ? g.select(memory, screenFormat) : 0;
    const platform::gdiHandle copy = initial ? g.createCompatibleBitmap(memory, w, h) : 0;
    if (copy) {
      g.select(memory, copy);
      g.bitBlt(memory, {0, 0, w, h}, context.dc(), {r.left, r.top}, sourceCopy);
    }
    // This frees the copy for reading, or the format bitmap when no copy could be made; the error
    // for a missing copy waits until both the context and the format bitmap are gone.
    if (initial) g.select(memory, initial);
    g.deleteDC(memory);
    if (screenFormat) g.deleteObject(screenFormat);
    if (!copy) raiseGuiError(6002, u"Not enough memory");
    // An 8-bit screen's colours are the system palette's: the picture's colour table is a copy
    // of its 256 entries.
    std::vector<platform::paletteEntry> systemColours;
    if (loadU16(&header[14]) == 8) {
      systemColours = g.systemPaletteEntries(context.dc(), 256);
      // The system may return fewer than 256 entries; the rest are filled up so that the palette
      // covers each 8-bit index.
      systemColours.resize(256);
    }
    picture = bitmapToPicture(copy, systemColours);
    g.deleteObject(copy);
  }
  if (!picture) raiseGuiError(6100, u"pict_Draw: Cannot create device bitmap");
  return pictureValue(*picture);
}

// An unusable picture gives 0 instead of an error. The device bitmap is not recorded anywhere
// here, so deleting it is left to the caller.
unsigned CVX_XGI_STDCALL pict_ToBmpHandle(long picture) {
  const byteView dib = pictureData(picture);
  if (!picture || !readDibLayout(dib)) return 0;
  platform::nativeGraphics& g = graphicsService();
  const platform::windowHandle screen = windowService().desktopWindow();
  const platform::gdiHandle dc = g.windowDC(screen);
  const platform::gdiHandle bitmap = dc ? g.createDibBitmap(dc, dib, true) : 0;
  if (dc) g.releaseDC(screen, dc);
  return bitmap;
}

long CVX_XGI_STDCALL pict_GetFromRes(const void* module, unsigned id) {
  // A null module stands for the program itself, and only the low 16 bits of the id are used.
  const auto bytes = platform::findResource(moduleOrProgram(module), platform::resourceType::bitmap,
                                            static_cast<std::uint16_t>(id));
  if (!bytes) raiseGuiError(6054, u"pict_GetFromRes: Cannot find bitmap in resources");
  // A resource is outside data like a file: only a valid bitmap becomes a picture.
  const auto layout = readDibLayout(*bytes);
  if (!layout) raiseGuiError(6101, u"pict_GetFromRes: Cannot load picture");
  // The value ends where the bitmap's data ends, so padding behind it in the resource is not
  // copied.
  return pictureValue(bytes->first(layout->dataBytes));
}

long CVX_XGI_STDCALL pict_GetFromRes(unsigned id) {
  return pict_GetFromRes(nullptr, id);
}

// Unlike the form without a size, this one raises 6100 both for a missing resource and for an
// unusable one. The last argument has no effect.
long CVX_XGI_STDCALL pict_GetFromRes(const void* module, unsigned id, int width, int height, unsigned) {
  const auto bytes = platform::findResource(moduleOrProgram(module), platform::resourceType::bitmap,
                                            static_cast<std::uint16_t>(id));
  const auto picture = bytes ? pictureAtSize(*bytes, width, height) : std::nullopt;
  if (!picture) raiseGuiError(6100, u"pict_GetFromRes: Cannot create picture");
  return pictureValue(*picture);
}

long CVX_XGI_STDCALL pict_GetFromRes(unsigned id, int width, int height, unsigned flags) {
  return pict_GetFromRes(nullptr, id, width, height, flags);
}

// Reads a file at a given size, with 0 keeping that side as it is. An unreadable file, a bad image
// and a failed stretch all raise 6100.
long CVX_XGI_STDCALL pict_Load(const char16_t* fileName, int width, int height, unsigned) {
  // The 4096 bytes above the largest pixel block leave room for the headers and the colour table,
  // which takes 1024 bytes at 256 colours.
  const fileContents file = fileBytes(fileName, largestPixelBlock + 4096);
  // A failed read is turned into a parse error, so one test on the next line covers both.
  const parsedPicture image = file ? readPictureImage(file.bytes) : parsedPicture{{6101, {}}, {}};
  const auto picture = image.error ? std::nullopt : pictureAtSize(image.dib, width, height);
  if (!picture) raiseGuiError(6100, u"pict_Load: Cannot create picture");
  return pictureValue(*picture);
}

} // namespace CVX_XGI
