/*
 * Describes one grid column and converts its values between three forms: the raw value of the
 * model, the text shown in a cell or footer, and the text of a line editor. The column kind picks
 * the conversion, and numericValue is the common step for numbers on their way to a text. Editing
 * goes through editText and back through parseEditText, so a change to one usually needs the same
 * change in the other. Setters write to m_spec and, where the look is affected, emit layoutChanged
 * or formatChanged.
 */
#include "widgets/columns/gridcolumn.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "data/formats.h"

namespace {

// The fewest decimals that show the value as it is stored, to 15 significant digits (what a
// double holds reliably; beyond them lies the rounding noise of arithmetic), at most 15.
int neededDecimals(double v)
{
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string_view s(buf, res.ptr - buf);
    // Decimals are the digits after the point minus the exponent: 1.5e-07 has 1 digit and exponent
    // -7, which gives 8. Without an exponent the digits count alone. The sum 0.1 + 0.2 is written
    // as 0.3 at 15 digits and needs 1.
    int exponent = 0;
    if (const auto e = s.find('e'); e != std::string_view::npos) {
        std::from_chars(s.data() + e + 1, s.data() + s.size(), exponent);
        s = s.substr(0, e);
    }
    const auto dot = s.find('.');
    const int fraction = dot == std::string_view::npos ? 0 : int(s.size() - dot - 1);
    return std::clamp(fraction - exponent, 0, 15);
}

} // namespace

GridColumn::GridColumn(const ColumnSpec &config, int index, QObject *parent)
    : QObject(parent), m_spec(config), m_index(index), m_def(config.numberDefinition)
{
    setObjectName(config.name);
    // Passes a change of the shared definition on as this column's own signal. m_def is a QPointer
    // and turns null if the definition is destroyed, so each use tests it and has a fallback.
    if (m_def)
        connect(m_def, &NumberDefinition::changed, this, &GridColumn::formatChanged);
}

