/*
 * Carries out one image operation: it decodes an icon, cursor or bitmap, then describes it, prints
 * it as text, or writes it out again. An ImageKind is settled first, from the operation's suffix
 * or the file's extension, and selects the reader, the writer and the heading word. The image then
 * travels as one EdImageFile, filled by readImage or parseImage, changed in memory by a flood
 * fill, and consumed by printImage or writeImage. printImage and parseImage hold the two halves of
 * the same text form and must change together. An output file is written only after parsing,
 * filling and encoding have succeeded.
 */
#include "cvxrtool/tool/imageCommands.h"

#include "cvxrtool/core/resImageEditing.h"
#include "cvxrtool/tool/toolFiles.h"
#include "platform/textEncoding.h"

#include <iostream>
#include <sstream>

namespace cvx::rtool {

namespace {

enum class ImageKind { icon, cursor, bitmap };

// Icons and cursors share the code 0 in the edicon pixel calls; they differ here only in their
// file functions, heading word and hot spot.
std::int32_t bufferKind(ImageKind kind) {
  return kind == ImageKind::bitmap ? bitmapKind : 0;
}

// The match is exact and case-sensitive: "read-cur" with the prefix "read-" gives cursor.
// kindOfFile passes an empty prefix, so the same three suffixes serve as file extensions.
std::optional<ImageKind> kindOfOperation(const std::string& operation, const std::string& prefix) {
  if (operation == prefix + "ico") return ImageKind::icon;
  if (operation == prefix + "cur") return ImageKind::cursor;
  if (operation == prefix + "bmp") return ImageKind::bitmap;
  return std::nullopt;
}

// The kind a file's name ends in.
std::optional<ImageKind> kindOfFile(const std::string& name) {
  // The last dot decides, so "a.b.ico" is an icon.
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::nullopt : kindOfOperation(name.substr(dot + 1), "");
}

// An unreadable file and one the decoder rejects both give nothing, so callers report either
// through cannotRead.
std::optional<EdImageFile> readImage(const std::string& name, ImageKind kind) {
  std::optional<std::vector<std::uint8_t>> file = readToolFile(platform::utf8ToUtf16(name));
  if (!file) return std::nullopt;
  switch (kind) {
  case ImageKind::icon:
    return edicon_GetIconFromFile(*file);
  case ImageKind::cursor:
    return edicon_GetCursorFromFile(*file);
  case ImageKind::bitmap:
    return edicon_GetBitMapFromFile(*file);
  }
  return std::nullopt;
}

// The image is encoded before the output is touched, so one that cannot be encoded leaves an
// existing file as it was.
int writeImage(const std::string& name, ImageKind kind, const EdImageFile& image) {
  std::optional<EdBuffer> bytes = kind == ImageKind::icon     ? edicon_SetIconToFile(image)
                                  : kind == ImageKind::cursor ? edicon_SetCursorToFile(image)
                                                              : edicon_SetBitMapToFile(image);
  if (!bytes) {
    std::cout << "error: the image cannot be written in this form\n";
    return exitFailed;
  }
  if (!writeToolFile(name, *bytes)) {
    std::cout << "error: cannot write " << name << '\n';
    return exitFailed;
  }
  return exitOk;
}

// parseImage compares the heading with these words as well, so changing one makes texts already
// saved unreadable.
const char* kindName(ImageKind kind) {
  return kind == ImageKind::icon ? "icon" : kind == ImageKind::cursor ? "cursor" : "bitmap";
}

void printImage(ImageKind kind, const EdImageFile& image) {
  std::cout << kindName(kind) << ' ' << image.width << ' ' << image.height << ' ' << image.colourCount;
  if (kind == ImageKind::cursor) std::cout << ' ' << image.hotSpotX << ' ' << image.hotSpotY;
  std::cout << "\npalette";
  char hex[8];
  // A palette entry is four bytes with blue first, while the text puts red first: the bytes 10 20
  // 30 00 print as 302010. The i + 3 bound skips an incomplete last entry.
  for (std::size_t i = 0; i + 3 < image.palette.size(); i += 4) {
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", image.palette[i + 2], image.palette[i + 1],
                  image.palette[i]);
    std::cout << ' ' << hex;
  }
  std::cout << '\n';
  // The edicon pixel calls count from 1, so both loops include the width and height themselves.
  for (std::uint32_t y = 1; y <= image.height; ++y) {
    std::cout << "row";
    for (std::uint32_t x = 1; x <= image.width; ++x) {
      bool transparent = false;
      std::optional<std::uint8_t> index =
          edicon_GetNumColor(image.image, bufferKind(kind), x, y, image.width, image.height, transparent);
      // A pixel without an index prints as 0, which keeps one token per column, as parseImage
      // requires.
      std::snprintf(hex, sizeof hex, "%x", index.value_or(0));
      std::cout << ' ' << hex << (transparent ? "t" : "");
    }
    std::cout << '\n';
  }
}

// Takes lowercase digits only. Eight digits fill 32 bits exactly, so the length check rules out
// overflow before the comparison with largest. "1f" gives 1 * 16 + 15 = 31.
std::optional<std::uint32_t> hexValue(const std::string& text, std::uint32_t largest) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  if (value > largest) return std::nullopt;
  return value;
}

