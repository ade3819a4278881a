// The plain value types that fields of the semantic tree hold besides nodes, lists, names and
// information objects: the small enumerations of the model and blocks of bytes. The kinds of the
// run-time type descriptors are the run time's own table (`runtime::TypeKind`).
#pragma once

#include "cvxc/eTree/eTreeCommon.h"
#include "runtimeCore/typeDescriptorKinds.h"

namespace cvx::compiler::eTree {

enum class eEllipsis : std::uint8_t { noellipsis = 1, ellipsis };
enum class eMemberKind : std::uint8_t { classmember = 1, objectmember };
enum class minOrMax : std::uint8_t { min = 1, max };
enum class eCallingConvention : std::uint8_t { cc_ravave = 1, cc_c, cc_stdcall, cc_apicall, cc_nocall };

enum class eFactOperationKind : std::uint8_t {
  assertiona = 1,
  assertionz,
  factcall,
  retraction,
  retractionall,
  checkerroneous
};

// A block of bytes held in region memory.
struct eBinary {
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
};

} // namespace cvx::compiler::eTree
