// nativeGraphics over the Win32 graphics device interface: objects are GDI pens, brushes, fonts
// and regions made from their logical records, contexts are window and paint contexts, and every
// drawing call is the GDI call of the same name; memory contexts, device and device-independent
// bitmaps, and Windows-format and enhanced metafiles likewise. Compiled by the cross compiler only.
#include "platform/windowing/nativeGraphics.h"
#include "win32Ui.h"

#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace cvx::platform {

// Passes drawing requests to GDI, converting handles, points and records between the interface's
// types and the Windows ones. Handles cross as plain words through handleOf and wordOf, so a null
// handle from a failed GDI call reaches the caller as 0. The class has no data of its own:
// selected objects, modes and the current position live in the device context, so the order of
// calls on one context matters. Packed bitmaps pass through dibBitsOffset before GDI reads them,
// and the context of a running paint comes from the window service through win32PaintContext.
// Objects, contexts and metafiles created here stay with the caller until the matching delete or
// release call.
static_assert(sizeof(LOGFONTW) == std::tuple_size_v<logicalFontRecord>);
// Arrays of points are handed to GDI by casting the pointer, in pointsOf and in the two coordinate
// conversions, so a nativePoint must be exactly as large as a POINT or every element after the
// first would be read from the wrong place.
static_assert(sizeof(POINT) == sizeof(nativePoint) && sizeof(RECT) == sizeof(nativeRect));
// Raster operations, background modes and capability indices reach GDI as the numbers the caller
// gave, with no translation table between. These checks stop the build if an agreed number differs
// from the Windows constant.
static_assert(RC_BITBLT == 1 && RGN_AND == 1 && TRANSPARENT == 1 && OPAQUE == 2 && FLOODFILLBORDER == 0);
static_assert(HORZRES == nativeGraphics::horizontalResolution &&
              VERTRES == nativeGraphics::verticalResolution && BITSPIXEL == nativeGraphics::bitsPerPixel &&
              PLANES == nativeGraphics::planes && LOGPIXELSX == nativeGraphics::pixelsPerInchX &&
              LOGPIXELSY == nativeGraphics::pixelsPerInchY);
// These sizes are those of the 32-bit structures; METAFILEPICT ends in a handle, so it would be
// larger than 16 bytes in a 64-bit build. The two bitmap header sizes also matter to
// dibBitsOffset, which tells the formats apart by them.
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPCOREHEADER) == 12 &&
              sizeof(ENHMETAHEADER) == 108 && sizeof(METAFILEPICT) == 16 && MM_ANISOTROPIC == 8);

