// What the DDE exports and the instance's callback share: the instance's state (its string-handle
// table, the item and format of the last transaction that set them) and the conversions of data
// between the service's bytes and the program's `dde_data_struct`.
#pragma once

#include "cvxgui/core/ddeStringTable.h"
#include "ddeRecords.h"
#include "platform/windowing/nativeDde.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::gui {

inline constexpr std::uint32_t cfText = 1, cfDib = 8;

struct ddeState {
  bool initialised = false;
  ddeStringTable strings;
  platform::ddeHandle currentItem = 0;
  std::uint32_t currentFormat = 0;
};
ddeState& dde();

// The instance's callback: each transaction becomes an `e_dde` event of the task window.
std::uint32_t ddeCallbackProcedure(const platform::ddeTransaction& transaction);

// Received bytes as the program's data: CF_TEXT a string (up to its terminator; CR LF pairs made
// LF when asked), CF_DIB a picture, any other format a binary; no bytes: nodata.
CVX_XGI::dde_data_struct* receivedData(const std::vector<std::uint8_t>* bytes, std::uint32_t format,
                                       bool crLfToLf);
// The bytes of a data record sent under `format`: a string only with CF_TEXT (its ANSI text with
// the terminator), a picture only with CF_DIB, a binary only with the other formats; nothing
// (false) for nodata or a record that does not fit the format.
bool sentBytes(const CVX_XGI::dde_data_struct* data, std::uint32_t format, std::vector<std::uint8_t>& bytes);
// Text from the service's 8-bit (ANSI) bytes, up to the first terminator.
std::u16string widenedText(const std::vector<std::uint8_t>& bytes);

} // namespace cvx::gui
