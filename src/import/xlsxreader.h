#pragma once
// An Excel 2007+ workbook's first sheet, inflated and parsed as it is read (libgsf's zip reader
// and QXmlStreamReader): only the shared-string table and the cell formats sit in memory.

#include "tablereader.h"

#include <QDate>
#include <QVariant>

namespace import {

std::unique_ptr<TableReader> openXlsx(const QString &path, QString *error);

namespace xlsx {

enum class DateKind { None, Date, Time, DateTime };

// What a number format shows: a date, a time of day, both, or neither (built-in ids 14–22 and
// 45–47; a custom code by its d/m/y/h/s letters outside quotes, escapes and [colour] tags).
DateKind formatKind(int numFmtId, const QString &code);

// A cell's serial number as its format shows it; the number itself when no date can be made
// of it (negative, past the year 9999, or the 29 February 1900 that Excel counts).
QVariant fromSerial(double serial, DateKind kind, bool date1904);

} // namespace xlsx

} // namespace import
