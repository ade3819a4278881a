// The probe's data verbs.
#include "dataCommands.h"

#include "byteTexts.h"
#include "cvxgui/core/clipboardBlocks.h"
#include "cvxgui/core/dibFormat.h"
#include "cvxgui/core/fontBinary.h"
#include "cvxgui/core/pictureRotation.h"
#include "cvxgui/core/placeableMetafile.h"
#include "platform/textEncoding.h"
#include "probeCommands.h"
#include "windefTextForms.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace cvx::gui::probe {
namespace {

namespace format = platform::clipboardFormat;

// Carries out one probe command, already split into words, on state that lasts between commands: a
// clipboard, one current picture, a metafile recording and a table of DDE string handles. The
// first word picks the handler, which then tests the form, the word count and the numbers together
// before it acts. Results are logged through note_, while the returned string is empty or says why
// the command stopped; errors of the DDE table are logged instead. A picture has to be made with
// new before the other picture forms get past their layout check, and drawn metafile calls gather
// until a save clears them.
std::string callName(metafileCall call) {
  switch (call) {
  case metafileCall::rectangle:
    return "rectangle";
  case metafileCall::ellipse:
    return "ellipse";
  case metafileCall::moveTo:
    return "moveto";
  case metafileCall::lineTo:
    return "lineto";
  case metafileCall::textOut:
    return "textout";
  }
  return "?";
}

// Reads hexadecimal pairs without separators, so "410D" gives 41 and 0D. Bytes are appended as
// they are read: after a false result the vector still holds those before the bad pair. Empty text
// gives no bytes and counts as good.
bool parseBytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
  for (std::size_t at = 0; at < text.size(); at += 2) {
    std::uint32_t value = 0;
    // An odd length is caught by the first test: for "414" the second round has at = 2, and 4 is
    // beyond 3.
    if (at + 2 > text.size() || !parseNumber("0x" + text.substr(at, 2), value)) return false;
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return true;
}

} // namespace

// Has to name the same verbs as run, which passes whatever it does not recognise to ddeVerb.
bool dataCommands::handles(const std::string& verb) {
  return verb == "clipboard" || verb == "picture" || verb == "font" || verb == "dde" || verb == "metafile";
}

std::string dataCommands::run(const std::vector<std::string>& w) {
  // This test lets each handler read w[1] without checking for it again.
  if (w.size() < 2) return "unknown command or wrong arguments";
  if (w[0] == "clipboard") return clipboardVerb(w);
  if (w[0] == "picture") return pictureVerb(w);
  if (w[0] == "font") return fontVerb(w);
  if (w[0] == "metafile") return metafileVerb(w);
  return ddeVerb(w);
}

std::string dataCommands::clipboardVerb(const std::vector<std::string>& w) {
  const std::string& what = w[1];
  // Replaces the whole clipboard contents with the given blocks in one opening. Formats that
  // belong together must go into one call, because a second call would empty the clipboard again.
  auto put = [&](std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> blocks) {
    if (!clipboard_.open(0) || !clipboard_.empty())
      return std::string("error 6450 clipboard cannot be opened");
    for (auto& [number, block] : blocks) {
      // The block is logged before the next statement moves it away.
      note_("clipboard put " + std::to_string(number) + ": " + hexBytes(block));
      clipboard_.setData(number, std::move(block));
    }
    clipboard_.close();
    return std::string();
  };
  if (what == "text" && w.size() == 3) {
    const std::u16string text = platform::utf8ToUtf16(w[2]);
    return put({{format::text, ansiTextBlock(text)}, {format::unicodeText, unicodeTextBlock(text)}});
  }
  if (what == "html" && w.size() == 3) {
    // This form stores its block itself instead of using put, so that the log shows readable text
    // rather than hexadecimal.
    const std::vector<std::uint8_t> block = htmlFormatBlock(platform::utf8ToUtf16(w[2]));
    if (!clipboard_.open(0) || !clipboard_.empty()) return "error 6450 clipboard cannot be opened";
    clipboard_.setData(clipboard_.registerFormat(htmlFormatName), block);
    clipboard_.close();
    note_("clipboard html " + visibleText(block));
    return "";
  }
  if (what == "bin" && w.size() == 4) {
    std::vector<std::uint8_t> data;
    if (!parseBytes(w[3], data)) return "bad bytes " + w[3];
    std::vector<std::uint8_t> block = {0, 0, 0, 0};
    // The length in front counts its own four bytes: data 41 42 0D is stored with the length 7.
    storeU32(block.data(), static_cast<std::uint32_t>(data.size() + 4));
    block.insert(block.end(), data.begin(), data.end());
    return put({{clipboard_.registerFormat(platform::utf8ToUtf16(w[2])), block}});
  }
  // The reading forms share this opening. From here on a failure is kept in problem instead of
  // being returned at once, so that the close below is reached on each path.
  if (!clipboard_.open(0)) return "error 6450 clipboard cannot be opened";
  std::string problem;
  if (what == "get" && w.size() == 2) {
    const auto wide = clipboard_.data(format::unicodeText), narrow = clipboard_.data(format::text);
    // Each format is passed alone, with null for the other, so the log shows what each one yields
    // by itself; the size below is worked out from both.
    note_("clipboard unicode text \"" +
          platform::utf16ToUtf8(clipboardText(wide ? &*wide : nullptr, nullptr)) + "\"");
    note_("clipboard ansi text \"" +
          platform::utf16ToUtf8(clipboardText(nullptr, narrow ? &*narrow : nullptr)) + "\"");
    note_("clipboard size " +
          std::to_string(clipboardTextSize(wide ? &*wide : nullptr, narrow ? &*narrow : nullptr)));
  } else if (what == "getbin" && w.size() == 3) {
    // The format number is obtained from the name again, so the name has to be the one given to
    // bin.
    const auto block = clipboard_.data(clipboard_.registerFormat(platform::utf8ToUtf16(w[2])));
    if (block)
      note_("clipboard binary " + hexBytes(readBinaryBlock(*block)));
    else
      problem = "error 6454 cb_GetBin: No binary in clipboard";
  } else {
    problem = "unknown command or wrong arguments";
  }
  clipboard_.close();
  return problem;
}

