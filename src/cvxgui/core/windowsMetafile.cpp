// Windows-format metafiles of recorded drawing calls.
#include "windowsMetafile.h"

#include <algorithm>

namespace cvx::gui {

namespace {

// The parameters of a call as stored: coordinates reversed; text: count, padded text, y, x.
std::vector<std::uint16_t> storedParameters(const recordedCall& call) {
  std::vector<std::uint16_t> words;
  if (call.call == metafileCall::textOut) {
    // The count is in bytes, not words, so a reader can tell an odd length from its padding.
    words.push_back(static_cast<std::uint16_t>(call.text.size()));
    for (std::size_t i = 0; i < call.text.size(); i += 2) {
      const auto low = static_cast<std::uint8_t>(call.text[i]);
      // An odd last byte is paired with zero: "abc" is stored as 3, 0x6261, 0x0063.
      const auto high = i + 1 < call.text.size() ? static_cast<std::uint8_t>(call.text[i + 1]) : 0;
      words.push_back(static_cast<std::uint16_t>(low | high << 8));
    }
  }
  for (auto at = call.coordinates.rbegin(); at != call.coordinates.rend(); ++at)
    words.push_back(static_cast<std::uint16_t>(*at));
  return words;
}

// Two corners make four numbers, a single position two. The reader takes exactly this many,
// whatever else a record holds.
std::size_t coordinateCount(metafileCall call) {
  return call == metafileCall::rectangle || call == metafileCall::ellipse ? 4 : 2;
}

bool knownCall(std::uint16_t function) {
  switch (static_cast<metafileCall>(function)) {
  case metafileCall::rectangle:
  case metafileCall::ellipse:
  case metafileCall::moveTo:
  case metafileCall::lineTo:
  case metafileCall::textOut:
    return true;
  }
  return false;
}

} // namespace

std::vector<std::uint8_t> writeWindowsMetafile(const std::vector<recordedCall>& calls) {
  std::vector<std::uint8_t> records;
  // The end record is 3 words long, so this is the right maximum even without calls.
  std::uint32_t largest = 3;
  for (const recordedCall& call : calls) {
    const std::vector<std::uint16_t> parameters = storedParameters(call);
    // The size field takes two words and the function one, so a rectangle with four coordinates
    // has 7 words.
    const auto words = static_cast<std::uint32_t>(3 + parameters.size());
    largest = std::max(largest, words);
    appendU32(records, words);
    appendU16(records, static_cast<std::uint16_t>(call.call));
    for (const std::uint16_t word : parameters) appendU16(records, word);
  }
  appendU32(records, 3);
  appendU16(records, 0);
  // The header comes second because it needs the total size and the largest record. A single
  // rectangle gives 18 + 14 + 6 = 38 bytes, written as 19 words.
  std::vector<std::uint8_t> file;
  appendU16(file, 1);
  appendU16(file, metafileHeaderSize / 2);
  appendU16(file, 0x0300);
  appendU32(file, static_cast<std::uint32_t>((metafileHeaderSize + records.size()) / 2));
  appendU16(file, 0);
  appendU32(file, largest);
  appendU16(file, 0);
  file.insert(file.end(), records.begin(), records.end());
  return file;
}

std::optional<std::vector<recordedCall>> readWindowsMetafile(byteView bytes) {
  if (bytes.size() < metafileHeaderSize || loadU16(&bytes[2]) != metafileHeaderSize / 2) return std::nullopt;
  std::vector<recordedCall> calls;
  std::size_t at = metafileHeaderSize;
  for (;;) {
    const auto words = readU32(bytes, at);
    const auto function = readU16(bytes, at + 4);
    // A size below 3 could not cover the record's own head, and a size of 0 would keep the loop at
    // the same place for ever.
    if (!words || !function || *words < 3 || !fitsIn(bytes.size(), at, std::size_t{*words} * 2))
      return std::nullopt;
    if (*function == 0) return calls;
    const std::size_t parameters = *words - 3;
    const std::uint8_t* first = &bytes[at + 6];
    if (knownCall(*function)) {
      recordedCall call;
      call.call = static_cast<metafileCall>(*function);
      std::size_t skip = 0;
      if (call.call == metafileCall::textOut) {
        if (parameters < 1) return std::nullopt;
        const std::size_t count = loadU16(first);
        // The count word plus the text rounded up to whole words: 3 bytes give 1 + 2 = 3 words
        // before the coordinates.
        skip = 1 + (count + 1) / 2;
        if (parameters < skip) return std::nullopt;
        call.text.assign(reinterpret_cast<const char*>(first + 2), count);
      }
      const std::size_t coordinates = coordinateCount(call.call);
      if (parameters < skip + coordinates) return std::nullopt;
      // Undoes the reversed order: for a rectangle, i = 0 reads the fourth word, left, and i = 3
      // the first, bottom. The cast brings back negative coordinates.
      for (std::size_t i = 0; i < coordinates; ++i)
        call.coordinates.push_back(
            static_cast<std::int16_t>(loadU16(first + 2 * (skip + coordinates - 1 - i))));
      calls.push_back(std::move(call));
    }
    // Moves on by the stored size and not by what was read, which is how unknown functions and
    // surplus parameters are passed over.
    at += std::size_t{*words} * 2;
  }
}

} // namespace cvx::gui
