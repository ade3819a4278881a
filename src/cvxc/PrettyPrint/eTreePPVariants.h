// The variants of the semantic-tree printer for listings and dumps: a listing prints anonymous
// type variables without their sequence numbers, the implementation printer prints only class
// implementations, and the typed printer adds after each clause a block with the type of every
// typed term of the clause (children before the term that holds them).
#pragma once

#include "cvxc/PrettyPrint/chunkedTextOutput.h"
#include "cvxc/PrettyPrint/eTreePP.h"

#include <memory>

namespace cvx::compiler::PrettyPrint {

class eTreePPlisting : public eTreePP {
public:
  using eTreePP::eTreePP;
  void pp_eTypeVariable(const eTree::eTypeVariable* variable) override;
};

class eTreePP_implementation : public eTreePPlisting {
public:
  using eTreePPlisting::eTreePPlisting;
  void pp_eInterfaceDefinition(eTree::eInterfaceDefinition&) override {}
  void pp_eClassDeclaration(eTree::eClassDeclaration&) override {}
};

class eTreePP_type : public eTreePP_implementation {
public:
  static constexpr std::u16string_view classNameText = u"PrettyPrint/eTreePP_type";

  using eTreePP_implementation::eTreePP_implementation;
  // The clause, then on lines of their own "{", the type lines one level deeper, "}".
  void pp_eClause(const eTree::eClause* clause) override;
  // The term, then its type line.
  void pp_eTerm_cb(termCallback callback, const eTree::eTerm* term) override;
  // The line "term : type" of one typed term; nothing outside a clause. Its nodes more than
  // maximalTypedTermDepth below it print as "...", and a text longer than maximalTypedTermText is
  // cut there and ends with "...".
  void pp_eTerm_type(const eTree::eTerm* term);
  static constexpr std::size_t maximalTypedTermText = 1000;
  static constexpr std::uint32_t maximalTypedTermDepth = 32;

private:
  // Set while one clause is printed: the secondary printer and the text it collects.
  struct typeBlock {
    chunkedTextOutput text;
    std::unique_ptr<eTreePP> printer;
  };
  std::unique_ptr<typeBlock> localpp_;
};

} // namespace cvx::compiler::PrettyPrint