// Logs the measures read back from the stored block, not those asked for. The byte count covers
// the whole block, header and colour table included. An unreadable block logs nothing.
void dataCommands::notePicture(const char* what) {
  const auto layout = readDibLayout(picture_);
  if (!layout) return;
  note_(std::string("picture ") + what + " " + std::to_string(layout->width) + " x " +
        std::to_string(layout->height) + " x " + std::to_string(layout->bitsPerPixel) + ", " +
        std::to_string(picture_.size()) + " bytes");
}

std::string dataCommands::pictureVerb(const std::vector<std::string>& w) {
  std::uint32_t n[3];
  const std::string& what = w[1];
  if (what == "new" && w.size() == 5 && parseNumber(w[2], n[0]) && parseNumber(w[3], n[1]) &&
      parseNumber(w[4], n[2])) {
    // Both depths take whole bytes per pixel, which the row filling below relies on, and the size
    // limit keeps its 32-bit products far from overflowing: 4096 * 24 is 98304.
    if (n[0] > 4096 || n[1] > 4096 || (n[2] != 8 && n[2] != 24))
      return "picture too large or of another depth";
    const auto header = dibInitHeader(static_cast<std::int32_t>(n[0]), static_cast<std::int32_t>(n[1]),
                                      static_cast<std::int32_t>(n[2]));
    picture_.assign(header.begin(), header.end());
    // Entry i holds the grey i in blue, green and red plus a zero byte, so index 0xFF is white and
    // the same fill value serves both depths.
    if (n[2] == 8) // a grey scale
      for (std::uint32_t i = 0; i < 256; ++i)
        picture_.insert(picture_.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                         static_cast<std::uint8_t>(i), 0});
    // White pixels, zero padding.
    const std::size_t rowBytes = dibRowBytes(static_cast<std::int32_t>(n[0]), n[2]);
    for (std::uint32_t row = 0; row < n[1]; ++row) {
      picture_.insert(picture_.end(), n[0] * n[2] / 8, 0xFF);
      // DIB rows are filled up to a multiple of four bytes: three 24-bit pixels take 9 bytes, so 3
      // zero bytes follow to make 12.
      picture_.insert(picture_.end(), rowBytes - n[0] * n[2] / 8, 0);
    }
    notePicture("new");
    return "";
  }
  // The forms below share this layout, which describes the picture as it was before the command.
  const auto layout = readDibLayout(picture_);
  if (!layout) return "no picture";
  if (what == "pixel" && w.size() == 5 && parseNumber(w[2], n[0]) && parseNumber(w[3], n[1]) &&
      parseNumber(w[4], n[2])) {
    // The parsed numbers are unsigned, so only the upper bounds need testing.
    if (n[0] >= static_cast<std::uint32_t>(layout->width) ||
        n[1] >= static_cast<std::uint32_t>(layout->height))
      return "pixel outside the picture";
    const std::size_t bytesPerPixel = layout->bitsPerPixel / 8;
    // The bottom row is stored first, while y counts from the top: in a picture 10 rows high, y =
    // 0 lies 9 rows after the start of the pixels.
    std::uint8_t* at = picture_.data() + layout->bitsOffset +
                       layout->rowBytes * (static_cast<std::size_t>(layout->height) - 1 - n[1]) +
                       bytesPerPixel * n[0];
    // Colours are written 0xRRGGBB; stored blue, green, red.
    for (std::size_t k = 0; k < bytesPerPixel; ++k) at[k] = static_cast<std::uint8_t>(n[2] >> (8 * k));
    return "";
  }
  if (what == "rotate" && w.size() == 3 && parseNumber(w[2], n[0])) {
    rotatedPicture turned = rotatePicture(picture_, static_cast<std::int32_t>(n[0]));
    if (turned.error)
      return "error " + std::to_string(turned.error.code) + " " + platform::utf16ToUtf8(turned.error.text);
    // Replaced only after success; a failed turn leaves the current picture as it was.
    picture_ = std::move(turned.dib);
    notePicture("turned");
    return "";
  }
  if (what == "save" && w.size() == 3) {
    const auto image = writeBmpImage(picture_);
    std::ofstream file(w[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
    // Flushing pushes out buffered bytes, so a failed opening as well as a failed write shows up
    // here.
    if (!file.flush()) return "error 6006 Cannot create file";
    // A BMP file keeps the offset of its pixels at byte 10; reading it back from the image logs
    // what was really written.
    note_("picture saved " + std::to_string(image->size()) + " bytes, pixels at " +
          std::to_string(loadU32(image->data() + 10)));
    return "";
  }
  if (what == "load" && w.size() == 3) {
    std::ifstream file(w[2], std::ios::binary);
    // The opening is not tested here: a file that cannot be opened gives no bytes, and the picture
    // reader decides about them.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    parsedPicture loaded = readPictureImage(bytes);
    if (loaded.error) return "error 6101 pict_Load: Cannot load picture";
    picture_ = std::move(loaded.dib);
    notePicture("loaded");
    return "";
  }
  if (what == "rows" && w.size() == 2) {
    // Row padding is included, and rows appear in stored order, which is bottom row first for a
    // picture made by new.
    note_("picture rows " +
          hexBytes(std::vector<std::uint8_t>(
              picture_.begin() + static_cast<std::ptrdiff_t>(layout->bitsOffset), picture_.end())));
    return "";
  }
  return "unknown command or wrong arguments";
}

// The words are family, style list and size, in that order. Nothing is kept: the font is built,
// logged as bytes and dropped.
std::string dataCommands::fontVerb(const std::vector<std::string>& w) {
  std::uint32_t family = 0, size = 0;
  if (w.size() != 4 || !parseNumber(w[1], family) || !parseNumber(w[3], size))
    return "unknown command or wrong arguments";
  std::vector<std::uint32_t> flags;
  // A style list that cannot be read is reported by an exception, which becomes an ordinary
  // message here so that it does not leave the handler.
  try {
    flags = windefTextForms().readFlags(platform::utf8ToUtf16(w[2]));
  } catch (...) {
    return "bad style list " + w[2];
  }
  const std::vector<std::int32_t> styles(flags.begin(), flags.end());
  const logicalFont font =
      buildFont(static_cast<std::int32_t>(family), styles, static_cast<std::int32_t>(size), 96);
  note_("font " + hexBytes(fontBinaryBytes(font)));
  return "";
}

std::string dataCommands::ddeVerb(const std::vector<std::string>& w) {
  std::uint32_t n = 0;
  // Stands in for the creation of a string handle: it ignores the name and gives the next number.
  // The counter is a member, so numbers go on rising from one command to the next.
  const auto create = [this](std::string_view) { return nextStringHandle_++; };
  if (w[1] == "fill" && w.size() == 3 && parseNumber(w[2], n)) {
    // Asks for name1, name2 and so on, and stops at the first error. The log then names the entry
    // that failed, and the total is not written.
    for (std::uint32_t i = 1; i <= n; ++i) {
      const ddeStringTable::lookup found = dde_.find("name" + std::to_string(i), create);
      if (found.error) {
        note_("dde name " + std::to_string(i) + ": error " + std::to_string(found.error.code) + " " +
              platform::utf16ToUtf8(found.error.text));
        return "";
      }
    }
    note_("dde " + std::to_string(dde_.size()) + " string handles");
    return "";
  }
  if (w[1] == "find" && w.size() == 3) {
    const ddeStringTable::lookup found = dde_.find(w[2], create);
    note_("dde " + w[2] + ": " +
          (found.error ? "error " + std::to_string(found.error.code)
                       : "handle " + std::to_string(found.handle)));
    return "";
  }
  // Takes the handle number that find logged, not the name.
  if (w[1] == "release" && w.size() == 3 && parseNumber(w[2], n)) {
    note_(std::string("dde release ") + w[2] + (dde_.release(n) ? "" : ": not in the table"));
    return "";
  }
  return "unknown command or wrong arguments";
}

std::string dataCommands::metafileVerb(const std::vector<std::string>& w) {
  std::uint32_t n[4];
  const std::string& what = w[1];
  // Reads count words starting at from into n, which has room for four. A missing word fails like
  // a bad number.
  const auto numbers = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (w.size() <= from + i || !parseNumber(w[from + i], n[i])) return false;
    return true;
  };
  const auto coordinates = [&](std::size_t count) {
    std::vector<std::int16_t> values;
    // Metafile coordinates have 16 bits, so only the low half of a number is kept: 65535 becomes
    // -1.
    for (std::size_t i = 0; i < count; ++i) values.push_back(static_cast<std::int16_t>(n[i]));
    return values;
  };
  if (what == "rect" && w.size() == 6 && numbers(2, 4)) {
    recording_.push_back({metafileCall::rectangle, coordinates(4), ""});
  } else if (what == "line" && w.size() == 6 && numbers(2, 4)) {
    // A line takes two calls because lineTo draws from the current position, which moveTo has to
    // set first.
    recording_.push_back(
        {metafileCall::moveTo, {static_cast<std::int16_t>(n[0]), static_cast<std::int16_t>(n[1])}, ""});
    recording_.push_back(
        {metafileCall::lineTo, {static_cast<std::int16_t>(n[2]), static_cast<std::int16_t>(n[3])}, ""});
  } else if (what == "text" && w.size() == 5 && numbers(2, 2)) {
    // The recording holds ANSI text, and play converts it back for the log; characters without an
    // ANSI equivalent may not survive.
    recording_.push_back(
        {metafileCall::textOut, coordinates(2), platform::utf16ToAnsi(platform::utf8ToUtf16(w[4]))});
  } else if (what == "save" && w.size() == 7 && numbers(3, 4)) {
    const metafileBounds bounds{static_cast<std::int32_t>(n[0]), static_cast<std::int32_t>(n[1]),
                                static_cast<std::int32_t>(n[2]), static_cast<std::int32_t>(n[3])};
    // The placeable header goes in front of the metafile proper, and load skips it by its fixed
    // size.
    const auto header = writePlaceableHeader(bounds, 96);
    const std::vector<std::uint8_t> body = writeWindowsMetafile(recording_);
    std::ofstream file(w[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    file.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    if (!file.flush()) return "error 6006 mf_Save: Cannot save metafile";
    note_("metafile saved " + std::to_string(header.size() + body.size()) + " bytes");
    // Reached only after a successful write, so a failed save keeps the recording for another try.
    recording_.clear();
  } else if (what == "load" && w.size() == 3) {
    std::ifstream file(w[2], std::ios::binary);
    if (!file) return "error 6005 mf_Load: Cannot open file";
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    // The placeable header is optional. Without it the default bounds are logged with 0 units, and
    // the records are read from the first byte.
    const auto placeable = readPlaceableHeader(bytes);
    const metafileBounds bounds = placeable ? placeable->bounds : unplacedMetafileBounds;
    const auto calls = readWindowsMetafile(byteView(bytes).subspan(placeable ? placeableHeaderSize : 0));
    if (!calls) return "error 6006 mf_Load: Cannot read metafile";
    note_("metafile bounds " + std::to_string(bounds.left) + "," + std::to_string(bounds.top) + "," +
          std::to_string(bounds.right) + "," + std::to_string(bounds.bottom) + " units " +
          std::to_string(placeable ? placeable->unitsPerInch : 0));
    // The loaded calls replace the recording, even one not yet saved. Later drawing commands add
    // to them, and a save writes both.
    recording_ = *calls;
  } else if (what == "play" && w.size() == 2) {
    for (const recordedCall& call : recording_) {
      std::string line = "metafile play " + callName(call.call);
      // The first coordinate follows a space and the others a comma, as in "rectangle 1,2,3,4".
      for (std::size_t i = 0; i < call.coordinates.size(); ++i)
        line += (i ? "," : " ") + std::to_string(call.coordinates[i]);
      if (call.call == metafileCall::textOut)
        line += " \"" + platform::utf16ToUtf8(platform::ansiToUtf16(call.text)) + "\"";
      note_(line);
    }
  } else {
    return "unknown command or wrong arguments";
  }
  return "";
}

} // namespace cvx::gui::probe
