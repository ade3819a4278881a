// The root of every information object of the semantic tree: its run-wide creation number (the
// identity that dumps, orders and hashes use in place of addresses), the region it lives in, and
// the two operations the dumper calls: the class's name and the listing of its fields.
#pragma once

#include "cvxc/eTree/eInfoModel.h"
#include "cvxc/eTree/eRegion.h"

#include <cstdint>
#include <string_view>

namespace cvx::compiler::eTree {

class eInfoDump;

class eInfoObject {
public:
  eInfoObject(const eInfoObject&) = delete;
  eInfoObject& operator=(const eInfoObject&) = delete;

  std::uint32_t creationNumber() const { return creationNumber_; }
  regionKind region() const { return static_cast<regionKind>(regionAndSpare_ & regionBits); }
  // The region this object lives in: where objects made lazily for it go.
  eRegion& holderRegion() const {
    switch (region()) {
    case regionKind::file:
      return fileRegionHolding(this);
    case regionKind::clauses:
      return clausesRegionHolding(this);
    default:
      return runRegion();
    }
  }

  // The class's name text, e.g. "tree/eBaseInfo".
  virtual std::u16string_view className() const = 0;
  // Lists every field, base part first, through the dump sink.
  virtual void dumpFields(eInfoDump& out) const = 0;

protected:
  // Takes the next creation number; the object lives in the current region.
  eInfoObject();
  ~eInfoObject() = default; // never run: region objects are released with their region

  // The 30 bits of the region's word that the derived class keeps its own small fields in (the
  // cursor of eBaseInfo), so that they share the word and its other fields begin in the next one.
  std::uint32_t spareBits() const { return regionAndSpare_ >> 2; }
  void setSpareBits(std::uint32_t bits) { regionAndSpare_ = (regionAndSpare_ & regionBits) | bits << 2; }
  static constexpr std::uint32_t spareBitCount = 30;

private:
  static constexpr std::uint32_t regionBits = 3;

  std::uint32_t creationNumber_;
  std::uint32_t regionAndSpare_; // the regionKind in the low two bits, then the spare bits
};

} // namespace cvx::compiler::eTree