// An alignment given in the spec wins as a whole; otherwise numbers go right and the rest left,
// centred vertically.
Qt::Alignment GridColumn::alignment() const
{
    if (m_spec.alignment)
        return m_spec.alignment;
    return (isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

bool GridColumn::isNumeric() const
{
    switch (m_spec.kind) {
    case ColumnKind::Number:
    case ColumnKind::NumberPattern:
    case ColumnKind::PlainNumber:
        return true;
    default:
        return false;
    }
}

void GridColumn::setCaption(const QString &caption)
{
    m_spec.caption = caption;
    emit layoutChanged();
}

void GridColumn::setBand(Band band)
{
    m_spec.band = band;
    emit layoutChanged();
}

void GridColumn::setPosition(int position)
{
    m_spec.position = position;
    emit layoutChanged();
}

void GridColumn::setWidth(int width)
{
    // An unchanged width emits nothing, so a layoutChanged handler that writes the same width back
    // does not start another round.
    if (width == m_spec.width)
        return;
    m_spec.width = width;
    emit layoutChanged();
}

void GridColumn::setVisible(bool visible)
{
    if (visible == m_spec.visible)
        return;
    m_spec.visible = visible;
    emit layoutChanged();
}

// Emits no signal, unlike the layout setters: whoever depends on this flag has to ask for it
// again.
void GridColumn::setEditable(bool editable)
{
    m_spec.editable = editable;
}

void GridColumn::setHeaderFilter(bool on)
{
    m_spec.headerFilter = on;
    emit layoutChanged();
}

// Reports formatChanged rather than layoutChanged, since the footer text changes but no column
// moves.
void GridColumn::setSummary(Summary summary, bool formatted)
{
    m_spec.summary = summary;
    m_spec.summaryFormatted = formatted;
    emit formatChanged();
}

void GridColumn::setAlignment(Qt::Alignment alignment)
{
    m_spec.alignment = alignment;
    emit layoutChanged();
}

void GridColumn::setEditor(const CellEditor &editor)
{
    m_spec.editor = editor;
}

// Goes by the type of the value, not the column kind, except that strings in a Text column are
// never numbers, even "12". Units differ by type: a date gives days, a time 01:00 gives 3600000
// milliseconds and a date with time gives milliseconds since the epoch, so results compare only
// within one type.
std::optional<double> GridColumn::numericValue(const QVariant &raw) const
{
    if (raw.isNull() || !raw.isValid())
        return std::nullopt;
    switch (raw.typeId()) {
    case QMetaType::QDate:
        return double(raw.toDate().toJulianDay());
    case QMetaType::QTime:
        return double(raw.toTime().msecsSinceStartOfDay());
    case QMetaType::QDateTime:
        return double(raw.toDateTime().toMSecsSinceEpoch());
    case QMetaType::Bool:
        return raw.toBool() ? 1.0 : 0.0;
    case QMetaType::QString: {
        if (m_spec.kind == ColumnKind::Text)
            return std::nullopt;
        double v;
        if (formats::parseNumber(raw.toString(), &v))
            return v;
        return std::nullopt;
    }
    default: {
        bool ok = false;
        const double v = raw.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    }
}

// Kinds with their own form return from the first switch; the number kinds leave it and go through
// numericValue. Null is handled before both, so the null text applies to every kind.
QString GridColumn::displayText(const QVariant &raw) const
{
    if (raw.isNull() || !raw.isValid())
        return m_spec.nullText;
    switch (m_spec.kind) {
    case ColumnKind::Text:
        return raw.toString();
    case ColumnKind::Date:
        // A date column may hold full date-times; only their date part is shown. The time kinds
        // below do the same with the time part.
        return formats::date(raw.typeId() == QMetaType::QDateTime ? raw.toDateTime().date()
                                                                  : raw.toDate());
    case ColumnKind::Time:
    case ColumnKind::TimeWithSeconds:
        return formats::time(raw.typeId() == QMetaType::QDateTime ? raw.toDateTime().time()
                                                                  : raw.toTime(),
                             m_spec.kind == ColumnKind::TimeWithSeconds);
    case ColumnKind::DateTime: {
        const QDateTime dt = raw.toDateTime();
        return formats::date(dt.date()) + QLatin1Char(' ') + formats::time(dt.time(), true);
    }
    case ColumnKind::Check:
        return raw.toBool() ? QStringLiteral("✔") : QString();
    case ColumnKind::Image:
        return QString();
    case ColumnKind::Masked:
        // As many as a password box shows for a stored password: the length tells nothing.
        return raw.toString().isEmpty() ? QString() : QString(8, QChar(0x25CF));
    default:
        break;
    }
    const auto v = numericValue(raw);
    // A value that is no number in a number column is shown as it is rather than as an empty cell.
    if (!v)
        return raw.toString();
    switch (m_spec.kind) {
    case ColumnKind::Number:
        return m_def ? m_def->display(*v) : formats::number(*v, 2);
    case ColumnKind::NumberPattern:
        return formats::pattern(*v, m_spec.pattern);
    default:
        // A fixed count of 0 is valid and means whole numbers; only a negative one asks for as
        // many decimals as the value needs.
        return formats::number(*v, m_spec.decimals >= 0 ? m_spec.decimals : neededDecimals(*v));
    }
}

// Null starts the editor empty, not with the null text: a shown "0" would otherwise be read back
// as a real zero.
QString GridColumn::editText(const QVariant &raw) const
{
    if (raw.isNull() || !raw.isValid())
        return QString();
    if (m_spec.kind == ColumnKind::Check)
        return raw.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (!isNumeric())
        return displayText(raw);
    const auto v = numericValue(raw);
    if (!v)
        return raw.toString();
    // Without a definition the editor gets the decimals the value needs, not those on display. A
    // value of 1.239 shown with two decimals is still edited with three, so opening and confirming
    // the editor does not round it.
    if (m_spec.kind == ColumnKind::Number && m_def)
        return m_def->edit(*v);
    // Edited numbers carry no thousands separators: they only get in the way of typing.
    QString s = formats::number(*v, neededDecimals(*v));
    s.remove(formats::locale().groupSeparator());
    return s;
}

// ok must point to a bool, as it is written without a test. An invalid result has two meanings:
// with ok true the cell is to be emptied, with ok false the text could not be read.
QVariant GridColumn::parseEditText(const QString &text, bool *ok) const
{
    *ok = true;
    const QString t = text.trimmed();
    // Text is returned untrimmed and before the empty test, so spaces survive and an empty entry
    // stays an empty string instead of becoming null.
    if (m_spec.kind == ColumnKind::Text)
        return text;
    if (t.isEmpty())
        return QVariant();
    switch (m_spec.kind) {
    case ColumnKind::Date: {
        const QDate d = formats::parseDate(t, ok);
        return *ok ? QVariant(d) : QVariant();
    }
    case ColumnKind::Time:
    case ColumnKind::TimeWithSeconds: {
        const QTime tm = formats::parseTime(t, ok);
        return *ok ? QVariant(tm) : QVariant();
    }
    case ColumnKind::DateTime: {
        // The single space between date and time is the one displayText puts there.
        const QDateTime dt = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        *ok = dt.isValid();
        return *ok ? QVariant(dt) : QVariant();
    }
    case ColumnKind::Check:
        // Counterpart of the "1" and "0" from editText; anything but "0" counts as checked.
        return QVariant(t != QLatin1String("0"));
    default: {
        double v;
        *ok = formats::parseNumber(t, &v);
        return *ok ? QVariant(v) : QVariant();
    }
    }
}

QString GridColumn::summaryText(const QVariant &value) const
{
    if (!value.isValid())
        return QString();
    // A count is a number of rows, so it is written without decimals and never in the column's
    // format.
    if (m_spec.summary == Summary::Count || !m_spec.summaryFormatted)
        return formats::number(value.toDouble(),
                               m_spec.summary == Summary::Count ? 0 : neededDecimals(value.toDouble()));
    // Only number kinds may use displayText here: a check column would turn a sum of 3 into a tick
    // mark.
    if (isNumeric())
        return displayText(value);
    return formats::number(value.toDouble(), neededDecimals(value.toDouble()));
}
