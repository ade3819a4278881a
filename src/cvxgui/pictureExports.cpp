// The picture exports that work on picture values: the BMP binary and file both ways, quarter
// turns and sizes. A picture is a binary holding a packed device-independent bitmap; pictures from
// files, binaries and the clipboard are checked against their length before they are used.
#include "cvxgui/core/dibFormat.h"
#include "cvxgui/core/pictureRotation.h"
#include "fileReading.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "platform/textEncoding.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace cvx::gui {
namespace {

byteView pictureData(long picture) {
  return binaryData(reinterpret_cast<const unsigned char*>(picture));
}

long pictureValue(byteView dib) {
  return reinterpret_cast<long>(heapBinary(dib));
}

// The argument of file errors: the name and the system's error code, "'%s' rc:%08X".
std::u16string fileProblem(const char16_t* name, int code) {
  char rc[16];
  std::snprintf(rc, sizeof rc, "%08X", static_cast<unsigned>(code));
  std::u16string text = u"'" + std::u16string(name ? name : u"") + u"' rc:" + platform::utf8ToUtf16(rc);
  return text.substr(0, 400);
}

std::string hostName(const char16_t* name) {
  return platform::hostBytesFromUtf16(name ? name : u"");
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL pict_Destroy(long) {} // pictures are collected values

unsigned char* CVX_XGI_STDCALL pict_ToBin(long picture) {
  const auto image = writeBmpImage(pictureData(picture));
  if (!image) raiseGuiError(6101, u"pict_ToBin: Cannot load picture");
  return heapBinary(*image);
}

long CVX_XGI_STDCALL pict_FromBin(const unsigned char* binary) {
  const parsedPicture picture = readPictureImage(binaryData(binary));
  if (picture.error) raiseGuiError(6101, u"pict_FromBin: Cannot load picture");
  return pictureValue(picture.dib);
}

long CVX_XGI_STDCALL pict_Rotate(long picture, int mode) {
  const rotatedPicture turned = rotatePicture(pictureData(picture), mode);
  if (turned.error.code == 6010 && !state().validation)
    return pictureValue(pictureData(picture)); // an unknown mode without validation: a copy
  if (turned.error) raiseGuiError(turned.error.code, turned.error.text.c_str());
  return pictureValue(turned.dib);
}

void CVX_XGI_STDCALL pict_GetSize(long picture, int* width, int* height, long* size) {
  const byteView data = pictureData(picture);
  const auto layout = readDibLayout(data);
  if (width) *width = layout ? layout->width : 0;
  if (height) *height = layout ? layout->height : 0;
  if (size) *size = static_cast<long>(data.size());
}

void CVX_XGI_STDCALL pict_Save(long picture, const char16_t* fileName) {
  const auto image = writeBmpImage(pictureData(picture));
  if (!image) raiseGuiError(6101, u"pict_Save: Cannot load picture");
  std::FILE* file = std::fopen(hostName(fileName).c_str(), "wb");
  if (!file) raiseGuiError(6006, u"Cannot create file", fileProblem(fileName, errno).c_str());
  const bool written = std::fwrite(image->data(), 1, image->size(), file) == image->size();
  const int writeError = errno;
  // A short write or a failed close (a full disk) is reported too.
  if (std::fclose(file) != 0 || !written)
    raiseGuiError(6006, u"Cannot create file", fileProblem(fileName, written ? errno : writeError).c_str());
}

long CVX_XGI_STDCALL pict_Load(const char16_t* fileName) {
  const fileContents file = fileBytes(fileName, largestPixelBlock + 4096); // no picture is larger
  if (file.result == fileContents::outcome::cannotOpen)
    raiseGuiError(6005, u"pict_Load: Cannot open file", fileProblem(fileName, file.openError).c_str());
  const parsedPicture picture = file ? readPictureImage(file.bytes) : parsedPicture{{6101, {}}, {}};
  if (picture.error) raiseGuiError(6101, u"pict_Load: Cannot load picture", fileName ? fileName : u"");
  return pictureValue(picture.dib);
}

} // namespace CVX_XGI
