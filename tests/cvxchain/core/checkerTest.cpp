// The consistency checker, which OpenInvalid and every test rely on: each kind of damage to a small
// file is reported with its own finding.
#include "chainTestSupport.h"

#include <functional>

namespace cvx::chain::test {
namespace {

struct damageCase {
  const char* finding;
  // Changes the closed file's bytes at positions recorded while it was open.
  std::function<void(std::vector<std::uint8_t>&)> damage;
};

void putAt(std::vector<std::uint8_t>& bytes, std::uint32_t at, std::uint32_t value) {
  putWord(bytes.data() + at, value);
}

TEST(Checker, EachDamageIsReported) {
  scratchFolder folder;
  const std::string path = folder.path("c");
  ref first = 0, second = 0;
  std::uint32_t firstAt = 0, secondAt = 0, freedAt = 0;
  header h{};
  {
    auto db = database::createFile(engineKind::wide, path, u"Z:\\c");
    first = db->chainInsertBack(units("k"), bytesOf("abcd"));
    second = db->chainInsertBack(units("k"), bytesOf("efgh"));
    db->chainInsertBack(units("k"), bytesOf("ijkl"));
    ref freed = db->chainInsertBack(units("f"), bytesOf("twelve bytes"));
    freedAt = db->refPosition(freed, true);
    db->termDelete(units("f"), freed); // a 24-byte free block on list 24
    firstAt = db->refPosition(first, true);
    secondAt = db->refPosition(second, true);
    db->flush();
    h = db->stored();
    ASSERT_EQ(db->checkConsistency(), "");
    db->close();
  }
  const auto good = readFile(path);
  const std::uint32_t chainEntry = h.chainTablePos + 20; // chain "k" has index 0
  const damageCase cases[] = {
      {"a term's previous link is wrong", [&](auto& b) { putAt(b, secondAt + 4, 0); }},
      {"a chain's last ref is wrong", [&](auto& b) { putAt(b, chainEntry + 4, second); }},
      {"a ref is reached twice", [&](auto& b) { putAt(b, secondAt + 8, first); }},
      {"a free block lies on the wrong list", [&](auto& b) { putAt(b, freedAt, 32); }},
      {"overlaps", [&](auto& b) { putAt(b, h.freeListsPos + 4 * 16, firstAt); }},
      {"usedBytes", [&](auto& b) { putAt(b, 284, h.usedBytes + 8); }},
      {"termCount", [&](auto& b) { putAt(b, 280, h.termCount + 1); }},
      {"a named chain is empty", [&](auto& b) { putAt(b, chainEntry + 4, 0); }},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    writeFile(path, bytes);
    auto db = database::openFile(engineKind::wide, path, u"Z:\\c", database::openMode::readOnly);
    EXPECT_NE(db->checkConsistency().find(c.finding), std::string::npos)
        << c.finding << ": " << db->checkConsistency();
    db->close();
  }
}

} // namespace
} // namespace cvx::chain::test