// Reads the text form back into an image; nothing when it is malformed.
std::optional<EdImageFile> parseImage(const std::string& text, ImageKind kind) {
  std::istringstream lines(text);
  std::string line, word;
  EdImageFile image;
  if (!std::getline(lines, line)) return std::nullopt;
  std::istringstream head(line);
  if (!(head >> word) || word != kindName(kind) ||
      !(head >> image.width >> image.height >> image.colourCount))
    return std::nullopt;
  if (kind == ImageKind::cursor && !(head >> image.hotSpotX >> image.hotSpotY)) return std::nullopt;
  EdBuffer unusedPalette;
  // The pixel buffer is sized from the heading, so it must exist before the rows are stored. The
  // text supplies its own palette, which is why the one passed here is ignored.
  std::optional<EdBuffer> buffer =
      edicon_NewImage(image.colourCount, bufferKind(kind), image.width, image.height, unusedPalette);
  // Any further word in the heading is an error, so an icon heading with hot spot numbers is
  // refused.
  if (!buffer || head >> word) return std::nullopt;
  image.image = std::move(*buffer);
  if (!std::getline(lines, line)) return std::nullopt;
  std::istringstream palette(line);
  if (!(palette >> word) || word != "palette") return std::nullopt;
  while (palette >> word) {
    std::optional<std::uint32_t> colour = hexValue(word, 0xFFFFFF);
    // hexValue also accepts shorter numbers, so the length is checked here: "fff" is refused.
    if (!colour || word.size() != 6) return std::nullopt;
    // Reverses the order used by printImage: 302010 is stored as the bytes 10 20 30 00.
    image.palette.insert(image.palette.end(),
                         {static_cast<std::uint8_t>(*colour), static_cast<std::uint8_t>(*colour >> 8),
                          static_cast<std::uint8_t>(*colour >> 16), 0});
  }
  for (std::uint32_t y = 1; y <= image.height; ++y) {
    if (!std::getline(lines, line)) return std::nullopt;
    std::istringstream row(line);
    if (!(row >> word) || word != "row") return std::nullopt;
    for (std::uint32_t x = 1; x <= image.width; ++x) {
      if (!(row >> word)) return std::nullopt;
      // "t" is no hexadecimal digit, so the suffix is unambiguous: "1ft" is index 31, transparent.
      // A lone "t" leaves an empty word, which hexValue refuses.
      bool transparent = !word.empty() && word.back() == 't';
      if (transparent) word.pop_back();
      std::optional<std::uint32_t> index = hexValue(word, 0xFF);
      if (!index || (transparent && kind == ImageKind::bitmap)) return std::nullopt;
      edicon_SetNumColor(image.image, bufferKind(kind), x, y, image.width, image.height, transparent,
                         static_cast<std::uint8_t>(*index));
    }
    // A row must have exactly as many tokens as the image is wide.
    if (row >> word) return std::nullopt;
  }
  return image;
}

int cannotRead(const std::string& name) {
  std::cout << "error: " << name << " is not a readable image of its kind\n";
  return exitFailed;
}

} // namespace

// Needs at least one argument, as args[0] is read unchecked. A known operation with the wrong
// number of arguments ends in the same empty result as an unknown one, and the caller then prints
// the usage.
std::optional<int> imageCommand(const std::vector<std::string>& args) {
  const std::string& operation = args[0];
  if (operation == "info" && args.size() == 2) {
    std::optional<ImageKind> kind = kindOfFile(args[1]);
    std::optional<EdImageFile> image = kind ? readImage(args[1], *kind) : std::nullopt;
    if (!image) return cannotRead(args[1]);
    std::cout << kindName(*kind) << " width " << image->width << " height " << image->height << " colours "
              << image->colourCount;
    if (*kind == ImageKind::cursor) std::cout << " hotspot " << image->hotSpotX << ' ' << image->hotSpotY;
    std::cout << '\n';
    return exitOk;
  }
  // The operation alone fixes the kind here; the file's extension is not looked at.
  if (std::optional<ImageKind> kind = kindOfOperation(operation, "read-"); kind && args.size() == 2) {
    std::optional<EdImageFile> image = readImage(args[1], *kind);
    if (!image) return cannotRead(args[1]);
    printImage(*kind, *image);
    return exitOk;
  }
  if (std::optional<ImageKind> kind = kindOfOperation(operation, "write-"); kind && args.size() == 3) {
    std::optional<std::vector<std::uint8_t>> text = readToolFile(platform::utf8ToUtf16(args[1]));
    std::optional<EdImageFile> image =
        text ? parseImage(std::string(text->begin(), text->end()), *kind) : std::nullopt;
    if (!image) {
      std::cout << "error: " << args[1] << " is not a well-formed " << kindName(*kind) << " text\n";
      return exitMalformed;
    }
    return writeImage(args[2], *kind, *image);
  }
  if (operation == "fill" && args.size() == 6) {
    std::optional<ImageKind> kind = kindOfFile(args[1]);
    std::optional<EdImageFile> image = kind ? readImage(args[1], *kind) : std::nullopt;
    if (!image) return cannotRead(args[1]);
    std::uint32_t x = 0, y = 0, index = 0;
    std::istringstream numbers(args[2] + ' ' + args[3] + ' ' + args[4]);
    // The index is checked before the cast to eight bits, which would turn 256 into 0, and before
    // the fill changes any pixel.
    if (!(numbers >> x >> y >> index) || index > 0xFF ||
        !edicon_FloodFill(image->image, bufferKind(*kind), x, y, image->width, image->height,
                          static_cast<std::uint8_t>(index), false)) {
      std::cout << "error: no pixel (" << args[2] << ", " << args[3] << ") to fill with " << args[4] << '\n';
      return exitMalformed;
    }
    // The output has the input's kind, whatever extension args[5] carries.
    return writeImage(args[5], *kind, *image);
  }
  return std::nullopt;
}

} // namespace cvx::rtool
