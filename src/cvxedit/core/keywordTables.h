// The built-in keyword tables of the colouring types 0-4: each record a name of up to 16 units,
// the attribute class (10-13) it gives its token, and whether it is stored as written or
// upper-cased. A record with an empty name ends a type's list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cvx::edit {

struct KeywordRecord {
  std::u16string name;
  std::uint16_t keywordClass = 0;
  std::uint8_t keepCase = 0;
};

class KeywordTables {
public:
  static constexpr int recordsPerType = 78;
  static constexpr int maxNameLength = 16;

  KeywordTables();
  // The records of a type up to (not including) the first empty name; none for type 5.
  std::vector<KeywordRecord> list(int coloringType) const;
  // Renames the language's table in order; classes stay with their positions. Records beyond
  // the given names get empty names.
  void renameLanguage(const std::vector<std::u16string>& names, int keepCase);

private:
  std::array<std::array<KeywordRecord, recordsPerType>, 5> tables_;
};

} // namespace cvx::edit
