// libFuzzer entry over debugger support's readers of a debugged program: the first byte picks a PE
// image file (mapped as the loader maps it, its headers scanned through the mapped memory and its
// line data walked), bare line data, or type descriptors (the bytes laid out in the debuggee's
// memory and a module's dictionary loaded from them). Every reader must refuse damaged data, never
// read outside what it was given and never loop without end.
#include "cvxdebug/core/lineData.h"
#include "cvxdebug/core/moduleImage.h"
#include "cvxdebug/core/peImageMapper.h"
#include "cvxdebug/core/typeMap.h"
#include "fakeDebugHost.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace cvx::debug;

namespace {

class mappedMemory : public imageMemory {
public:
  explicit mappedMemory(sparseImage& image) : image_(image) {}
  bool read(std::uint32_t address, std::uint8_t* out, std::size_t count) override {
    return image_.rawRead(address, out, count) == transferStatus::complete;
  }

private:
  sparseImage& image_;
};

class countingSink : public lineSink {
public:
  std::uint32_t fileByName(const std::u16string&) override { return ++files; }
  void addLine(std::uint32_t, std::uint32_t, std::uint16_t, std::uint32_t) override { ++lines; }
  std::uint32_t files = 0;
  std::size_t lines = 0;
};

// Where the type descriptors are laid out.
constexpr std::uint32_t debuggeeData = 0x00500000;

void readImage(const std::vector<std::uint8_t>& file) {
  mappedPeImage image;
  try {
    image = mapPeImage(file);
  } catch (const peMapError&) {
    return;
  }
  mappedMemory memory(image.memory);
  imageScan scan = scanImage(memory, image.imageBase);
  countingSink sink;
  for (const std::vector<std::uint8_t>& buffer : scan.debugBuffers)
    walkLineData(buffer, image.codeStart, scan.units, sink);
  if (!scan.units.empty()) (void)findUnit(scan.units, image.codeStart);
}

void readLineData(const std::vector<std::uint8_t>& buffer) {
  const std::vector<unitRange> units = {{u"a", 0x1000, 0x1FFF}, {u"b", 0x2000, 0xFFFFFFFF}};
  countingSink sink;
  walkLineData(buffer, 0x1000, units, sink);
}

// Bytes 0-3: the dictionary's offset in the data; the rest: the data.
void readTypes(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 4) return;
  std::uint32_t dictionary =
      bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  sparseImage memory;
  if (bytes.size() > 4) memory.place(debuggeeData, bytes.data() + 4, bytes.size() - 4);
  testing::fakeSession session(memory);
  session.trace = 5000; // the scope listing walks what was read
  typeMap types(session, session.memory);
  scopeNameMap* map = types.loadModuleTypes(debuggeeData + dictionary % (bytes.size() + 64));
  (void)types.findDomainDescriptor(u"shapes", u"shape", map, -1);
  (void)types.lookUpTypeDescriptor(debuggeeData + 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  switch (data[0] % 3) {
  case 0:
    readImage(bytes);
    break;
  case 1:
    readLineData(bytes);
    break;
  default:
    readTypes(bytes);
    break;
  }
  return 0;
}