namespace {

// The 32-bit word is first widened to pointer size, because casting an integer of another width
// straight to a pointer is not portable between builds. A word of 0 becomes a null handle.
template <typename T> T handleOf(std::uint32_t value) {
  return reinterpret_cast<T>(static_cast<std::uintptr_t>(value));
}

// The reverse of handleOf: the pointer-sized value is cut to the width of gdiHandle. Null stays 0,
// which is how the creating methods report failure.
template <typename T> gdiHandle wordOf(T handle) {
  return static_cast<gdiHandle>(reinterpret_cast<std::uintptr_t>(handle));
}

HDC dcOf(gdiHandle dc) {
  return handleOf<HDC>(dc);
}

const POINT* pointsOf(std::span<const nativePoint> points) {
  return reinterpret_cast<const POINT*>(points.data());
}

// Where the rows of a packed bitmap start: after its header and colour table (and the three
// masks of a 40-byte header with bit fields); 0 when the header does not fit the bytes.
std::size_t dibBitsOffset(std::span<const std::uint8_t> dib) {
  // Even the smaller of the two headers needs 12 bytes, and the size field read next takes the
  // first four of them. A shorter span ends here, before anything is read.
  if (dib.size() < sizeof(BITMAPCOREHEADER)) return 0;
  DWORD headerSize;
  // Headers are copied out rather than read through a cast pointer, because the bytes of a span
  // need not be aligned for a DWORD.
  std::memcpy(&headerSize, dib.data(), 4);
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, dib.data(), sizeof core);
    // A core header has no field for the number of colours, so the table is always full for its
    // depth, with three bytes an entry. At 4 bits that is 16 entries, and the rows start at 12 +
    // 16 * 3 = 60; above 8 bits there is no table.
    const std::size_t colours = core.bcBitCount <= 8 ? std::size_t{1} << core.bcBitCount : 0;
    const std::size_t offset = headerSize + colours * sizeof(RGBTRIPLE);
    return offset <= dib.size() ? offset : 0;
  }
  // Longer headers are accepted because they begin with the same 40 bytes, but the claimed size
  // must lie within the data, since the offset is counted from it.
  if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > dib.size()) return 0;
  BITMAPINFOHEADER info;
  std::memcpy(&info, dib.data(), sizeof info);
  // A colour count of 0 means a full table for depths up to 8 bits and no table above that. A
  // 4-bit bitmap with a 40-byte header and a count of 0 has 16 entries of four bytes, so its rows
  // start at 40 + 64 = 104.
  std::size_t colours = info.biClrUsed != 0    ? info.biClrUsed
                        : info.biBitCount <= 8 ? 1u << info.biBitCount
                                               : 0;
  // The count is a 32-bit value taken from the data. Without this limit, a count such as
  // 0x40000000 times four would wrap to 0 in a 32-bit size_t, and the final check against the
  // length would pass on a wrong offset.
  if (colours > 256) return 0;
  std::size_t offset = headerSize + colours * sizeof(RGBQUAD);
  // The three masks are separate DWORDs only after the 40-byte header; longer headers hold them in
  // their own fields. A 16-bit bitmap with masks and no colour table thus starts its rows at 40 +
  // 12 = 52.
  if (info.biCompression == BI_BITFIELDS && headerSize == sizeof(BITMAPINFOHEADER)) offset += 12;
  return offset <= dib.size() ? offset : 0;
}

// The header is used in place, so the result is valid only as long as the span's bytes. Callers
// run dibBitsOffset first, which establishes that header and colour table lie within them.
const BITMAPINFO* infoOf(std::span<const std::uint8_t> dib) {
  return reinterpret_cast<const BITMAPINFO*>(dib.data());
}

// Copies unit by unit, which keeps UTF-16 intact because wchar_t is 16 bits on Windows. The copy
// also supplies the terminating zero that the file calls need and a string view does not promise.
std::wstring widePath(std::u16string_view path) {
  return std::wstring(path.begin(), path.end());
}

