// The keyword hash set and how an editor's set is built from a keyword table.
#include "cvxedit/core/keywordSet.h"

#include "cvxedit/core/keywordTables.h"
#include "platform/charClass.h"

#include <cstring>

namespace cvx::edit {

namespace {

// Keeps keywords with a fixed-size payload in hash chains whose entries are packed into byte
// blocks. An entry is a 4-byte link word, the payload, then the key's UTF-16 units and a zero
// unit. A link word holds the keep-case flag of its own entry in bit 0, the next entry's block
// number in bits 1 to 3 and its offset in bits 4 to 15; block 0 ends the chain. insert and lookup
// both run search first and then use the link it leaves in lastLink_.
std::uint32_t readWord(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

void writeWord(std::uint8_t* p, std::uint32_t w) {
  std::memcpy(p, &w, 4);
}

// Maps A to Z onto lower case, 65 to 97, and leaves other units alone.
char16_t foldAsciiUpper(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

} // namespace

KeywordSet::KeywordSet(int payloadSize) : payloadSize_(payloadSize) {
  // The first block exists from the start, so insert can always write to the last one.
  blocks_.push_back(std::make_unique<std::array<std::uint8_t, blockSize>>());
}

std::unique_ptr<KeywordSet> KeywordSet::create(int payloadSize) {
  if (payloadSize < 0 || payloadSize > 256) return nullptr;
  return std::unique_ptr<KeywordSet>(new KeywordSet(payloadSize));
}

std::unique_ptr<KeywordSet> KeywordSet::forColoringType(const KeywordTables& tables, int coloringType) {
  auto set = create(2);
  for (const KeywordRecord& r : tables.list(coloringType)) {
    std::uint16_t payload = r.keywordClass;
    // The result is ignored: of two records with the same name the first one stays, and names that
    // are too long are left out.
    set->insert(r.name, static_cast<int>(r.name.size()), &payload, r.keepCase != 0);
  }
  return set;
}

// Adds the key's bytes, low byte first, shifted by 3, 2, 1, 0 in turn. "AB" gives 65 * 8 + 66 * 2
// = 652 before the remainder.
int KeywordSet::hash(const char16_t* upperKey, int length) {
  static constexpr int shifts[4] = {3, 2, 1, 0};
  unsigned sum = 0;
  for (int i = 0; i < 2 * length; ++i) {
    char16_t c = upperKey[i / 2];
    unsigned byte = i % 2 == 0 ? (c & 0xFF) : (c >> 8);
    sum += byte << shifts[i % 4];
  }
  return static_cast<int>(sum % chainCount);
}

// Reference 324 means block 2, offset 20. Blocks count from 1, so the reference must not be an end
// of chain.
std::uint8_t* KeywordSet::entryAt(std::uint32_t reference) {
  int block = (reference >> 1) & 7;
  int offset = (reference >> 4) & 0xFFF;
  return blocks_[block - 1]->data() + offset;
}

bool KeywordSet::equalEntry(const std::uint8_t* entry, std::u16string_view text, int length) const {
  bool keepCase = readWord(entry) & 1;
  const std::uint8_t* key = entry + 4 + payloadSize_;
  for (int i = 0; i < length; ++i) {
    char16_t stored;
    std::memcpy(&stored, key + 2 * i, 2);
    // A keep-case entry is compared with the text as given, others with the upper-case buffer.
    // Both sides are folded for A to Z afterwards, so the flag matters only for other letters.
    char16_t wanted = keepCase ? (i < static_cast<int>(text.size()) ? text[i] : 0) : keyBuffer_[i];
    if (stored == 0 || foldAsciiUpper(stored) != foldAsciiUpper(wanted)) return false;
  }
  // The stored key must end here too, or a longer keyword would match its own beginning.
  char16_t after;
  std::memcpy(&after, key + 2 * length, 2);
  return after == 0;
}

bool KeywordSet::search(std::u16string_view text, int length) {
  keyBuffer_.fill(0);
  for (int i = 0; i < length && i < static_cast<int>(text.size()); ++i) {
    if (text[i] == 0) break;
    keyBuffer_[i] = platform::charUpper(text[i]);
  }
  int chain = hash(keyBuffer_.data(), length);
  std::uint8_t* link = chainHeads_.data() + 4 * chain;
  // On success lastLink_ refers to the entry found; on failure it is the chain's last link, where
  // insert attaches the new entry.
  lastLink_ = link;
  while (true) {
    std::uint32_t reference = readWord(link);
    if (((reference >> 1) & 7) == 0) return false;
    std::uint8_t* entry = entryAt(reference);
    lastLink_ = link;
    if (equalEntry(entry, text, length)) return true;
    link = entry;
    lastLink_ = link;
  }
}

int KeywordSet::insert(std::u16string_view text, int length, const void* payload, bool keepCase) {
  if (length < 0 || length > maxKeyLength || length > static_cast<int>(text.size())) return 0;
  if (search(text, length)) return 0;
  // Three characters with a 2-byte payload need 4 + 2 + 6 + 2 = 14 bytes.
  int size = payloadSize_ + 2 * length + 6;
  if (blockSize - used_ < size) {
    if (blockCount() >= maxBlocks) return 0;
    // An entry is never split, so the rest of the old block stays unused. Existing blocks do not
    // move, which keeps lastLink_ valid.
    blocks_.push_back(std::make_unique<std::array<std::uint8_t, blockSize>>());
    used_ = 0;
  }
  // Bit 0 is carried over because it is the keep-case flag of the entry that holds this link.
  std::uint32_t reference = (static_cast<std::uint32_t>(blockCount()) << 1) |
                            (static_cast<std::uint32_t>(used_) << 4) | (readWord(lastLink_) & 1);
  writeWord(lastLink_, reference);
  std::uint8_t* entry = blocks_.back()->data() + used_;
  // Block number 0 makes the new entry the end of its chain.
  writeWord(entry, keepCase ? 1 : 0);
  if (payloadSize_ > 0) std::memcpy(entry + 4, payload, payloadSize_);
  std::uint8_t* key = entry + 4 + payloadSize_;
  for (int i = 0; i < length; ++i) {
    char16_t c = keepCase ? text[i] : keyBuffer_[i];
    std::memcpy(key + 2 * i, &c, 2);
  }
  char16_t nul = 0;
  std::memcpy(key + 2 * length, &nul, 2);
  used_ += size;
  ++entries_;
  return 1;
}

int KeywordSet::lookup(std::u16string_view text, int length, void* payload) {
  if (length < 0 || length > maxKeyLength || length > static_cast<int>(text.size())) return 0;
  if (!search(text, length)) return 0;
  std::uint8_t* entry = entryAt(readWord(lastLink_));
  // The caller's buffer must hold payloadSize_ bytes; a null payload only asks whether the key
  // exists.
  if (payloadSize_ > 0 && payload) std::memcpy(payload, entry + 4, payloadSize_);
  return 1;
}

} // namespace cvx::edit
