// Sound PE headers laid into memory that stands for a mapped image, as the kernel's header reader
// checks them: "MZ", the signature at 0x80, an i386 file header, a full PE32 optional header with
// 4096-byte section alignment and 1024 bytes of headers, and the sections given.
#pragma once

#include "peFormat/byteFields.h"
#include "peFormat/coffLayout.h"
#include "peFormat/peLayout.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace cvx::kernel::test {

struct FakeSection {
  const char* name;
  std::uint32_t address, size, characteristics;
};

// The debug directory, when given, is one entry of 28 bytes at that address.
inline void writeImageHeaders(unsigned char* image, std::uint32_t sizeOfImage,
                              std::initializer_list<FakeSection> sections, std::uint32_t debugDirectory = 0) {
  namespace pe = peformat;
  image[0] = 'M';
  image[1] = 'Z';
  const std::uint32_t signature = 0x80, file = signature + pe::peSignatureSize;
  const std::uint32_t optional = file + pe::fileHeader::size;
  pe::storeU32(image + pe::dosHeader::newHeaderOffset, signature);
  pe::storeU32(image + signature, pe::peSignature);
  pe::storeU16(image + file + pe::fileHeader::machine, pe::machineI386);
  pe::storeU16(image + file + pe::fileHeader::sectionCount, static_cast<std::uint16_t>(sections.size()));
  pe::storeU16(image + file + pe::fileHeader::optionalHeaderSize, pe::optionalHeader::fullSize);
  pe::storeU16(image + optional + pe::optionalHeader::magic, pe::optionalHeader::pe32Magic);
  pe::storeU32(image + optional + pe::optionalHeader::sectionAlignment, 4096);
  pe::storeU32(image + optional + pe::optionalHeader::sizeOfImage, sizeOfImage);
  pe::storeU32(image + optional + pe::optionalHeader::sizeOfHeaders, 1024);
  pe::storeU32(image + optional + pe::optionalHeader::directoryCount,
               pe::optionalHeader::standardDirectoryCount);
  if (debugDirectory) {
    unsigned char* entry = image + optional + pe::optionalHeader::directories +
                           pe::optionalHeader::directorySize * pe::directoryIndex::debug;
    pe::storeU32(entry, debugDirectory);
    pe::storeU32(entry + 4, pe::debugDirectoryEntry::size);
  }
  unsigned char* header = image + optional + pe::optionalHeader::fullSize;
  for (const FakeSection& section : sections) {
    std::memcpy(header, section.name, std::strlen(section.name));
    pe::storeU32(header + pe::sectionHeader::virtualSize, section.size);
    pe::storeU32(header + pe::sectionHeader::virtualAddress, section.address);
    pe::storeU32(header + pe::sectionHeader::characteristics, section.characteristics);
    header += pe::sectionHeader::size;
  }
}

} // namespace cvx::kernel::test
