// The cost of turning a picture: a 2,000 × 2,000 24-bit picture turned a quarter turn, against a
// plain copy of the same pixels in the same run (the turn's mode 0; goal: at most 4 times; the
// bytes copied at once are shown too), and the picture written as a BMP image and read back. Processor time;
// run the i386 build under qemu-i386-static for the figures that count.
#include "cvxgui/core/dibFormat.h"
#include "cvxgui/core/pictureRotation.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

using namespace cvx::gui;

namespace {

constexpr std::int32_t side = 2000;

double processorSeconds(const std::function<void()>& work) {
  const std::clock_t start = std::clock();
  work();
  return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// A packed 24-bit bitmap with a pattern in every pixel.
std::vector<std::uint8_t> picture() {
  const auto header = dibInitHeader(side, side, 24);
  const std::size_t rowBytes = dibRowBytes(side, 24);
  std::vector<std::uint8_t> dib(header.begin(), header.end());
  dib.resize(header.size() + rowBytes * side);
  for (std::size_t i = header.size(); i < dib.size(); ++i)
    dib[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  return dib;
}

} // namespace

int main() {
  const std::vector<std::uint8_t> dib = picture();
  std::vector<std::uint8_t> copy(dib.size());
  std::size_t check = 0;
  // The best of three runs of each, so that a busy machine's stray pause counts less.
  double copySeconds = 1e9, plainSeconds = 1e9, turnSeconds = 1e9, bmpSeconds = 1e9;
  for (int run = 0; run < 3; ++run) {
    copySeconds = std::min(copySeconds, processorSeconds([&] {
                             std::memcpy(copy.data(), dib.data(), dib.size());
                             check += copy[copy.size() / 2];
                           }));
    plainSeconds = std::min(plainSeconds, processorSeconds([&] {
                              const rotatedPicture same = rotatePicture(dib, 0);
                              check += same.dib.size();
                            }));
    turnSeconds = std::min(turnSeconds, processorSeconds([&] {
                             const rotatedPicture turned = rotatePicture(dib, 1);
                             check += turned.dib.size();
                           }));
    bmpSeconds = std::min(bmpSeconds, processorSeconds([&] {
                            const auto image = writeBmpImage(dib);
                            if (image) check += readPictureImage(*image).dib.size();
                          }));
  }
  std::printf("bytes copied at once (%zu): %.4f s\n", dib.size(), copySeconds);
  std::printf("pixels copied (turn mode 0): %.4f s\n", plainSeconds);
  std::printf("quarter turn: %.4f s, %.2f times the pixel copy (goal <= 4)\n", turnSeconds,
              plainSeconds > 0 ? turnSeconds / plainSeconds : 0.0);
  std::printf("BMP written and read back: %.4f s (check %zu)\n", bmpSeconds, check);
  return 0;
}
