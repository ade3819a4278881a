// objectClassDataPP: the diagnostic log's report of the object layout that data preparation made
// for a unit: the virtual-table indexes of each interface, and per class with objects its sizes,
// class parameters, view descriptors, virtual-table images, thunks into inherited classes and
// inherited methods.
#pragma once

#include "cvxc/PrettyPrint/ppOutputStream.h"
#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler::PrettyPrint {

class objectClassDataPP : public ppOutputStream {
public:
  static constexpr std::u16string_view classNameText = u"PrettyPrint/objectClassDataPP";
  explicit objectClassDataPP(platform::textOutput& out) : ppOutputStream(out) {}
  void pp_ObjectClassDataAll(const eTree::eCompilationUnit& unit);
};

} // namespace cvx::compiler::PrettyPrint
