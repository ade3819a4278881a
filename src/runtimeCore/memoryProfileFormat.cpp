// Record building and the predefined contexts of the memory profile (see memoryProfileFormat.h).
#include "runtimeCore/memoryProfileFormat.h"

namespace cvx::runtime::memoryProfile {
namespace {

// Supplies the fixed table of context ids and names and packs a record's words and texts into its
// final form. Words and text units are collected separately, so the texts end up behind all the
// words whatever the order of the calls.
constexpr predefinedContext contexts[] = {
    {5, u"ToString"},
    {6, u"FromString"},
    {7, u"ToBinary"},
    {8, u"FromBinary"},
    {9, u"InputStream"},
    {10, u"String"},
    {11, u"Binary"},
    {13, u"ODBC5x"},
    {14, u"XGI"},
    {15, u"XGIEditor"},
    {16, u"XGIDDE"},
    {17, u"XGIRes"},
    {18, u"ExtDB"},
    {20, u"BinaryNonAtomic"},
    {50, u"cvxkern.dll"},
    {51, u"memory profile"},
    {52, u"findAll"},
    {55, u"C/C++ alloc"},
    {56, u"Error management"},
    {59, u"Term copying from DLL"},
    {60, u"CVXDebugger"},
    {62, u"List allocations"},
};

} // namespace

std::span<const predefinedContext> predefinedContexts() {
  return contexts;
}

void record::text(std::u16string_view t) {
  units_.insert(units_.end(), t.begin(), t.end());
  units_.push_back(0);
}

std::vector<std::uint32_t> record::finish() {
  // The units are packed in pairs, so an odd count needs one more zero unit or the loop would read
  // past the end.
  if (units_.size() % 2) units_.push_back(0);
  for (std::size_t i = 0; i < units_.size(); i += 2)
    words_.push_back(static_cast<std::uint32_t>(units_[i]) | static_cast<std::uint32_t>(units_[i + 1]) << 16);
  // Fills the slot the constructor reserved, now that the count is known: type 4 with 5 following
  // words gives 0x00040005. The count must fit 16 bits to stay clear of the type. Call finish once
  // per record, since the units are not cleared and would be appended again.
  words_[0] = type_ << 16 | static_cast<std::uint32_t>(words_.size() - 1);
  return words_;
}

} // namespace cvx::runtime::memoryProfile
