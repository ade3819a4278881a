// Source-line look-up through the "NB09" line tables of a mapped image (found through the loader's
// record of the modules it mapped, or else by its "MZ" header), and the fatal report that names the
// position it finds.
#include "fakeImageHeaders.h"
#include "kernelTestSupport.h"
#include "platform/committedPages.h"
#include "platform/memoryProtection.h"
#include "platform/moduleResources.h"
#include "platform/textEncoding.h"
#include "platform/wideFormat.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace cvx::kernel::test {
namespace {

// An image of three pages: headers, code (page 1), and the debug data (page 2). The source file
// "prog.cvx" covers code offsets 0x10 to 0x20 (from the first section), with the lines 7 at 0x10
// and 9 at 0x18.
struct LineImage {
  alignas(4096) unsigned char bytes[3 * 4096];
};

// Pages of their own, mapped apart from the program as the loader maps an image, and kept for the
// whole run (answers are cached by address).
template <class Pages> Pages& mappedPages() {
  return *static_cast<Pages*>(platform::commitPages(sizeof(Pages)));
}
LineImage& lineImage = mappedPages<LineImage>();

template <class T> void put(LineImage& image, std::uint32_t offset, T value) {
  std::memcpy(image.bytes + offset, &value, sizeof value);
}

void buildLineImage(LineImage& image) {
  std::memset(image.bytes, 0, sizeof image.bytes);
  const std::uint32_t debugEntry = 0x2000, nb09 = 0x2040;
  writeImageHeaders(image.bytes, sizeof image.bytes,
                    {{".text", 0x1000, 0x1000, peformat::sectionFlags::codeSection},
                     {".debug", 0x2000, 0x1000, peformat::sectionFlags::readOnlyData}},
                    debugEntry);
  put<std::uint32_t>(image, debugEntry + 12, 2);    // CodeView
  put<std::uint32_t>(image, debugEntry + 20, nb09); // its data
  std::memcpy(image.bytes + nb09, "NB09", 4);
  put<std::uint32_t>(image, nb09 + 4, 0x20); // subsection directory, from the signature
  const std::uint32_t directory = nb09 + 0x20;
  put<std::uint32_t>(image, directory, 0x000C0010);
  put<std::uint32_t>(image, directory + 4, 1);
  put<std::uint16_t>(image, directory + 16, 0x127);
  put<std::uint32_t>(image, directory + 16 + 4, 0x100); // the sstSrcModule, from the signature
  const std::uint32_t module = nb09 + 0x100;
  put<std::uint16_t>(image, module, 1);        // files
  put<std::uint32_t>(image, module + 4, 0x20); // the file, from the module
  const std::uint32_t file = module + 0x20;
  put<std::uint16_t>(image, file, 1);         // segments
  put<std::uint32_t>(image, file + 4, 0x60);  // its line table, from the module
  put<std::uint32_t>(image, file + 8, 0x10);  // code range start
  put<std::uint32_t>(image, file + 12, 0x20); // code range end (inclusive)
  put<std::uint8_t>(image, file + 16, 8);
  std::memcpy(image.bytes + file + 17, "prog.cvx", 8);
  const std::uint32_t table = module + 0x60;
  put<std::uint16_t>(image, table + 2, 2);
  put<std::uint32_t>(image, table + 4, 0x10);
  put<std::uint32_t>(image, table + 8, 0x18);
  put<std::uint16_t>(image, table + 12, 7);
  put<std::uint16_t>(image, table + 14, 9);
}

void buildLineImage() {
  buildLineImage(lineImage);
}

const void* codeAt(const LineImage& image, std::uint32_t offset) {
  return image.bytes + 0x1000 + offset;
}
const void* codeAt(std::uint32_t offset) {
  return codeAt(lineImage, offset);
}

struct LookUp {
  const void* address;
  std::uint32_t line = 0;
  const char16_t* file = nullptr;
  bool failed = false;
};

LookUp lookUp(const void* address) {
  LookUp result{address};
  trapInfo_interface* error = RunInTrap(
      [](void* r) {
        auto* lookUp = static_cast<LookUp*>(r);
        if (StackBTrack()) {
          lookUp->failed = true;
          return;
        }
        GetLineFromAddrRavave(lookUp->address, &lookUp->line, &lookUp->file);
      },
      &result);
  EXPECT_EQ(error, nullptr);
  return result;
}

TEST(LineLookup, AddressesInsideTheRangeGiveFileAndLine) {
  buildLineImage();
  struct Case {
    std::uint32_t offset;
    std::uint32_t line;
  } cases[] = {{0x10, 7}, {0x17, 7}, {0x18, 9}, {0x20, 9}};
  for (const Case& c : cases) {
    LookUp found = lookUp(codeAt(c.offset));
    ASSERT_FALSE(found.failed) << c.offset;
    EXPECT_EQ(found.line, c.line) << c.offset;
    EXPECT_EQ(platform::utf16ToUtf8(found.file), "prog.cvx");
  }
  EXPECT_TRUE(lookUp(codeAt(0x21)).failed) << "after the range";
  EXPECT_TRUE(lookUp(codeAt(0x0F)).failed) << "before the range";
}

// Images at addresses of their own, one of them in the program's own data, and two pages whose
// first one no thread may read.
LineImage& recordedImage = mappedPages<LineImage>();
LineImage& unrecordedImage = mappedPages<LineImage>();
LineImage imageInProgramData;
struct GuardedPages {
  alignas(4096) unsigned char bytes[2 * 4096];
};
GuardedPages& guardedPages = mappedPages<GuardedPages>();

TEST(LineLookup, TheLoaderRecordAnswersFirstAndTheHeaderWalkElsewhere) {
  buildLineImage(recordedImage);
  // Code that happens to start its page with the bytes "MZ": a walk down from the code would take
  // that page for the image's header.
  put<std::uint16_t>(recordedImage, 0x1000, 0x5A4D);
  buildLineImage(unrecordedImage);
  buildLineImage(imageInProgramData);
  platform::recordMappedModule(recordedImage.bytes, sizeof recordedImage.bytes);
  std::memset(guardedPages.bytes, 0x90, sizeof guardedPages.bytes);
  std::uint32_t previous = 0;
  ASSERT_TRUE(platform::protectPages(guardedPages.bytes, 4096, 0x01, &previous));
  struct Case {
    const char* what;
    const void* address;
    std::optional<std::uint32_t> line;
  } cases[] = {
      {"in a recorded image", codeAt(recordedImage, 0x12), 7},
      {"in an image the loader did not record", codeAt(unrecordedImage, 0x18), 9},
      {"above an unreadable page, with no header between", guardedPages.bytes + 4096 + 0x10, std::nullopt},
      // The program's and its libraries' own code and data hold no image: the walk stops there.
      {"in the program's own data", codeAt(imageInProgramData, 0x12), std::nullopt},
  };
  for (const Case& c : cases) {
    LookUp found = lookUp(c.address);
    EXPECT_EQ(found.failed, !c.line) << c.what;
    if (c.line && !found.failed) {
      EXPECT_EQ(found.line, *c.line) << c.what;
      EXPECT_EQ(platform::utf16ToUtf8(found.file), "prog.cvx") << c.what;
    }
  }
  ASSERT_TRUE(platform::protectPages(guardedPages.bytes, 4096, previous, &previous));
  platform::forgetMappedModule(recordedImage.bytes);
}

TEST(LineLookup, FatalReportNamesTheSourceLineOfTheErrorAddress) {
  buildLineImage();
  ::testing::internal::CaptureStderr();
  std::uint32_t code = RunGoal(
      []() CVX_STDCALL -> std::uint32_t { RunTimeErrorFromModule7(KernelModule(), 17, codeAt(0x19)); });
  std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 17u);
  EXPECT_NE(report.find("\r\nprog.cvx(9) : error r017: Stack is corrupted\r\n"), std::string::npos) << report;
}

TEST(LineLookup, FatalReportScansTheStackWhenTheErrorHasNoPosition) {
  buildLineImage();
  // A frame-pointer and return-address pair in this test's frame, as a compiled predicate's frame
  // would leave it, whose return address lies in the image's line tables.
  volatile std::uint32_t frame[2];
  frame[0] = reinterpret_cast<std::uint32_t>(&frame[0]);
  frame[1] = reinterpret_cast<std::uint32_t>(codeAt(0x12));
  ::testing::internal::CaptureStderr();
  std::uint32_t code = RunGoal([]() CVX_STDCALL -> std::uint32_t { RunTimeError(206, 8, 8); });
  std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 206u);
  EXPECT_NE(report.find("\r\nprog.cvx(7) : error r206: Heap exhausted. Request=8 (0x00000008)"),
            std::string::npos)
      << report;
  EXPECT_EQ(frame[1], reinterpret_cast<std::uint32_t>(codeAt(0x12)));
}

} // namespace
} // namespace cvx::kernel::test
