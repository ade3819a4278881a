// Objects through the exported functions, bound by their decorated names: conversion from either
// view, null, unsupported interfaces (306 with the class name or "<unknown>", or failure),
// references that fail the validity test (also one whose own first word is unreadable), and
// zero-filled allocation with and without profiling.
#include "cvxrun/objectExports.h"
#include "objectFixture.h"
#include "runtimeTestSupport.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

namespace cvx::runtime::test {
namespace {

using Convert = const void* CVX_STDCALL(const void*, const void*);
using Allocate = unsigned char* CVX_STDCALL(const api::RObjectClassDescriptorInfo*, kernel::Finalizer);

Convert* convert(const char* name) {
  return exported<Convert>(std::string("?") + name +
                           "@RunTime@CVX@@YGQBVRObject@12@QBVRInterfaceDescriptor@12@QBV312@@Z");
}

class ObjectApiFixture : public ::testing::Test {
protected:
  TermArena arena = TermArena::atMachineAddresses();
  ObjectFixture objects{arena};
  Convert* convertObject = convert("ConvertObject");
  Convert* tryConvert = convert("TryConvertObject");
  Convert* firstBranch = convert("FirstBranchConvertObject");
  void* at(TermAddress a) { return objects.at(a); }
};

TEST_F(ObjectApiFixture, ConvertsFromEitherView) {
  const TermAddress object = objects.object;
  const struct {
    TermAddress reference, target, expected;
  } cases[] = {
      {object, objects.interfaceI, object},
      {object, objects.interfaceJ, object + 8},
      {object + 8, objects.interfaceI, object}, // from the second view, found from the object's start
      {object + 8, objects.interfaceJ, object + 8},
  };
  for (const auto& c : cases) {
    for (Convert* f : {convertObject, tryConvert, firstBranch})
      EXPECT_EQ(f(at(c.target), at(c.reference)), at(c.expected));
  }
  for (Convert* f : {convertObject, tryConvert, firstBranch})
    EXPECT_EQ(f(at(objects.interfaceI), nullptr), nullptr);
}

TEST_F(ObjectApiFixture, UnsupportedInterfacesAndInvalidReferences) {
  const TrappedError unsupported =
      trapped([&] { convertObject(at(objects.interfaceK), at(objects.object)); });
  EXPECT_EQ(unsupported.code, 306u);
  EXPECT_EQ(unsupported.description, u"Invalid object conversion from 'c': unsupported interface 'k'");
  EXPECT_TRUE(fails([&] { tryConvert(at(objects.interfaceK), at(objects.object)); }));
  EXPECT_FALSE(
      trapped([&] { (void)fails([&] { tryConvert(at(objects.interfaceK), at(objects.object)); }); }).raised);

  // A class descriptor without its check value, a reference into unmapped memory, and one whose
  // virtual-table word points nowhere: none is read as an object.
  const TermAddress forged = arena.words({2, arena.text(u"f"), 0, 0, 0, 100, 0, 0});
  const TermAddress table = arena.words({1, arena.words({objects.interfaceI, 0})});
  const TermAddress forgedObject = arena.words({objects.virtualTable(arena.words({forged, 0, table}))});
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  munmap(page, 4096);
  ASSERT_TRUE(kernel::OSIsBadReadPtr(page, 4));
  const TermAddress dangling =
      arena.words({static_cast<TermWord>(reinterpret_cast<std::uintptr_t>(page)) + 4});
  for (const void* reference : {at(forgedObject), page, at(dangling)}) {
    EXPECT_EQ(firstBranch(at(objects.interfaceI), reference), reference);
    const TrappedError invalid = trapped([&] { convertObject(at(objects.interfaceJ), reference); });
    EXPECT_EQ(invalid.code, 306u);
    EXPECT_EQ(invalid.description, u"Invalid object conversion from '<unknown>': unsupported interface 'j'");
    EXPECT_TRUE(fails([&] { tryConvert(at(objects.interfaceI), reference); }));
  }
}

TEST_F(ObjectApiFixture, AllocatesZeroFilledObjects) {
  auto* allocate =
      exported<Allocate>("?AllocateObject@RunTime@CVX@@YGPAEQBVRObjectClassDescriptorInfo@12@PAP6GXPAX@Z@Z");
  api::RObjectClassDescriptorInfo info{36, 0};
  for (int round = 0; round < 2; ++round) {
    unsigned char* object = allocate(&info, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(kernel::GetAllocatedMemoryBaseAddress(object), object);
    for (std::uint32_t i = 0; i < info.sizeOrState; ++i) ASSERT_EQ(object[i], 0) << i;
    info.hasFinalizer = 1;
  }
}

} // namespace
} // namespace cvx::runtime::test
