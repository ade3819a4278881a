// The headless graphics service's metafiles: recording contexts that keep Windows-format
// records, playing them onto another context, their Windows-format bytes both ways, and the
// enhanced-metafile file (header, one comment record with the Windows-format bytes, end record).
#include "headlessGraphics.h"
#include "platform/textEncoding.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace cvx::platform {

namespace {

constexpr std::size_t wmfHeaderSize = 18, emfHeaderSize = 108;
constexpr std::uint32_t emfSignature = 0x464D4520, emfHeaderType = 1, emfCommentType = 70, emfEndType = 14;
// Metafiles larger than this are refused when read.
constexpr std::size_t largestMetafile = std::size_t{64} << 20;

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  putU16(out, static_cast<std::uint16_t>(v));
  putU16(out, static_cast<std::uint16_t>(v >> 16));
}

void storeU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getU32(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, in.data() + at, 4);
  return v;
}

std::uint16_t getU16(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, in.data() + at, 2);
  return v;
}

using metaRecord = headlessGraphics::metaRecord;

std::vector<std::uint8_t> windowsBytes(const std::vector<metaRecord>& records) {
  std::vector<std::uint8_t> body;
  std::uint32_t largest = 3, objects = 0;
  for (const metaRecord& r : records) {
    const auto words = static_cast<std::uint32_t>(3 + r.parameters.size());
    largest = std::max(largest, words);
    if (r.function == 0x02FA || r.function == 0x02FC) ++objects;
    putU32(body, words);
    putU16(body, r.function);
    for (const std::uint16_t p : r.parameters) putU16(body, p);
  }
  putU32(body, 3);
  putU16(body, 0);
  std::vector<std::uint8_t> out;
  putU16(out, 1);
  putU16(out, wmfHeaderSize / 2);
  putU16(out, 0x0300);
  putU32(out, static_cast<std::uint32_t>((wmfHeaderSize + body.size()) / 2));
  putU16(out, static_cast<std::uint16_t>(objects));
  putU32(out, largest);
  putU16(out, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The records of Windows-format bytes; nothing when the header or a record does not fit them or
// the end record is missing.
std::optional<std::vector<metaRecord>> readWindowsBytes(std::span<const std::uint8_t> in) {
  if (in.size() < wmfHeaderSize || in.size() > largestMetafile || getU16(in, 2) != wmfHeaderSize / 2)
    return std::nullopt;
  std::vector<metaRecord> records;
  std::size_t at = wmfHeaderSize;
  while (at + 6 <= in.size()) {
    const std::uint32_t words = getU32(in, at);
    const std::uint16_t function = getU16(in, at + 4);
    if (words < 3 || words > (in.size() - at) / 2) return std::nullopt;
    if (function == 0) return records;
    metaRecord r{function, {}};
    for (std::size_t i = 0; i < words - 3; ++i) r.parameters.push_back(getU16(in, at + 6 + 2 * i));
    records.push_back(std::move(r));
    at += std::size_t{words} * 2;
  }
  return std::nullopt;
}

std::int32_t signedWord(std::uint16_t w) {
  return static_cast<std::int16_t>(w);
}

// The inclusive device bounds of what the records draw ({0, 0, -1, -1} when nothing).
nativeRect drawnBounds(const std::vector<metaRecord>& records) {
  bool any = false;
  nativeRect b{0, 0, -1, -1};
  const auto add = [&](std::int32_t x, std::int32_t y) {
    if (!any) b = {x, y, x, y};
    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    any = true;
  };
  std::int32_t penX = 0, penY = 0;
  for (const metaRecord& r : records) {
    const auto& p = r.parameters;
    switch (r.function) {
    case 0x041B: // rectangle, ellipse: bottom, right, top, left
    case 0x0418:
    case 0x061C:
    case 0x0817:
    case 0x081A: {
      const std::size_t n = p.size();
      if (n < 4) break;
      add(signedWord(p[n - 1]), signedWord(p[n - 2]));
      add(signedWord(p[n - 3]) - 1, signedWord(p[n - 4]) - 1);
      break;
    }
    case 0x0214: // move to: y, x
      if (p.size() >= 2) penX = signedWord(p[1]), penY = signedWord(p[0]);
      break;
    case 0x0213: // line to
      if (p.size() >= 2) {
        add(penX, penY);
        add(signedWord(p[1]), signedWord(p[0]));
        penX = signedWord(p[1]), penY = signedWord(p[0]);
      }
      break;
    case 0x041F: // pixel: colour, y, x
      if (p.size() >= 4) add(signedWord(p[3]), signedWord(p[2]));
      break;
    case 0x0324: // polygon, polyline: count, x, y, ...
    case 0x0325:
      for (std::size_t i = 1; i + 1 < p.size() && i / 2 < p[0]; i += 2)
        add(signedWord(p[i]), signedWord(p[i + 1]));
      break;
    default:
      break;
    }
  }
  return b;
}

} // namespace

void headlessGraphics::record(gdiHandle dc, std::uint16_t function, std::vector<std::uint16_t> parameters) {
  context* c = find(dc);
  if (c && c->recording) c->records.push_back({function, std::move(parameters)});
}

void headlessGraphics::recordObject(gdiHandle dc, gdiHandle handle) {
  context* c = find(dc);
  if (!c || !c->recording) return;
  // Each selection creates the object anew in the metafile and selects it by its table index.
  if (const auto pen = penOf(handle)) {
    record(dc, 0x02FA,
           {static_cast<std::uint16_t>(pen->style), static_cast<std::uint16_t>(pen->width), 0,
            static_cast<std::uint16_t>(pen->colour), static_cast<std::uint16_t>(pen->colour >> 16)});
  } else if (const auto brush = brushOf(handle)) {
    record(dc, 0x02FC,
           {static_cast<std::uint16_t>(brush->style), static_cast<std::uint16_t>(brush->colour),
            static_cast<std::uint16_t>(brush->colour >> 16), static_cast<std::uint16_t>(brush->hatch)});
  } else {
    return; // stock objects and fonts are not recorded
  }
  record(dc, 0x012D, {static_cast<std::uint16_t>(c->recordedObjects++)});
}

gdiHandle headlessGraphics::createMetafileDC(bool enhanced) {
  context c;
  c.recording = true;
  c.enhanced = enhanced;
  contexts_.emplace(nextContext_, c);
  note(nextContext_, enhanced ? "enhanced metafile" : "metafile");
  return nextContext_++;
}

gdiHandle headlessGraphics::newMetafile(bool enhanced, std::vector<metaRecord> records) {
  metafiles_.emplace(nextMetafile_, metafile{enhanced, std::move(records)});
  return nextMetafile_++;
}

gdiHandle headlessGraphics::closeMetafileDC(gdiHandle dc, bool enhanced) {
  context* c = find(dc);
  if (!c || !c->recording || c->enhanced != enhanced) return 0;
  note(dc, "closed");
  std::vector<metaRecord> records = std::move(c->records);
  contexts_.erase(dc);
  return newMetafile(enhanced, std::move(records));
}

bool headlessGraphics::deleteMetafile(gdiHandle handle, bool enhanced) {
  const auto found = metafiles_.find(handle);
  if (found == metafiles_.end() || found->second.enhanced != enhanced) return false;
  metafiles_.erase(found);
  return true;
}

gdiHandle headlessGraphics::copyMetafile(gdiHandle handle, bool enhanced) {
  const auto found = metafiles_.find(handle);
  if (found == metafiles_.end() || found->second.enhanced != enhanced) return 0;
  return newMetafile(enhanced, found->second.records);
}

std::optional<nativeGraphics::enhancedHeader> headlessGraphics::enhancedHeaderOf(gdiHandle handle) const {
  const auto found = metafiles_.find(handle);
  if (found == metafiles_.end() || !found->second.enhanced) return std::nullopt;
  return enhancedHeader{drawnBounds(found->second.records), 1024, 768};
}

bool headlessGraphics::play(gdiHandle dc, const std::vector<metaRecord>& records) {
  std::vector<gdiHandle> created;
  const context* c = find(dc);
  if (!c) return false;
  const drawingState before = *c;
  for (const metaRecord& r : records) {
    const auto& p = r.parameters;
    const auto at = [&](std::size_t i) { return i < p.size() ? signedWord(p[i]) : 0; };
    const auto colour = [&](std::size_t i) {
      return static_cast<std::uint32_t>(i + 1 < p.size() ? p[i] | p[i + 1] << 16 : 0);
    };
    switch (r.function) {
    case 0x041B:
      rectangle(dc, {at(3), at(2), at(1), at(0)});
      break;
    case 0x0418:
      ellipse(dc, {at(3), at(2), at(1), at(0)});
      break;
    case 0x061C:
      roundRect(dc, {at(5), at(4), at(3), at(2)}, {at(1), at(0)});
      break;
    case 0x0817:
      arc(dc, {at(7), at(6), at(5), at(4)}, {at(3), at(2)}, {at(1), at(0)});
      break;
    case 0x081A:
      pie(dc, {at(7), at(6), at(5), at(4)}, {at(3), at(2)}, {at(1), at(0)});
      break;
    case 0x0214:
      moveTo(dc, at(1), at(0));
      break;
    case 0x0213:
      lineTo(dc, at(1), at(0));
      break;
    case 0x041F:
      setPixel(dc, {at(3), at(2)}, colour(0));
      break;
    case 0x0324:
    case 0x0325: {
      std::vector<nativePoint> points;
      for (std::size_t i = 1; i + 1 < p.size() && points.size() < p[0]; i += 2)
        points.push_back({at(i), at(i + 1)});
      if (r.function == 0x0324)
        polygon(dc, points);
      else
        polyline(dc, points);
      break;
    }
    case 0x0521: {
      const std::size_t count = p.empty() ? 0 : p[0];
      const std::size_t words = (count + 1) / 2;
      if (p.size() < 1 + words + 2) break;
      std::u16string text;
      for (std::size_t i = 0; i < count; ++i)
        text.push_back(static_cast<char16_t>((p[1 + i / 2] >> (8 * (i % 2))) & 0xFF));
      textOut(dc, at(1 + words + 1), at(1 + words), text);
      break;
    }
    case 0x0104:
      setDrawMode(dc, at(0));
      break;
    case 0x0103:
      setMapMode(dc, at(0));
      break;
    case 0x0102:
      setBackMode(dc, at(0));
      break;
    case 0x0201:
      setBackColor(dc, colour(0));
      break;
    case 0x0209:
      setTextColor(dc, colour(0));
      break;
    case 0x020B:
    case 0x020C:
    case 0x020D:
    case 0x020E:
      setScale(dc, static_cast<scalePart>(r.function - 0x020B), {at(1), at(0)});
      break;
    case 0x02FA:
      created.push_back(createPen({at(0), at(1), colour(3)}));
      break;
    case 0x02FC:
      created.push_back(createBrush({static_cast<std::uint32_t>(at(0)), colour(1), at(3)}));
      break;
    case 0x012D:
      if (!p.empty() && p[0] < created.size()) select(dc, created[p[0]]);
      break;
    default:
      break; // records this model does not draw
    }
  }
  // The objects the metafile made go, and the context gets back what it held before.
  if (find(dc)) {
    select(dc, before.pen ? before.pen : stockPen);
    select(dc, before.brush ? before.brush : stockBrush);
  }
  for (const gdiHandle object : created) deleteObject(object);
  return true;
}

bool headlessGraphics::playMetafile(gdiHandle dc, gdiHandle handle, bool enhanced, const nativeRect& rect) {
  const auto found = metafiles_.find(handle);
  if (!find(dc) || found == metafiles_.end() || found->second.enhanced != enhanced) return false;
  note(dc, std::string(enhanced ? "play enhanced metafile into " : "play metafile into ") +
               std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) +
               "," + std::to_string(rect.bottom));
  const std::vector<metaRecord> records = found->second.records; // playing may record into a metafile
  return play(dc, records);
}

