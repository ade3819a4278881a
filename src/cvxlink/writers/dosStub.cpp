// The DOS block: MZ header words (bytes in the last page 0x50, 2 pages, no relocations, 4 header
// paragraphs, 0x0F to 0xFFFF extra paragraphs, SS:SP 0:0xB8, relocation table at 0x40), the new
// header's offset at 0x3C, the 14 bytes of code at 0x40 and its text.
#include "cvxlink/writers/dosStub.h"

#include "peFormat/peLayout.h"

namespace cvx::link {

void writeDosStub(OutputFile& out) {
  static constexpr std::uint16_t words[] = {0x5A4D, 0x0050, 2, 0, 4, 0x000F, 0xFFFF,
                                            0,      0x00B8, 0, 0, 0, 0x0040, 0};
  for (std::uint16_t w : words) out.put16(w);
  out.putZeros(peformat::dosHeader::newHeaderOffset - out.position());
  out.put32(newHeaderOffset);
  static constexpr std::uint8_t stub[] = {0xBA, 0x0E, 0x00, 0x0E, 0x1F, 0xB4, 0x09,
                                          0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  out.putBytes(stub, sizeof stub);
  out.putText(" This program cannot be run in a DOS session.\r\n$");
  out.putZeros(newHeaderOffset - out.position());
}

} // namespace cvx::link
