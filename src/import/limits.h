#pragma once
// What the readers accept before they call a file hostile. A plant's ticket export has a few
// dozen short columns; these bounds are far beyond any such file and keep a broken or
// malicious one from taking the machine's memory or an afternoon.

#include <QtGlobal>

namespace import {

// One cell's text, in the file's bytes.
constexpr qint64 kMaxFieldBytes = 1 << 20;
// Cells in one row (as many as a spreadsheet has columns).
constexpr int kMaxColumns = 16384;
// Bytes of one .xlsx part read after inflating it; a small file that inflates past both this
// ratio and the floor below is a zip bomb, not a spreadsheet.
constexpr qint64 kMaxPartBytes = qint64(2) << 30;
constexpr qint64 kMaxInflateRatio = 200;
constexpr qint64 kInflateRatioFloor = qint64(64) << 20;
// Parts other than the sheet and its string table (workbook, relations, styles) are small.
constexpr qint64 kMaxSmallPartBytes = qint64(32) << 20;
// Characters and entries of a workbook's shared-string table, which must sit in memory whole.
constexpr qint64 kMaxSharedChars = qint64(32) << 20;
constexpr qint64 kMaxSharedStrings = qint64(4) << 20;

} // namespace import