class win32Graphics final : public nativeGraphics {
public:
  gdiHandle createPen(const logicalPen& pen) override {
    return wordOf(CreatePen(pen.style, pen.width, pen.colour));
  }
  gdiHandle createBrush(const logicalBrush& brush) override {
    const LOGBRUSH native{brush.style, brush.colour, static_cast<ULONG_PTR>(brush.hatch)};
    return wordOf(CreateBrushIndirect(&native));
  }
  // The font record is an opaque copy of LOGFONTW, carried over whole. The size check at the top
  // of the file makes this copy and the one in fontOf fit exactly.
  gdiHandle createFont(const logicalFontRecord& font) override {
    LOGFONTW native;
    std::memcpy(&native, font.data(), sizeof native);
    return wordOf(CreateFontIndirectW(&native));
  }
  gdiHandle createRectRegion(const nativeRect& rect) override {
    return wordOf(CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom));
  }
  // The result replaces the contents of the first region, which GDI allows to be both source and
  // destination; the second is left as it was. An empty intersection still counts as success,
  // since only ERROR is a failure.
  bool intersectRegion(gdiHandle into, gdiHandle other) override {
    return CombineRgn(handleOf<HRGN>(into), handleOf<HRGN>(into), handleOf<HRGN>(other), RGN_AND) != ERROR;
  }
  bool deleteObject(gdiHandle object) override { return DeleteObject(handleOf<HGDIOBJ>(object)) != 0; }
  gdiHandle createPalette(std::span<const paletteEntry> entries) override {
    // An empty list would make the size below wrap around, and the entry count must fit the 16-bit
    // palNumEntries. Both cases answer 0 without calling GDI.
    if (entries.empty() || entries.size() > 0xFFFF) return 0;
    // The record's one entry is followed by the others.
    std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + (entries.size() - 1) * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
      palette->palPalEntry[i] = {entries[i].red, entries[i].green, entries[i].blue, entries[i].flags};
    return wordOf(CreatePalette(palette));
  }
  std::vector<paletteEntry> systemPaletteEntries(gdiHandle dc, std::uint32_t count) const override {
    std::vector<PALETTEENTRY> native(count);
    // With no buffer GDI answers how many entries exist instead of copying any, so a count of 0 is
    // kept away from the call. The loop below is bounded by both numbers and never reads past the
    // buffer.
    const UINT got = count ? GetSystemPaletteEntries(dcOf(dc), 0, count, native.data()) : 0;
    std::vector<paletteEntry> entries;
    for (UINT i = 0; i < got && i < count; ++i)
      entries.push_back({native[i].peRed, native[i].peGreen, native[i].peBlue, native[i].peFlags});
    return entries;
  }
  // Answers the palette selected before, which the caller should select again before deleting its
  // own. Selecting alone changes no colours on the device; realizePalette does the mapping.
  gdiHandle selectPalette(gdiHandle dc, gdiHandle palette, bool background) override {
    return wordOf(SelectPalette(dcOf(dc), handleOf<HPALETTE>(palette), background ? TRUE : FALSE));
  }
  std::int32_t realizePalette(gdiHandle dc) override {
    const UINT changed = RealizePalette(dcOf(dc));
    // The answer is the number of entries remapped. GDI_ERROR is folded into 0, so a caller cannot
    // tell a failure from a palette that needed no change.
    return changed == GDI_ERROR ? 0 : static_cast<std::int32_t>(changed);
  }
  std::optional<logicalPen> penOf(gdiHandle pen) const override {
    LOGPEN native;
    // GetObjectW answers the number of bytes it stored. Anything but the full record means the
    // handle is not a pen of this form, and the fields must not be read; brushOf, fontOf and
    // bitmapOf use the same test.
    if (GetObjectW(handleOf<HGDIOBJ>(pen), sizeof native, &native) != sizeof native) return std::nullopt;
    // GDI keeps the width of a pen in a POINT of which only x is used.
    return logicalPen{static_cast<std::int32_t>(native.lopnStyle), native.lopnWidth.x, native.lopnColor};
  }
  std::optional<logicalBrush> brushOf(gdiHandle brush) const override {
    LOGBRUSH native;
    if (GetObjectW(handleOf<HGDIOBJ>(brush), sizeof native, &native) != sizeof native) return std::nullopt;
    return logicalBrush{native.lbStyle, native.lbColor, static_cast<std::int32_t>(native.lbHatch)};
  }
  std::optional<logicalFontRecord> fontOf(gdiHandle font) const override {
    LOGFONTW native;
    if (GetObjectW(handleOf<HGDIOBJ>(font), sizeof native, &native) != sizeof native) return std::nullopt;
    logicalFontRecord record;
    std::memcpy(record.data(), &native, sizeof native);
    return record;
  }

  gdiHandle windowDC(windowHandle window) override { return wordOf(GetDC(handleOf<HWND>(window))); }
  // Gives back a context from windowDC and needs the same window. Contexts made by createMemoryDC
  // go to deleteDC instead.
  bool releaseDC(windowHandle window, gdiHandle dc) override {
    return ReleaseDC(handleOf<HWND>(window), dcOf(dc)) != 0;
  }
  // No context is created here. The window service keeps the one that BeginPaint returned, and the
  // answer is 0 when the window has no paint open, so beginPaint must come first.
  gdiHandle paintDC(windowHandle window) override {
    return static_cast<gdiHandle>(win32PaintContext(window));
  }
  // Nothing to release: the context belongs to the window service, whose endPaint hands it back to
  // Windows.
  void paintEnded(windowHandle) override {}
  // Answers the object that was replaced. The caller keeps it and selects it again before deleting
  // its own, because GDI objects should not be deleted while selected in a context.
  gdiHandle select(gdiHandle dc, gdiHandle object) override {
    return wordOf(SelectObject(dcOf(dc), handleOf<HGDIOBJ>(object)));
  }
  // GDI copies the region, so the caller still owns the handle and may delete it afterwards. A
  // region of 0 removes the clipping.
  bool selectClip(gdiHandle dc, gdiHandle region) override {
    return SelectClipRgn(dcOf(dc), handleOf<HRGN>(region)) != ERROR;
  }
  // This setter and those below answer the previous value, so a caller can change a mode, draw and
  // put the old one back.
  std::int32_t setDrawMode(gdiHandle dc, std::int32_t rop2) override { return SetROP2(dcOf(dc), rop2); }
  std::int32_t setMapMode(gdiHandle dc, std::int32_t mode) override { return SetMapMode(dcOf(dc), mode); }
  std::int32_t setBackMode(gdiHandle dc, std::int32_t mode) override { return SetBkMode(dcOf(dc), mode); }
  std::uint32_t setBackColor(gdiHandle dc, std::uint32_t colour) override {
    return SetBkColor(dcOf(dc), colour);
  }
  std::uint32_t setTextColor(gdiHandle dc, std::uint32_t colour) override {
    return SetTextColor(dcOf(dc), colour);
  }
  std::uint32_t setTextAlign(gdiHandle dc, std::uint32_t align) override {
    return SetTextAlign(dcOf(dc), align);
  }
  std::int32_t drawMode(gdiHandle dc) const override { return GetROP2(dcOf(dc)); }
  std::int32_t mapMode(gdiHandle dc) const override { return GetMapMode(dcOf(dc)); }
  std::uint32_t textColor(gdiHandle dc) const override { return GetTextColor(dcOf(dc)); }
  std::uint32_t backColor(gdiHandle dc) const override { return GetBkColor(dcOf(dc)); }
  std::int32_t backMode(gdiHandle dc) const override { return GetBkMode(dcOf(dc)); }

  // Sets one of the four parts of the mapping between logical and device coordinates. The extents
  // have an effect only in the isotropic and anisotropic map modes, so setMapMode has to come
  // before them. A value outside the enumeration answers false.
  bool setScale(gdiHandle dc, scalePart part, const nativePoint& value) override {
    switch (part) {
    case scalePart::windowOrg:
      return SetWindowOrgEx(dcOf(dc), value.x, value.y, nullptr) != 0;
    case scalePart::windowExt:
      return SetWindowExtEx(dcOf(dc), value.x, value.y, nullptr) != 0;
    case scalePart::viewportOrg:
      return SetViewportOrgEx(dcOf(dc), value.x, value.y, nullptr) != 0;
    case scalePart::viewportExt:
      return SetViewportExtEx(dcOf(dc), value.x, value.y, nullptr) != 0;
    }
    return false;
  }
  // Reads what setScale writes. Origins come from GDI as a POINT and extents as a SIZE, so extents
  // are moved into the point to share one way out. The caller's value is left alone when the call
  // fails.
  bool scale(gdiHandle dc, scalePart part, nativePoint& value) const override {
    POINT point{};
    SIZE size{};
    bool ok = false;
    switch (part) {
    case scalePart::windowOrg:
      ok = GetWindowOrgEx(dcOf(dc), &point) != 0;
      break;
    case scalePart::windowExt:
      ok = GetWindowExtEx(dcOf(dc), &size) != 0;
      point = {size.cx, size.cy};
      break;
    case scalePart::viewportOrg:
      ok = GetViewportOrgEx(dcOf(dc), &point) != 0;
      break;
    case scalePart::viewportExt:
      ok = GetViewportExtEx(dcOf(dc), &size) != 0;
      point = {size.cx, size.cy};
      break;
    }
    if (ok) value = {point.x, point.y};
    return ok;
  }
  // Converts the points in place, using the map mode, origins and extents the context has at the
  // time of the call; logicalToDevice is the inverse.
  bool deviceToLogical(gdiHandle dc, std::span<nativePoint> points) const override {
    return DPtoLP(dcOf(dc), reinterpret_cast<POINT*>(points.data()), static_cast<int>(points.size())) != 0;
  }
  bool logicalToDevice(gdiHandle dc, std::span<nativePoint> points) const override {
    return LPtoDP(dcOf(dc), reinterpret_cast<POINT*>(points.data()), static_cast<int>(points.size())) != 0;
  }

  bool rectangle(gdiHandle dc, const nativeRect& r) override {
    return Rectangle(dcOf(dc), r.left, r.top, r.right, r.bottom) != 0;
  }
  bool ellipse(gdiHandle dc, const nativeRect& r) override {
    return Ellipse(dcOf(dc), r.left, r.top, r.right, r.bottom) != 0;
  }
  bool moveTo(gdiHandle dc, std::int32_t x, std::int32_t y) override {
    return MoveToEx(dcOf(dc), x, y, nullptr) != 0;
  }
  bool lineTo(gdiHandle dc, std::int32_t x, std::int32_t y) override { return LineTo(dcOf(dc), x, y) != 0; }
  // The start and end points need not lie on the curve. GDI takes the ray from the centre of the
  // rectangle through each of them and draws between the two crossings, in the arc direction of
  // the context; pie does the same and joins the ends to the centre.
  bool arc(gdiHandle dc, const nativeRect& r, const nativePoint& start, const nativePoint& end) override {
    return Arc(dcOf(dc), r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y) != 0;
  }
  bool pie(gdiHandle dc, const nativeRect& r, const nativePoint& start, const nativePoint& end) override {
    return Pie(dcOf(dc), r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y) != 0;
  }
  // The corner holds the width and height of the ellipse that rounds the corners, not a radius: 10
  // by 10 gives corners with a radius of 5.
  bool roundRect(gdiHandle dc, const nativeRect& r, const nativePoint& corner) override {
    return RoundRect(dcOf(dc), r.left, r.top, r.right, r.bottom, corner.x, corner.y) != 0;
  }
  // GDI joins the last point to the first and fills the shape with the selected brush; polyline
  // does neither.
  bool polygon(gdiHandle dc, std::span<const nativePoint> points) override {
    return Polygon(dcOf(dc), pointsOf(points), static_cast<int>(points.size())) != 0;
  }
  bool polyline(gdiHandle dc, std::span<const nativePoint> points) override {
    return Polyline(dcOf(dc), pointsOf(points), static_cast<int>(points.size())) != 0;
  }
  // Fills outward from the point until pixels of the border colour stop it, whatever other colours
  // lie in between.
  bool floodFill(gdiHandle dc, const nativePoint& at, std::uint32_t border) override {
    return ExtFloodFill(dcOf(dc), at.x, at.y, border, FLOODFILLBORDER) != 0;
  }
  bool canTransferBitmaps(gdiHandle dc) const override {
    return (GetDeviceCaps(dcOf(dc), RASTERCAPS) & RC_BITBLT) != 0;
  }
  bool setPixel(gdiHandle dc, const nativePoint& at, std::uint32_t colour) override {
    return SetPixel(dcOf(dc), at.x, at.y, colour) != CLR_INVALID;
  }
  // A point outside the clipping area answers CLR_INVALID, which is passed on as it is; callers
  // compare with that value rather than with 0, which is black.
  std::uint32_t pixel(gdiHandle dc, const nativePoint& at) const override {
    return GetPixel(dcOf(dc), at.x, at.y);
  }
  bool drawIcon(gdiHandle dc, std::uint32_t module, std::uint32_t iconId, const nativePoint& at) override {
    HICON icon = LoadIconW(handleOf<HINSTANCE>(module), MAKEINTRESOURCEW(iconId & 0xFFFF));
    if (!icon) return false;
    const bool drawn = DrawIcon(dcOf(dc), at.x, at.y, icon) != 0;
    DestroyIcon(icon);
    return drawn;
  }
  // The length is passed explicitly, so the text needs no terminating zero. Where x and y lie
  // relative to the text depends on the alignment set with setTextAlign.
  bool textOut(gdiHandle dc, std::int32_t x, std::int32_t y, std::u16string_view text) override {
    return TextOutW(dcOf(dc), x, y, reinterpret_cast<const wchar_t*>(text.data()),
                    static_cast<int>(text.size())) != 0;
  }
  std::int32_t drawText(gdiHandle dc, std::u16string_view text, const nativeRect& rect,
                        std::uint32_t flags) override {
    // A local rectangle, because DrawTextW writes to it when asked to measure. The changed
    // rectangle is not handed back; the caller gets the height of the text as the result.
    RECT area{rect.left, rect.top, rect.right, rect.bottom};
    // The text is copied: a call with DT_MODIFYSTRING may write into it.
    std::u16string copy(text);
    return DrawTextW(dcOf(dc), reinterpret_cast<wchar_t*>(copy.data()), static_cast<int>(copy.size()), &area,
                     flags);
  }
  // Measures with the font selected in the context, so the font must be selected first. Width and
  // height are written only on success.
  bool textExtent(gdiHandle dc, std::u16string_view text, std::int32_t& width,
                  std::int32_t& height) override {
    SIZE size{};
    if (!GetTextExtentPoint32W(dcOf(dc), reinterpret_cast<const wchar_t*>(text.data()),
                               static_cast<int>(text.size()), &size))
      return false;
    width = size.cx;
    height = size.cy;
    return true;
  }
  bool textMetrics(gdiHandle dc, textMetricsRecord& metrics) override {
    TEXTMETRICW native;
    if (!GetTextMetricsW(dcOf(dc), &native)) return false;
    metrics = {native.tmHeight, native.tmAscent, native.tmDescent, native.tmInternalLeading,
               native.tmExternalLeading};
    return true;
  }

  std::int32_t deviceCaps(gdiHandle dc, std::int32_t index) const override {
    return GetDeviceCaps(dcOf(dc), index);
  }
  std::int32_t saveState(gdiHandle dc) override { return SaveDC(dcOf(dc)); }
  // A positive number names the level that saveState returned and also drops every level saved
  // after it; a negative one counts back from the latest, so -1 undoes the last save.
  bool restoreState(gdiHandle dc, std::int32_t saved) override { return RestoreDC(dcOf(dc), saved) != 0; }

  // A context of 0 gives one that matches the screen. A new memory context holds a one-by-one
  // monochrome bitmap, so a bitmap must be selected into it before drawing shows anything.
  gdiHandle createMemoryDC(gdiHandle compatibleWith) override {
    return wordOf(CreateCompatibleDC(dcOf(compatibleWith)));
  }
  bool deleteDC(gdiHandle dc) override { return DeleteDC(dcOf(dc)) != 0; }
  // The colour format follows the context given. A fresh memory context still holds its monochrome
  // bitmap, so passing that one yields a monochrome bitmap; pass the window or screen context for
  // colour.
  gdiHandle createCompatibleBitmap(gdiHandle dc, std::int32_t width, std::int32_t height) override {
    return wordOf(CreateCompatibleBitmap(dcOf(dc), width, height));
  }
  // Makes a bitmap in the format of the context, with the size taken from the packed header. The
  // rows are converted and copied only when initialise is set; otherwise the contents are
  // undefined until drawn. A header that does not fit the bytes answers 0.
  gdiHandle createDibBitmap(gdiHandle dc, std::span<const std::uint8_t> dib, bool initialise) override {
    const std::size_t offset = dibBitsOffset(dib);
    if (offset == 0) return 0;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    return wordOf(CreateDIBitmap(dcOf(dc), header, initialise ? CBM_INIT : 0,
                                 initialise ? dib.data() + offset : nullptr, infoOf(dib), DIB_RGB_COLORS));
  }
  std::optional<bitmapDescription> bitmapOf(gdiHandle bitmap) const override {
    BITMAP native;
    if (GetObjectW(handleOf<HGDIOBJ>(bitmap), sizeof native, &native) != sizeof native) return std::nullopt;
    return bitmapDescription{native.bmWidth, native.bmHeight, native.bmPlanes, native.bmBitsPixel};
  }
  // The caller prepares the header with the size and depth it wants and leaves room for the rows;
  // GDI converts the bitmap to that format and fills in the colour table and rows.
  bool readBitmapRows(gdiHandle dc, gdiHandle bitmap, std::span<std::uint8_t> dib) override {
    const std::size_t offset = dibBitsOffset(dib);
    if (offset == 0) return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    // Rows of a device-independent bitmap are padded to whole DWORDs. Ten pixels at 24 bits are
    // 240 bits: (240 + 31) / 32 = 8 DWORDs, so 32 bytes a row.
    const std::size_t rows = (static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    // A height of 0 or less, which includes top-down bitmaps, is refused, since the height serves
    // as both row count and buffer size. The rows must fit behind the offset because GDI is not
    // told how long the buffer is.
    if (header.biHeight <= 0 || rows * static_cast<std::size_t>(header.biHeight) > dib.size() - offset)
      return false;
    return GetDIBits(dcOf(dc), handleOf<HBITMAP>(bitmap), 0, static_cast<UINT>(header.biHeight),
                     dib.data() + offset, reinterpret_cast<BITMAPINFO*>(dib.data()), DIB_RGB_COLORS) != 0;
  }
  bool bitBlt(gdiHandle dc, const nativeRect& d, gdiHandle source, const nativePoint& from,
              std::uint32_t rop) override {
    // GDI takes a width and height, so the edges are subtracted: left 10 and right 50 copy 40
    // columns. The source point is the upper left corner in the source context.
    return BitBlt(dcOf(dc), d.left, d.top, d.right - d.left, d.bottom - d.top, dcOf(source), from.x, from.y,
                  rop) != 0;
  }
  std::int32_t setStretchMode(gdiHandle dc, std::int32_t mode) override {
    return SetStretchBltMode(dcOf(dc), mode);
  }
  bool stretchDib(gdiHandle dc, const nativeRect& d, const nativeRect& s, std::span<const std::uint8_t> dib,
                  std::uint32_t rop) override {
    const std::size_t offset = dibBitsOffset(dib);
    if (offset == 0) return false;
    // The answer is the number of lines drawn, 0 or GDI_ERROR on failure.
    return StretchDIBits(dcOf(dc), d.left, d.top, d.right, d.bottom, s.left, s.top, s.right, s.bottom,
                         dib.data() + offset, infoOf(dib), DIB_RGB_COLORS, rop) > 0;
  }

  // A null file name keeps the recording in memory. What is drawn on the returned context is
  // recorded, not shown, until closeMetafileDC ends it.
  gdiHandle createMetafileDC(bool enhanced) override {
    return enhanced ? wordOf(CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr))
                    : wordOf(CreateMetaFileW(nullptr));
  }
  // Ends the recording and uses up the context, which must not be used or deleted afterwards. The
  // result is a metafile for deleteMetafile, and the enhanced flag must be the one given to
  // createMetafileDC, as the two kinds have separate calls.
  gdiHandle closeMetafileDC(gdiHandle dc, bool enhanced) override {
    return enhanced ? wordOf(CloseEnhMetaFile(dcOf(dc))) : wordOf(CloseMetaFile(dcOf(dc)));
  }
  bool deleteMetafile(gdiHandle metafile, bool enhanced) override {
    return enhanced ? DeleteEnhMetaFile(handleOf<HENHMETAFILE>(metafile)) != 0
                    : DeleteMetaFile(handleOf<HMETAFILE>(metafile)) != 0;
  }
  gdiHandle copyMetafile(gdiHandle metafile, bool enhanced) override {
    return enhanced ? wordOf(CopyEnhMetaFileW(handleOf<HENHMETAFILE>(metafile), nullptr))
                    : wordOf(CopyMetaFileW(handleOf<HMETAFILE>(metafile), nullptr));
  }
  std::optional<enhancedHeader> enhancedHeaderOf(gdiHandle metafile) const override {
    ENHMETAHEADER native;
    if (GetEnhMetaFileHeader(handleOf<HENHMETAFILE>(metafile), sizeof native, &native) != sizeof native)
      return std::nullopt;
    const RECTL& b = native.rclBounds;
    // The bounds are in device units of the reference device, whose size in pixels follows them,
    // so the two can be set against each other for scaling.
    return enhancedHeader{{b.left, b.top, b.right, b.bottom}, native.szlDevice.cx, native.szlDevice.cy};
  }
  // An enhanced metafile is scaled into the rectangle. A Windows-format one ignores it and draws
  // through the mapping already set on the context, so the caller sets that with setScale first.
  bool playMetafile(gdiHandle dc, gdiHandle metafile, bool enhanced, const nativeRect& r) override {
    if (!enhanced) return PlayMetaFile(dcOf(dc), handleOf<HMETAFILE>(metafile)) != 0;
    const RECT area{r.left, r.top, r.right, r.bottom};
    return PlayEnhMetaFile(dcOf(dc), handleOf<HENHMETAFILE>(metafile), &area) != 0;
  }
  std::optional<std::vector<std::uint8_t>> windowsMetafileBytes(gdiHandle metafile, bool enhanced) override {
    if (enhanced) {
      // The conversion is measured against the screen.
      HDC screen = GetDC(nullptr);
      const auto source = handleOf<HENHMETAFILE>(metafile);
      // The first call, without a buffer, asks for the size and the second fills it. Both use the
      // same map mode and reference context, so the size still holds for the second.
      const UINT size = GetWinMetaFileBits(source, 0, nullptr, MM_ANISOTROPIC, screen);
      std::vector<std::uint8_t> bytes(size);
      const bool ok =
          size != 0 && GetWinMetaFileBits(source, size, bytes.data(), MM_ANISOTROPIC, screen) == size;
      // The screen context is given back before the result is looked at, so the failing path
      // returns it too.
      ReleaseDC(nullptr, screen);
      if (!ok) return std::nullopt;
      return bytes;
    }
    const auto source = handleOf<HMETAFILE>(metafile);
    const UINT size = GetMetaFileBitsEx(source, 0, nullptr);
    std::vector<std::uint8_t> bytes(size);
    if (size == 0 || GetMetaFileBitsEx(source, size, bytes.data()) != size) return std::nullopt;
    return bytes;
  }
  gdiHandle metafileFromWindowsBytes(std::span<const std::uint8_t> bytes, bool enhanced) override {
    const auto size = static_cast<UINT>(bytes.size());
    if (!enhanced) return wordOf(SetMetaFileBitsEx(size, bytes.data()));
    // With no reference context and no picture size given, GDI measures against the screen and
    // chooses the extents itself. The bytes are copied into the new metafile.
    return wordOf(SetWinMetaFileBits(size, bytes.data(), nullptr, nullptr));
  }
  bool saveEnhancedMetafile(gdiHandle metafile, std::u16string_view path) override {
    const std::wstring name = widePath(path);
    // Copying to a named file is what writes it to disk. The handle returned refers to that file,
    // and deleting the handle below frees it while the file stays.
    HENHMETAFILE copy = CopyEnhMetaFileW(handleOf<HENHMETAFILE>(metafile), name.c_str());
    if (!copy) return false;
    DeleteEnhMetaFile(copy);
    return true;
  }
  gdiHandle loadEnhancedMetafile(std::u16string_view path) override {
    const std::wstring name = widePath(path);
    return wordOf(GetEnhMetaFileW(name.c_str()));
  }
};

} // namespace

// The one instance is built on the first call and lives until the program ends, so callers may
// keep the reference.
nativeGraphics& win32GraphicsService() {
  static win32Graphics service;
  return service;
}

} // namespace cvx::platform
