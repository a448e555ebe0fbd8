#pragma once

namespace xls {

// What one Excel 97-2003 sheet and cell can hold.
inline constexpr int MaxRows = 65536;
inline constexpr int MaxColumns = 256;
inline constexpr int MaxTextLength = 32767;

} // namespace xls

#include <QLocale>
#include <QString>

namespace xls {

// Counts in messages are written the Turkish way (32.767), whatever the system locale.
inline QString number(qint64 n) { return QLocale(QLocale::Turkish, QLocale::Turkey).toString(n); }

} // namespace xls
