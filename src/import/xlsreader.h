#pragma once
// An Excel 97–2003 workbook's first sheet, read through freexl (which holds the workbook in
// memory while it is open; such a sheet has at most 65,536 rows).

#include "tablereader.h"

namespace import {

std::unique_ptr<TableReader> openXls(const QString &path, QString *error);

} // namespace import
