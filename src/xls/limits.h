#pragma once

namespace xls {

// What one Excel 97-2003 sheet and cell can hold.
inline constexpr int MaxRows = 65536;
inline constexpr int MaxColumns = 256;
inline constexpr int MaxTextLength = 32767;

} // namespace xls
