// The probe's picture, metafile, clipboard and menu verbs over the library's exports.
#include "libraryDataVerbs.h"

#include "byteTexts.h"
#include "cvxgui/core/byteFields.h"
#include "cvxgui/core/clipboardBlocks.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "platform/textEncoding.h"
#include "probeCommands.h"
#include "runtimeCore/coreError.h"
#include "runtimeCore/languageBoolean.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace cvx::gui::probe {
namespace {

using namespace CVX_XGI;

// Turns script lines into calls of the library's exports. The first word picks a verb method,
// which checks the second word and the argument count before it calls the library, notes the
// outcome and returns an empty text on success. The picture, the metafile and the two windows
// being drawn into persist between lines, so a script opens, draws and closes in that order, and
// what the clipboard verbs fetch can be saved or drawn later. Here the line must end right after
// the last number, and out may be partly filled when false is returned.
bool numbers(const std::vector<std::string>& w, std::size_t first, std::size_t count, std::int32_t* out) {
  if (w.size() != first + count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t n = 0;
    if (!parseNumber(w[first + i], n)) return false;
    out[i] = static_cast<std::int32_t>(n);
  }
  return true;
}

// The data of a binary the library made (its size word, data size + 4, is just before it).
std::vector<std::uint8_t> binaryBytes(const unsigned char* binary) {
  if (!binary) return {};
  // A size word of 20 gives 16 data bytes. One below 4 gives none, because the unsigned
  // subtraction would otherwise wrap to a huge length.
  const std::uint32_t sizeWord = loadU32(binary - 4);
  return std::vector<std::uint8_t>(binary, binary + (sizeWord >= 4 ? sizeWord - 4 : 0));
}

// A program's binary holding the bytes: the storage keeps the size word, the result points after it.
const unsigned char* programBinary(std::vector<std::uint8_t>& storage,
                                   const std::vector<std::uint8_t>& data) {
  // Three data bytes give a size word of 7 and seven stored bytes. The returned pointer looks into
  // storage, so the caller must keep that vector alive and unchanged while the binary is in use.
  storage.assign(4, 0);
  storeU32(storage.data(), static_cast<std::uint32_t>(data.size() + 4));
  storage.insert(storage.end(), data.begin(), data.end());
  return storage.data() + 4;
}

// A one-image icon file of the packed bitmap: the directory, one entry, then the bitmap with its
// height doubled (the colour rows and the transparency mask) followed by an opaque mask.
std::vector<std::uint8_t> iconFile(const std::vector<std::uint8_t>& dib) {
  // The bitmap starts with its info header, which has the width at byte 4, the height at 8 and the
  // bits per pixel at 14, so dib must hold at least 16 bytes.
  const std::uint32_t width = loadU32(&dib[4]), height = loadU32(&dib[8]);
  const std::uint16_t bits = loadU16(&dib[14]);
  std::vector<std::uint8_t> image = dib;
  storeU32(&image[8], 2 * height);
  // The mask has one bit per pixel and rows padded to 4 bytes: a width of 33 gives (33 + 31) / 32
  // * 4 = 8 bytes a row. Zero bits mark opaque pixels.
  image.insert(image.end(), static_cast<std::size_t>((width + 31) / 32 * 4) * height, 0);
  std::vector<std::uint8_t> file = {0, 0, 1, 0, 1, 0};
  // A side of 256 becomes 0 in its single byte, which is how the icon format writes 256.
  file.push_back(static_cast<std::uint8_t>(width));
  file.push_back(static_cast<std::uint8_t>(height));
  // The colour count is 2 for 1 bit and 16 for 4 bits; from 8 bits up the count does not fit this
  // scheme and 0 is written.
  file.push_back(bits < 8 ? static_cast<std::uint8_t>(1u << bits) : 0);
  file.push_back(0);
  file.insert(file.end(), {1, 0, static_cast<std::uint8_t>(bits), 0});
  appendU32(file, static_cast<std::uint32_t>(image.size()));
  // The image starts at byte 22, after the 6-byte directory and the one 16-byte entry, so adding
  // an entry would move this offset.
  appendU32(file, 22);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

} // namespace

bool libraryDataVerbs::handles(const std::string& verb) {
  return verb == "pict" || verb == "mf" || verb == "cb" || verb == "menu";
}

std::string libraryDataVerbs::run(const std::vector<std::string>& w, std::uint32_t taskWindow) {
  // The verb methods read w[1] without a check of their own, so shorter lines must stop here.
  if (w.size() < 2) return "unknown command or wrong arguments";
  const auto task = static_cast<long>(taskWindow);
  if (w[0] == "pict") return pictureVerb(w, task);
  if (w[0] == "mf") return metafileVerb(w, task);
  if (w[0] == "cb") return clipboardVerb(w);
  // Anything that is not one of the three verbs above is taken as a menu line, so run relies on
  // handles having accepted the verb first.
  return menuVerb(w, task);
}

void libraryDataVerbs::notePicture(const std::string& what) {
  int width = 0, height = 0;
  long size = 0;
  pict_GetSize(picture_, &width, &height, &size);
  const auto* dib = reinterpret_cast<const std::uint8_t*>(picture_);
  // The depth is read from byte 14 only when at least 16 bytes are reported; for a smaller size 0
  // is printed and the picture's memory is not touched.
  note_("pict " + what + " " + std::to_string(width) + " x " + std::to_string(height) + " x " +
        std::to_string(size >= 16 ? loadU16(dib + 14) : 0) + ", " + std::to_string(size) + " bytes");
}

void libraryDataVerbs::noteDrawing(const std::string& prefix) {
  // The log is emptied after it is copied out, and callers also empty it before they draw, so the
  // noted lines belong to one library call.
  for (const std::string& line : graphics_.log()) note_(prefix + line);
  graphics_.clearLog();
}

std::string libraryDataVerbs::pictureVerb(const std::vector<std::string>& w, long task) {
  const std::string& what = w[1];
  std::int32_t v[4];
  // The name is compared before numbers runs, so v is filled only for the verb that reads it. A
  // wrong count or an unreadable number falls through to the message at the end.
  if (what == "open" && numbers(w, 2, 4, v)) {
    const rect_struct r{v[0], v[1], v[2], v[3]};
    pictureWindow_ = pict_Open(&r);
    note_("pict open, window type " + std::to_string(win_GetType(pictureWindow_)));
    return "";
  }
  if (what == "pixel" && numbers(w, 2, 3, v)) {
    const pnt_struct at{v[0], v[1]};
    const auto rgb = static_cast<std::uint32_t>(v[2]); // written 0xRRGGBB, drawn as a colour value
    // Red and blue change places because a colour value keeps red in its lowest byte: 0xFF8000 is
    // drawn as 0x0080FF.
    draw_Pixel(pictureWindow_, &at, (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
    return "";
  }
  if (what == "close" && w.size() == 2) {
    // Closing the window yields the finished picture, which becomes the current one for the later
    // verbs. The window handle is zeroed so that a following `pixel` does not use the closed
    // window.
    picture_ = pict_Close(pictureWindow_);
    pictureWindow_ = 0;
    notePicture("closed");
    return "";
  }
  if ((what == "save" || what == "load" || what == "icon") && w.size() == 3) {
    const std::u16string name = platform::utf8ToUtf16(w[2]);
    if (what == "save") {
      pict_Save(picture_, name.c_str());
      note_("pict saved");
    } else if (what == "load") {
      picture_ = pict_Load(name.c_str());
      notePicture("loaded");
    } else {
      // iconFile reads the bitmap header without checks, so a missing picture has to be refused
      // before it is called.
      if (!picture_) return "no picture";
      const std::vector<std::uint8_t> icon =
          iconFile(binaryBytes(reinterpret_cast<const unsigned char*>(picture_)));
      std::ofstream file(w[2], std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(icon.data()), static_cast<std::streamsize>(icon.size()));
      // A file that could not be opened makes the write fail quietly, and written bytes may still
      // sit in the buffer; the flush brings both kinds of failure to light here.
      if (!file.flush()) return "cannot write " + w[2];
      note_("pict icon saved " + std::to_string(icon.size()) + " bytes");
    }
    return "";
  }
  if (what == "rotate" && numbers(w, 2, 1, v)) {
    picture_ = pict_Rotate(picture_, v[0]);
    notePicture("turned");
    return "";
  }
  if (what == "draw" && numbers(w, 2, 3, v)) {
    const pnt_struct at{v[0], v[1]};
    // Lines left by earlier drawing are dropped, so that only the calls made by this draw are
    // reported.
    graphics_.clearLog();
    pict_DrawEx_0(task, picture_, &at, v[2], 0);
    noteDrawing("pict draw ");
    return "";
  }
  if (what == "capture" && numbers(w, 2, 4, v)) {
    const rect_struct area{v[0], v[1], v[2], v[3]};
    picture_ = pict_GetFromWin(task, &area);
    notePicture("captured");
    return "";
  }
  return "unknown command or wrong arguments";
}

std::string libraryDataVerbs::metafileVerb(const std::vector<std::string>& w, long task) {
  const std::string& what = w[1];
  std::int32_t v[4];
  if (what == "open" && w.size() == 2) {
    metafileWindow_ = mf_Open();
    note_("mf open, window type " + std::to_string(win_GetType(metafileWindow_)));
  } else if (what == "rect" && numbers(w, 2, 4, v)) {
    const rect_struct r{v[0], v[1], v[2], v[3]};
    draw_Rect(metafileWindow_, &r);
  } else if (what == "line" && numbers(w, 2, 4, v)) {
    const pnt_struct from{v[0], v[1]}, to{v[2], v[3]};
    draw_Line(metafileWindow_, &from, &to);
  } else if (what == "close" && w.size() == 2) {
    metafile_ = mf_Close(metafileWindow_);
    metafileWindow_ = 0;
    note_("mf closed");
  } else if (what == "save" && w.size() == 7 &&
             numbers(std::vector<std::string>(w.begin() + 3, w.end()), 0, 4, v)) {
    const rect_struct box{v[0], v[1], v[2], v[3]};
    const std::u16string name = platform::utf8ToUtf16(w[2]);
    mf_Save(metafile_, &box, name.c_str());
    note_("mf saved");
  } else if (what == "load" && w.size() == 3) {
    const std::u16string name = platform::utf8ToUtf16(w[2]);
    rect_struct* box = nullptr;
    unsigned units = 0;
    metafile_ = mf_Load(name.c_str(), &box, &units);
    note_("mf bounds " + std::to_string(box->left) + "," + std::to_string(box->top) + "," +
          std::to_string(box->right) + "," + std::to_string(box->bottom) + " units " + std::to_string(units));
  } else if (what == "play" && w.size() == 2) {
    graphics_.clearLog();
    mf_Play_0(task, metafile_);
    noteDrawing("mf play ");
  } else {
    return "unknown command or wrong arguments";
  }
  return "";
}

std::string libraryDataVerbs::clipboardVerb(const std::vector<std::string>& w) {
  const std::string& what = w[1];
  if (what == "text" && w.size() == 3) {
    // The converted text is a temporary that lives until the end of the whole statement, which
    // keeps its pointer valid during the call.
    cb_PutString(platform::utf8ToUtf16(w[2]).c_str());
  } else if (what == "html" && w.size() == 4) {
    cb_PutHtmlString(platform::utf8ToUtf16(w[2]).c_str(), platform::utf8ToUtf16(w[3]).c_str());
    platform::nativeClipboard& clipboard = clipboardService();
    if (!clipboard.open(0)) return "the clipboard cannot be opened";
    // The block is fetched from the clipboard service itself and not through a library export, so
    // the log shows the stored bytes with whatever the library put around the fragment.
    const auto block = clipboard.data(clipboard.registerFormat(htmlFormatName));
    clipboard.close();
    note_("cb html " + (block ? visibleText(*block) : std::string("none")));
  } else if (what == "bin" && w.size() == 4) {
    std::vector<std::uint8_t> data, storage;
    for (std::size_t at = 0; at < w[3].size(); at += 2) {
      std::uint32_t value = 0;
      // Each pair of digits gets a 0x prefix so that it is read as hexadecimal: `10` becomes 16.
      // An odd digit at the end fails the length test, and an empty word gives an empty binary.
      if (at + 2 > w[3].size() || !parseNumber("0x" + w[3].substr(at, 2), value)) return "bad bytes " + w[3];
      data.push_back(static_cast<std::uint8_t>(value));
    }
    // storage is declared outside the call because the binary passed here points into it.
    cb_PutBin(platform::utf8ToUtf16(w[2]).c_str(), programBinary(storage, data));
  } else if (what == "picture" && w.size() == 2) {
    cb_PutPicture(picture_);
  } else if (what == "metafile" && w.size() == 2) {
    cb_PutMetafile(metafile_);
  } else if (what == "get" && w.size() == 2) {
    note_("cb text \"" + platform::utf16ToUtf8(cb_GetString()) + "\", size " + std::to_string(cb_GetSize()));
  } else if (what == "blocks" && w.size() == 2) {
    platform::nativeClipboard& clipboard = clipboardService();
    if (!clipboard.open(0)) return "the clipboard cannot be opened";
    // Both formats are read within one opening of the clipboard, and a format without data is
    // noted as none.
    for (const std::uint32_t format :
         {platform::clipboardFormat::text, platform::clipboardFormat::unicodeText}) {
      const auto block = clipboard.data(format);
      note_("cb block " + std::to_string(format) + ": " +
            (block ? hexBytes(block->data(), block->size()) : "none"));
    }
    clipboard.close();
  } else if (what == "getbin" && w.size() == 3) {
    const std::vector<std::uint8_t> data = binaryBytes(cb_GetBin(platform::utf8ToUtf16(w[2]).c_str()));
    note_("cb binary " + hexBytes(data.data(), data.size()));
  } else if (what == "getpicture" && w.size() == 2) {
    // The fetched picture replaces the current one, so `pict save`, `rotate` and `draw` work on it
    // from here on.
    picture_ = cb_GetPicture();
    notePicture("from the clipboard");
  } else if (what == "getmetafile" && w.size() == 2) {
    metafile_ = cb_GetMetafile();
    note_("cb metafile");
  } else {
    return "unknown command or wrong arguments";
  }
  return "";
}

// Walks the native menu depth first: an item's line is written before those of its submenu, which
// are indented by two more spaces.
void libraryDataVerbs::noteMenuTree(platform::menuHandle menu, const std::string& indent) {
  const std::int32_t count = ui_.menuItemCount(menu);
  for (std::int32_t position = 0; position < count; ++position) {
    const auto at = static_cast<std::uint32_t>(position);
    std::u16string text;
    ui_.menuItemText(menu, at, text, 260);
    char flags[16];
    // Only the low 16 bits of the state are printed, so a state of -1 shows as 0xFFFF. The longest
    // text, six characters and the end mark, fits the buffer.
    std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(ui_.menuState(menu, at)) & 0xFFFFu);
    const platform::menuHandle sub = ui_.subMenu(menu, at);
    // An item with a submenu is marked as a popup in place of an id.
    note_("menu item " + indent + "\"" + platform::utf16ToUtf8(text) + "\" flags " + flags +
          (sub ? std::string(" popup") : " id " + std::to_string(ui_.menuItemId(menu, at))));
    if (sub) noteMenuTree(sub, indent + "  ");
  }
}

std::string libraryDataVerbs::menuVerb(const std::vector<std::string>& w, long task) {
  if (!task) return "no task window";
  const std::string& what = w[1];
  std::int32_t v[3];
  // A CoreError raised inside this block becomes the line's result text with its code, instead of
  // leaving the method.
  try {
    if (what == "set" && w.size() == 3) {
      menu_Set(task, menus_.read(platform::utf8ToUtf16(w[2])));
      // The tree is read back from the window, so the log shows what the library built and not the
      // term it was given.
      noteMenuTree(ui_.windowMenu(static_cast<platform::windowHandle>(task)), "");
    } else if (what == "get" && w.size() == 2) {
      note_("menu " + platform::utf16ToUtf8(menus_.write(menu_Get(task))));
    } else if (what == "popup" && w.size() == 6 &&
               numbers(std::vector<std::string>(w.begin() + 2, w.begin() + 5), 0, 3, v)) {
      const pnt_struct at{v[0], v[1]};
      menu_PopUp(task, menus_.read(platform::utf8ToUtf16(w[5])), &at, v[2]);
    } else if (what == "check" && w.size() == 4 &&
               numbers(std::vector<std::string>(w.begin() + 3, w.end()), 0, 1, v)) {
      menu_Check_1(task, platform::utf8ToUtf16(w[2]).c_str(),
                   static_cast<int>(runtime::toLanguageBoolean(v[0] != 0)));
      noteMenuTree(ui_.windowMenu(static_cast<platform::windowHandle>(task)), "");
    } else {
      return "unknown command or wrong arguments";
    }
  } catch (const runtime::CoreError& e) {
    return "error " + std::to_string(static_cast<std::uint32_t>(e.code())) + " in the menu term";
  }
  return "";
}

} // namespace cvx::gui::probe
