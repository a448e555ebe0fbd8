/*
 * Sorts a QVariant into the value types a Cell can hold, with null and invalid values becoming an
 * empty cell that still carries the style.
 */
#include "cell.h"

namespace xls {

Cell Cell::fromVariant(const QVariant &value, StyleId style)
{
    if (value.isNull() || !value.isValid())
        return Cell().withStyle(style);
    switch (value.typeId()) {
    case QMetaType::QDate:
        return Cell(value.toDate(), style);
    case QMetaType::QTime:
        return Cell(value.toTime(), style);
    case QMetaType::QDateTime:
        return Cell(value.toDateTime(), style);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        // Integers above 2^53 may be rounded here; a bool becomes 1 or 0.
        return Cell(value.toDouble(), style);
    default:
        return Cell(value.toString(), style);
    }
}

} // namespace xls
