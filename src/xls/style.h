#pragma once

#include <QString>
#include <QtGlobal>

namespace xls {

inline constexpr auto DateFormat = "dd.mm.yyyy";
inline constexpr auto TimeFormat = "hh:mm";
inline constexpr auto DateTimeFormat = "dd.mm.yyyy hh:mm";

// Where a cell's content sits across the cell; General puts text left and numbers right.
enum class HAlign : quint8 { General = 0, Left = 1, Center = 2, Right = 3 };

// Where it sits from top to bottom; a merged range over several rows shows it there.
enum class VAlign : quint8 { Top = 0, Center = 1, Bottom = 2 };

// How a cell looks: an Excel number format code (empty for General), the font weight and the
// alignment.
struct Style
{
    QString numberFormat = {};
    bool bold = false;
    HAlign align = HAlign::General;
    VAlign valign = VAlign::Bottom;

    bool operator==(const Style &) const = default;
};

// A style registered with a workbook (Workbook::style). A default-constructed StyleId means
// "the natural style of the value": General for text and numbers, the date, time or
// date-and-time format for those values.
class StyleId
{
public:
    constexpr StyleId() = default;

    constexpr bool isNatural() const { return m_xf == 0; }
    constexpr bool operator==(const StyleId &) const = default;

private:
    friend class Workbook;
    friend class Sheet;
    constexpr explicit StyleId(quint16 xf) : m_xf(xf) {}

    quint16 m_xf = 0; // index of the cell's XF record; 0 is a style XF, never a cell's
};

} // namespace xls
