// eAddressRange_interface and target_interface: the two compiler objects, besides the place keeper,
// that the translation of virtual instructions calls back: code-address ranges of clauses and
// variables, and the sizes of the target machine.
#pragma once

#include <cstdint>

namespace cvx::cgen {

namespace eAddressRange {
// How `set` treats the offset, counted from 1 as the compiler's enumeration does.
enum class startOrEndKind : uint32_t {
  startkind = 1,            // closes an open interval at offset - 1 and opens one at the offset
  endkind,                  // closes the open interval (or extends the last one) at the offset
  preliminaryendkind,       // records the offset as the preliminary end
  localsubroutinesstartkind // records the offset as the start of the local subroutines
};
} // namespace eAddressRange

class eAddressRange_interface {
public:
  virtual ~eAddressRange_interface() = default;
  virtual void set(uint32_t codeOffset, eAddressRange::startOrEndKind kind) = 0;
};

// The target machine's sizes that the back end asks for (2, 4 and 4 on the 32-bit target).
class target_interface {
public:
  virtual ~target_interface() = default;
  virtual uint32_t getCharacterSizeInBytes() const = 0;
  virtual uint32_t getStackElementSizeInBytes() const = 0;
  virtual uint32_t getBinaryHeaderSizeInBytes() const = 0;
};

} // namespace cvx::cgen
