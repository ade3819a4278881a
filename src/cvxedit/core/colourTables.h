// Module-wide colouring settings: the colour table (six colouring types x 22 attribute
// indices), the extension table that maps file extensions to colouring types, and the layout
// step that turns one line's token runs into the appearance runs that painting draws.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvx::edit {

inline constexpr std::int32_t defaultColour = 0x1000000;
inline constexpr int attributeCount = 22;
inline constexpr int coloringTypeCount = 6;

struct ColourSetting {
  std::int32_t text = defaultColour;
  std::int32_t background = defaultColour;
  std::uint8_t bold = 0;
};

// One coloured run of a line; lists end with a run of length 0.
struct Run {
  std::int32_t length = 0;
  std::uint16_t attribute = 0;
  bool operator==(const Run&) const = default;
};

// The system colours that the default colour resolves to.
struct SystemColours {
  std::int32_t windowText = 0x000000;
  std::int32_t window = 0xFFFFFF;
  std::int32_t highlightText = 0xFFFFFF;
  std::int32_t highlight = 0x800000;
};

class ColourTables {
public:
  static constexpr int maxExtensions = 127;
  static constexpr int maxExtensionLength = 127;

  // Fills both tables with their defaults the first time; later calls do nothing.
  void init();
  bool initialised() const { return initialised_; }

  // Raises 6912 with "<operation>: Unsupported coloring type" for a type outside 0-5 or an
  // attribute number outside 1-22.
  ColourSetting get(std::uint32_t attributeNumber, std::int32_t coloringType) const;
  void set(std::uint32_t attributeNumber, std::int32_t coloringType, const ColourSetting& setting);

  // Adds or changes associations in list order (see the limits above).
  void setAssociations(const std::vector<std::pair<std::u16string, std::int32_t>>& items);
  // Frees the association table, as unloading the library does; the next use builds the tables
  // afresh, as a new load would.
  void releaseAssociations();
  // Every entry whose type is not 5, the last entry first.
  std::vector<std::pair<std::u16string, std::int32_t>> associations();
  // The colouring type of a window title (by its part after the last dot).
  int ofTitle(std::u16string_view title);

  std::int32_t foreColour(int coloringType, int attribute) const;
  std::int32_t backColour(int coloringType, int attribute) const;
  bool bold(int coloringType, int attribute) const;

  SystemColours system;

private:
  bool initialised_ = false;
  std::array<std::array<ColourSetting, attributeCount>, coloringTypeCount> colours_{};
  std::vector<std::pair<std::u16string, std::int32_t>> extensions_;
};

// Rewrites one line's token runs (ending with a 0-length run) into appearance runs: invisible
// runs dropped, equal-looking runs merged, clipped to the line length, the selection columns
// [selectionStart, selectionEnd) spliced in as attribute 20, blank cells 200/201 after the text.
std::vector<Run> col_LayoutRuns(const std::vector<Run>& runs, const ColourTables& tables, int coloringType,
                                int lineLength, int selectionStart, int selectionEnd);

} // namespace cvx::edit
