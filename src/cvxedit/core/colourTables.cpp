// The colour and extension tables with their defaults, and the run layout.
#include "cvxedit/core/colourTables.h"

#include "cvxedit/core/editorError.h"
#include "platform/textCase.h"

namespace cvx::edit {

namespace {

// Holds no background, because init gives defaultColour as the background of each attribute.
struct AttributeDefault {
  std::int32_t text;
  std::uint8_t bold;
};

// Indexed from 0, so attribute number n of get and set is entry n - 1. An entry of defaultColour
// is resolved to a system colour only when foreColour reads it.
const AttributeDefault attributeDefaults[attributeCount] = {
    {defaultColour, 0}, {defaultColour, 0}, {0x008000, 0},      {0xFF0000, 0}, {0x0000FF, 0}, {0xFF0000, 0},
    {0xCC3300, 0},      {0xFF0000, 0},      {0xCC0066, 0},      {0xFF0000, 0}, {0x008080, 1}, {0x800080, 1},
    {0x993333, 1},      {0x003300, 1},      {0xFF0000, 0},      {0x000000, 0}, {0x003399, 0}, {0x800080, 0},
    {0x0000FF, 0},      {0x008000, 0},      {defaultColour, 0}, {0x808080, 0},
};

// Extensions must stand here in upper case, since ofTitle and setAssociations convert their input
// to upper case and then compare exactly.
const std::pair<const char16_t*, std::int32_t> defaultAssociations[] = {
    {u"CVX", 0}, {u"PRE", 0},  {u"CON", 0}, {u"INC", 0}, {u"DOM", 0},   {u"CVH", 0},
    {u"PRC", 0}, {u"RC", 1},   {u"DEF", 2}, {u"C", 3},   {u"CPP", 3},   {u"H", 3},
    {u"HPP", 3}, {u"PACK", 0}, {u"I", 0},   {u"CL", 0},  {u"CVX2C", 0},
};

// The attribute is the 1-based number the callers pass, so 0 is rejected before they subtract 1 to
// index the table.
void checkType(std::int32_t type, std::uint32_t attribute, std::u16string_view operation) {
  if (type < 0 || type >= coloringTypeCount || attribute < 1 || attribute > attributeCount)
    raiseEditorError(6912, std::u16string(operation) + u": Unsupported coloring type");
}

} // namespace

// Runs again after releaseAssociations has cleared the flag, and then resets the colours as well
// as the extensions.
void ColourTables::init() {
  if (initialised_) return;
  initialised_ = true;
  for (int type = 0; type < 5; ++type)
    for (int a = 0; a < attributeCount; ++a)
      colours_[type][a] = {attributeDefaults[a].text, defaultColour, attributeDefaults[a].bold};
  // Type 5 has system colours throughout, except for the text of attribute index 19.
  for (int a = 0; a < attributeCount; ++a) colours_[5][a] = {};
  colours_[5][19].text = 0x008000;
  extensions_.clear();
  for (const auto& [extension, type] : defaultAssociations) extensions_.emplace_back(extension, type);
}

ColourSetting ColourTables::get(std::uint32_t attributeNumber, std::int32_t coloringType) const {
  checkType(coloringType, attributeNumber, u"edit_GetColorSettings");
  return colours_[coloringType][attributeNumber - 1];
}

void ColourTables::set(std::uint32_t attributeNumber, std::int32_t coloringType,
                       const ColourSetting& setting) {
  // The defaults must be in place before the setting is stored; otherwise the first later call
  // that runs init would overwrite it.
  init();
  checkType(coloringType, attributeNumber, u"edit_SetColorSettings");
  colours_[coloringType][attributeNumber - 1] = setting;
}

void ColourTables::setAssociations(const std::vector<std::pair<std::u16string, std::int32_t>>& items) {
  init();
  for (const auto& [extension, type] : items) {
    // Reaching a limit drops this item and the rest of the list without an error, even an item
    // that would only change an existing entry. The 17 defaults leave room for 110 new extensions.
    if (static_cast<int>(extensions_.size()) >= maxExtensions ||
        static_cast<int>(extension.size()) > maxExtensionLength)
      return;
    // Items earlier in the list are already stored when this raises.
    if (type < 0 || type >= coloringTypeCount)
      raiseEditorError(6912, u"edit_SetAssociations: Unsupported coloring type");
    // Type 4 is stored as 5, so associations() leaves it out and ofTitle answers 5, as for an
    // unknown extension. The entry still counts towards maxExtensions.
    std::int32_t stored = type == 4 ? 5 : type;
    std::u16string upper = platform::toUpperCase(extension);
    bool matched = false;
    for (auto& entry : extensions_)
      if (entry.first == upper) {
        entry.second = stored;
        matched = true;
      }
    if (!matched) extensions_.emplace_back(upper, stored);
  }
}

void ColourTables::releaseAssociations() {
  // Swapping with an empty temporary gives the memory back, which clear() would not promise.
  std::vector<std::pair<std::u16string, std::int32_t>>().swap(extensions_);
  initialised_ = false;
}

std::vector<std::pair<std::u16string, std::int32_t>> ColourTables::associations() {
  init();
  std::vector<std::pair<std::u16string, std::int32_t>> out;
  for (auto it = extensions_.rbegin(); it != extensions_.rend(); ++it)
    if (it->second != 5) out.push_back(*it);
  return out;
}

// "a.b.cpp" is looked up as "CPP" and gives 3. A title with no dot, or with its last dot in front,
// is looked up whole: "cpp" also gives 3, but ".cpp" finds no default entry and gives 5.
int ColourTables::ofTitle(std::u16string_view title) {
  init();
  std::size_t dot = title.rfind(u'.');
  std::u16string_view extension =
      dot == std::u16string_view::npos || dot == 0 ? title : title.substr(dot + 1);
  std::u16string upper = platform::toUpperCase(extension);
  for (const auto& entry : extensions_)
    if (entry.first == upper) return entry.second;
  return 5;
}

// Takes the 0-based index, unlike get. Index 20, the selection, falls back to the highlight
// colours instead of the window colours.
std::int32_t ColourTables::foreColour(int coloringType, int attribute) const {
  std::int32_t c = colours_[coloringType][attribute].text;
  if (c != defaultColour) return c;
  return attribute == 20 ? system.highlightText : system.windowText;
}

std::int32_t ColourTables::backColour(int coloringType, int attribute) const {
  std::int32_t c = colours_[coloringType][attribute].background;
  if (c != defaultColour) return c;
  return attribute == 20 ? system.highlight : system.window;
}

bool ColourTables::bold(int coloringType, int attribute) const {
  return colours_[coloringType][attribute].bold != 0;
}

// Works in four steps: merge, clip to lineLength, splice in the selection, then describe the blank
// cells. Runs {5,a},{5,b} with lineLength 10 and selection [3,8) become {2,a},{5,20},{3,b},{0,0}.
std::vector<Run> col_LayoutRuns(const std::vector<Run>& runs, const ColourTables& tables, int coloringType,
                                int lineLength, int selectionStart, int selectionEnd) {
  auto sameLook = [&](int a, int b) {
    // Attributes beyond the table have no colours to look up, so they match only by number.
    if (a >= attributeCount || b >= attributeCount) return a == b;
    return tables.foreColour(coloringType, a) == tables.foreColour(coloringType, b) &&
           tables.backColour(coloringType, a) == tables.backColour(coloringType, b) &&
           tables.bold(coloringType, a) == tables.bold(coloringType, b);
  };
  std::vector<Run> merged;
  for (const Run& r : runs) {
    if (r.length == 0) break;
    if (r.attribute >= 100) continue;
    // Attribute 19 keeps its own runs, even next to a run that looks the same.
    if (!merged.empty() && merged.back().attribute != 19 && r.attribute != 19 &&
        sameLook(merged.back().attribute, r.attribute))
      merged.back().length += r.length;
    else
      merged.push_back(r);
  }
  long total = 0;
  for (const Run& r : merged) total += r.length;
  // The excess is cut from the end, dropping runs that shrink to nothing. With lengths 5 and 1 and
  // an excess of 2, the last run goes and the other keeps 4.
  if (total > lineLength && !merged.empty()) {
    long excess = total - lineLength;
    while (!merged.empty() && excess > 0) {
      long cut = std::min<long>(excess, merged.back().length);
      merged.back().length -= static_cast<std::int32_t>(cut);
      excess -= cut;
      total -= cut;
      if (merged.back().length == 0) merged.pop_back();
    }
  }
  long tail = lineLength - total;
  std::vector<Run> out;
  long selectionLeft = selectionEnd - selectionStart;
  if (selectionStart >= 1 && selectionStart <= total && selectionLeft > 0) {
    long column = 1;
    bool inSelection = false;
    for (const Run& r : merged) {
      long runStart = column;
      long runEnd = column + r.length; // exclusive
      column = runEnd;
      if (selectionLeft <= 0 || runEnd <= selectionStart) {
        out.push_back(r);
        continue;
      }
      long from = runStart;
      if (!inSelection) {
        if (selectionStart > runStart)
          out.push_back({static_cast<std::int32_t>(selectionStart - runStart), r.attribute});
        // A single run of attribute 20 grows across the token runs that follow. out.back() remains
        // that run while selectionLeft is positive, because the rest of a token run is pushed only
        // once the selection is used up.
        out.push_back({0, 20});
        inSelection = true;
        from = selectionStart;
      }
      long take = std::min(runEnd - from, selectionLeft);
      out.back().length += static_cast<std::int32_t>(take);
      selectionLeft -= take;
      if (from + take < runEnd) out.push_back({static_cast<std::int32_t>(runEnd - from - take), r.attribute});
    }
  } else {
    out = merged;
    if (selectionStart > total && selectionLeft > 0 && tail > 0) {
      // The selection starts after the text. With 4 text cells, lineLength 10 and selection [7,9),
      // the gap is 2 and the result adds {2,200},{1,201},{1,200}. The limit of tail - 1 keeps a
      // cell for the 201 run.
      long gap = std::min<long>(selectionStart - 1 - total, tail - 1);
      if (gap > 0) out.push_back({static_cast<std::int32_t>(gap), 200});
      out.push_back({1, 201});
      tail -= std::max<long>(gap, 0) + selectionLeft;
      selectionLeft = 0;
    }
  }
  // The selection began in the text and runs past its end. With 4 text cells and selection [3,8),
  // three columns are left over, giving one 201 run.
  if (selectionLeft > 0 && tail > 0 && selectionStart >= 1 && selectionStart <= total) {
    out.push_back({1, 201});
    tail -= selectionLeft;
  }
  // The length is 1 however many blank cells remain, so the lengths here do not add up to
  // lineLength.
  if (tail > 0) out.push_back({1, 200});
  out.push_back({0, 0});
  return out;
}

} // namespace cvx::edit