std::optional<std::vector<std::uint8_t>> headlessGraphics::windowsMetafileBytes(gdiHandle handle,
                                                                                bool enhanced) {
  const auto found = metafiles_.find(handle);
  if (found == metafiles_.end() || found->second.enhanced != enhanced) return std::nullopt;
  return windowsBytes(found->second.records);
}

gdiHandle headlessGraphics::metafileFromWindowsBytes(std::span<const std::uint8_t> bytes, bool enhanced) {
  auto records = readWindowsBytes(bytes);
  if (!records) return 0;
  return newMetafile(enhanced, std::move(*records));
}

bool headlessGraphics::saveEnhancedMetafile(gdiHandle handle, std::u16string_view path) {
  const auto found = metafiles_.find(handle);
  if (found == metafiles_.end() || !found->second.enhanced) return false;
  const std::vector<std::uint8_t> wmf = windowsBytes(found->second.records);
  const nativeRect bounds = drawnBounds(found->second.records);
  std::vector<std::uint8_t> out;
  putU32(out, emfHeaderType);
  putU32(out, emfHeaderSize);
  for (const std::int32_t v : {bounds.left, bounds.top, bounds.right, bounds.bottom})
    putU32(out, static_cast<std::uint32_t>(v));
  for (const std::int32_t v : {bounds.left, bounds.top, bounds.right, bounds.bottom}) // frame, 0.01 mm
    putU32(out, static_cast<std::uint32_t>(v * 2540 / 96));
  putU32(out, emfSignature);
  putU32(out, 0x10000);
  putU32(out, 0); // total size, below
  putU32(out, 3); // records: header, comment, end
  putU16(out, 1);
  putU16(out, 0);
  for (int i = 0; i < 3; ++i) putU32(out, 0); // description count and offset, palette entries
  for (const std::uint32_t v : {1024u, 768u, 271u, 203u}) putU32(out, v); // device: pixels, millimetres
  for (int i = 0; i < 3; ++i) putU32(out, 0);
  for (const std::uint32_t v : {271000u, 203000u}) putU32(out, v);
  const std::size_t padded = (wmf.size() + 3) / 4 * 4;
  putU32(out, emfCommentType);
  putU32(out, static_cast<std::uint32_t>(12 + padded));
  putU32(out, static_cast<std::uint32_t>(wmf.size()));
  out.insert(out.end(), wmf.begin(), wmf.end());
  out.resize(out.size() + padded - wmf.size(), 0);
  for (const std::uint32_t v : {emfEndType, 20u, 0u, 16u, 20u}) putU32(out, v);
  storeU32(out, 48, static_cast<std::uint32_t>(out.size()));
  std::ofstream file(hostBytesFromUtf16(path), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  return static_cast<bool>(file);
}

gdiHandle headlessGraphics::loadEnhancedMetafile(std::u16string_view path) {
  std::ifstream file(hostBytesFromUtf16(path), std::ios::binary);
  if (!file) return 0;
  std::vector<std::uint8_t> in;
  char buffer[65536];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    in.insert(in.end(), buffer, buffer + file.gcount());
    if (in.size() > largestMetafile) return 0;
  }
  if (in.size() < emfHeaderSize || getU32(in, 0) != emfHeaderType || getU32(in, 40) != emfSignature) return 0;
  const std::uint32_t headerSize = getU32(in, 4);
  if (headerSize < emfHeaderSize || headerSize > in.size() || getU32(in, 48) > in.size()) return 0;
  // The records after the header, each within the file; the comment holds the drawing.
  std::optional<std::vector<metaRecord>> records;
  for (std::size_t at = headerSize; at + 8 <= in.size();) {
    const std::uint32_t type = getU32(in, at), size = getU32(in, at + 4);
    if (size < 8 || size % 4 != 0 || size > in.size() - at) return 0;
    if (type == emfEndType) return records ? newMetafile(true, std::move(*records)) : 0;
    if (type == emfCommentType && size >= 12 && !records) {
      const std::uint32_t length = getU32(in, at + 8);
      if (length > size - 12) return 0;
      records = readWindowsBytes(std::span<const std::uint8_t>(in).subspan(at + 12, length));
      if (!records) return 0;
    }
    at += size;
  }
  return 0;
}

} // namespace cvx::platform
