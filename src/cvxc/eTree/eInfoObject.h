// The root of every information object of the semantic tree: its run-wide creation number (the
// identity that dumps, orders and hashes use in place of addresses), the region it lives in, and
// the two operations the dumper calls: the class's name and the listing of its fields.
#pragma once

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
  regionKind region() const { return region_; }
  // The region this object lives in: where objects made lazily for it go.
  eRegion& holderRegion() const { return region_ == regionKind::file ? fileRegion() : runRegion(); }

  // The class's name text, e.g. "tree/eBaseInfo".
  virtual std::u16string_view className() const = 0;
  // Lists every field, base part first, through the dump sink.
  virtual void dumpFields(eInfoDump& out) const = 0;

protected:
  // Takes the next creation number; the object lives in the current region.
  eInfoObject();
  ~eInfoObject() = default; // never run: region objects are released with their region

private:
  std::uint32_t creationNumber_;
  regionKind region_;
};

} // namespace cvx::compiler::eTree
