// The thread-local storage plan of an image, over an image made in memory: a sound directory gives
// the template, the index variable and the callbacks; each fault of a table of damaged directories
// is refused with its own reason before anything runs.
#include "cvxexec/threadLocalStorage.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::exec {
namespace {

// Lays out a zeroed 4096-byte image with a thread-local storage directory at 0x100 and passes it
// to planThreadLocalStorage. The FakeImage constructor writes a sound directory; one test checks
// the plan read from it, the other breaks one field per case and compares the refusal's text. The
// directory holds absolute addresses, not offsets, so FakeImage::address converts them.
constexpr std::uint32_t imageSize = 0x1000, directory = 0x100;

// image.base points into bytes, so a copy of this object would still describe the first one's
// storage. The tests therefore create it in place and pass it by reference.
struct FakeImage {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(imageSize, 0);
  mappedImage image;
  FakeImage() {
    image.base = bytes.data();
    image.size = imageSize;
    image.tlsDirectory = directory;
    image.tlsDirectorySize = 24;
    put(directory, address(0x200));      // template start
    put(directory + 4, address(0x208));  // template end
    put(directory + 8, address(0x300));  // index variable
    put(directory + 12, address(0x400)); // callback table
    put(directory + 16, 8);              // zero fill
    // Two callbacks are listed; the zero that ends the table at 0x408 comes from the zeroed
    // buffer.
    put(0x400, address(0x500));
    put(0x404, address(0x600));
  }
  // The address is cut to 32 bits, which is exact just where pointers have that size.
  std::uint32_t address(std::uint32_t rva) const {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(bytes.data())) + rva;
  }
  void put(std::uint32_t rva, std::uint32_t value) { std::memcpy(bytes.data() + rva, &value, 4); }
};

TEST(ThreadLocalStorageTest, SoundDirectoryGivesThePlan) {
  FakeImage f;
  threadLocalPlan plan = planThreadLocalStorage(f.image);
  EXPECT_EQ(plan.templateStart, f.bytes.data() + 0x200);
  EXPECT_EQ(plan.templateSize, 8u);
  EXPECT_EQ(plan.zeroFill, 8u);
  EXPECT_EQ(plan.indexVariable, f.bytes.data() + 0x300);
  EXPECT_EQ(plan.callbacks, (std::vector<std::uint32_t>{f.address(0x500), f.address(0x600)}));

  // A directory size of 0 means that the image has no thread-local storage: the result is a plan
  // without a template, not an error.
  FakeImage none;
  none.image.tlsDirectorySize = 0;
  EXPECT_EQ(planThreadLocalStorage(none.image).templateStart, nullptr);
}

TEST(ThreadLocalStorageTest, DamagedDirectoriesAreRefused) {
  struct Case {
    const char* reason;
    std::function<void(FakeImage&)> damage;
  };
  // The limits count whole fields: an index variable at imageSize - 3 has its first byte inside,
  // but its 4 bytes end one past the image.
  const Case cases[] = {
      {"the thread-local storage directory is too small",
       [](FakeImage& f) { f.image.tlsDirectorySize = 20; }},
      {"the thread-local storage's template lies outside the image",
       [](FakeImage& f) { f.put(directory, f.address(0) - 4); }},
      {"the thread-local storage's template ends before it starts",
       [](FakeImage& f) { f.put(directory + 4, f.address(0x1FC)); }},
      {"the thread-local storage's template lies outside the image",
       [](FakeImage& f) { f.put(directory + 4, f.address(imageSize + 1)); }},
      {"the thread-local storage's index variable lies outside the image",
       [](FakeImage& f) { f.put(directory + 8, f.address(imageSize - 3)); }},
      {"the thread-local storage's zero fill is too large",
       [](FakeImage& f) { f.put(directory + 16, 0x10000001); }},
      {"the thread-local storage's callback table lies outside the image",
       [](FakeImage& f) { f.put(directory + 12, f.address(imageSize)); }},
      {"the thread-local storage's callback lies outside the image",
       [](FakeImage& f) { f.put(0x404, f.address(imageSize)); }},
      {"the thread-local storage's callback table is not terminated",
       [](FakeImage& f) {
         // The table takes the last two words of the image, both with an acceptable callback, so
         // the image ends before a terminating zero is found.
         f.put(directory + 12, f.address(imageSize - 8));
         f.put(imageSize - 8, f.address(0x500));
         f.put(imageSize - 4, f.address(0x500));
       }},
  };
  for (const Case& c : cases) {
    FakeImage f;
    c.damage(f);
    try {
      planThreadLocalStorage(f.image);
      ADD_FAILURE() << "accepted: " << c.reason;
    } catch (const loadError& error) {
      EXPECT_EQ(std::string(error.what()), c.reason);
    }
  }
}

} // namespace
} // namespace cvx::exec
