/*
 * Converts dates, times and numbers to text and back in fixed forms that do not follow the user's
 * locale. The date and time parsers move one position through the text with a few small helpers
 * and leave calendar checks to QDate. A number pattern is split into sections, parsed once into
 * placeholders and literals, then filled with decimal digits from toDigits, which toScaled shares
 * so that both round alike. NumberDefinition holds a decimal count and two patterns, formats
 * through the per-thread pattern cache and signals when one of its values really changes.
 */
#include "data/formats.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace formats {

namespace {

// Reads an unsigned number of 1..maxDigits digits from text at *pos.
bool readDigits(QStringView text, qsizetype *pos, int maxDigits, int *value)
{
    int n = 0;
    int v = 0;
    while (*pos < text.size() && text[*pos].unicode() >= '0' && text[*pos].unicode() <= '9') {
        // One digit too many fails the whole read instead of ending it: "123" with maxDigits 2
        // gives false. The callers ask for at most 4 digits, so v cannot overflow.
        if (++n > maxDigits)
            return false;
        v = v * 10 + (text[*pos].unicode() - '0');
        ++*pos;
    }
    *value = v;
    return n > 0;
}

// Steps over c only when it stands at *pos; on a mismatch or at the end of the text *pos stays
// where it was.
bool expect(QStringView text, qsizetype *pos, char c)
{
    if (*pos >= text.size() || text[*pos] != QLatin1Char(c))
        return false;
    ++*pos;
    return true;
}

// Reads exactly n digits from text at *pos.
bool readExactDigits(QStringView text, qsizetype *pos, int n, int *value)
{
    // readDigits accepts fewer digits than its limit, so the distance moved is checked as well.
    const qsizetype start = *pos;
    return readDigits(text, pos, n, value) && *pos - start == n;
}

// Lets a caller pass a null ok and go by the validity of the returned value alone.
void setOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

} // namespace

QLocale locale()
{
    // The patterns below write '.' and ',' themselves and do not go through this locale.
    QLocale l(QLocale::Turkish, QLocale::Turkey);
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l;
}

QString date(const QDate &d)
{
    // An invalid date becomes an empty string, which parseDate in turn reports as not ok.
    if (!d.isValid())
        return QString();
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Day and month may have one digit, the year must have four: "1.2.2026" is read, "1.2.26" is not.
// An impossible day such as 31.02.2026 passes the digit checks and is turned down by QDate, so ok
// follows the validity of d.
QDate parseDate(const QString &text, bool *ok)
{
    const QStringView t = QStringView(text).trimmed();
    qsizetype pos = 0;
    int day = 0, month = 0, year = 0;
    QDate d;
    if (readDigits(t, &pos, 2, &day) && expect(t, &pos, '.') && readDigits(t, &pos, 2, &month) &&
        expect(t, &pos, '.')) {
        const qsizetype yearStart = pos;
        if (readDigits(t, &pos, 4, &year) && pos - yearStart == 4 && pos == t.size())
            d = QDate(year, month, day);
    }
    setOk(ok, d.isValid());
    return d;
}

QDate parseForeignDate(QStringView text)
{
    QStringView t = text.trimmed();
    // Cuts off a time part at the first blank or 'T', so "2026-12-31T08:15:00" goes on as
    // "2026-12-31".
    for (qsizetype i = 1; i < t.size(); ++i)
        if (t[i] == u' ' || t[i] == u'T') {
            t.truncate(i);
            break;
        }
    qsizetype pos = 0;
    int first = 0, month = 0, last = 0;
    if (!readDigits(t, &pos, 4, &first) || pos >= t.size())
        return QDate();
    // pos now counts the leading digits plus the separator: 5 means a four-digit year came first,
    // 2 or 3 a day. Three leading digits give 4, which neither branch accepts.
    const QChar separator = t[pos++];
    if (pos == 5) { // yyyy-MM-dd
        if (separator == u'-' && readDigits(t, &pos, 2, &month) && expect(t, &pos, '-')
            && readDigits(t, &pos, 2, &last) && pos == t.size())
            return QDate(first, month, last);
        return QDate();
    }
    // dd.MM.yyyy or dd/MM/yyyy, one separator throughout.
    if (pos <= 3 && (separator == u'.' || separator == u'/') && readDigits(t, &pos, 2, &month)
        && expect(t, &pos, char(separator.unicode())) && readExactDigits(t, &pos, 4, &last) && pos == t.size())
        return QDate(last, month, first);
    return QDate();
}

QTime parseForeignTime(QStringView text)
{
    QStringView t = text.trimmed();
    // Searches from the end, so what follows the last blank or 'T' is taken as the time; a text
    // without either is tried whole.
    for (qsizetype i = t.size() - 1; i > 0; --i)
        if (t[i] == u' ' || t[i] == u'T') {
            t = t.mid(i + 1);
            break;
        }
    qsizetype pos = 0;
    int h = 0, m = 0, s = 0;
    if (!readDigits(t, &pos, 2, &h) || pos >= t.size() || (t[pos] != u':' && t[pos] != u'.'))
        return QTime();
    ++pos;
    if (!readExactDigits(t, &pos, 2, &m))
        return QTime();
    // Only ':' may introduce seconds. This also turns down a plain date: "31.12.2026" reads as 31
    // and 12 and then fails at the second dot. An hour or minute out of range gives an invalid
    // QTime below.
    if (pos < t.size() && !(expect(t, &pos, ':') && readExactDigits(t, &pos, 2, &s) && pos == t.size()))
        return QTime();
    return QTime(h, m, s);
}

QString time(const QTime &t, bool withSeconds)
{
    if (!t.isValid())
        return QString();
    return t.toString(withSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QTime parseTime(const QString &text, bool *ok)
{
    const QStringView t = QStringView(text).trimmed();
    qsizetype pos = 0;
    int h = 0, m = 0, s = 0;
    QTime result;
    // Minutes and seconds may have one digit here, unlike in parseForeignTime: "8:5" is 08:05.
    // Seconds are optional, but anything else after the minutes makes the text invalid.
    if (readDigits(t, &pos, 2, &h) && expect(t, &pos, ':') && readDigits(t, &pos, 2, &m)) {
        bool good = true;
        if (pos < t.size())
            good = expect(t, &pos, ':') && readDigits(t, &pos, 2, &s) && pos == t.size();
        if (good && h < 24 && m < 60 && s < 60)
            result = QTime(h, m, s);
    }
    setOk(ok, result.isValid());
    return result;
}

// ---------------------------------------------------------------------------------------
// Number patterns

struct Pattern::Parsed
{
    enum class Kind : quint8 { Zero, Hash, Literal };
    struct Item
    {
        Kind kind;
        QString text; // Literal only
    };
    struct Section
    {
        std::vector<Item> intItems;  // everything before the decimal point
        std::vector<Item> fracItems; // everything after it
        // Counts digit placeholders only, not literals; appendSection compares it with the
        // number's own digit count.
        int intPlaces = 0;
        int fracPlaces = 0;
        int lastFracZero = 0; // fraction places up to and including the last '0'
        bool grouping = false;
        // False for an empty section, which makes Pattern::format fall back to the positive one.
        bool present = false;
    };
    Section sections[3];
    // Stays 0 for an empty pattern, which selects generalFormat.
    int sectionCount = 0;
};

namespace {

using Parsed = Pattern::Parsed;

Parsed::Section parseSection(QStringView s)
{
    Parsed::Section sec;
    sec.present = !s.isEmpty();
    bool inFraction = false;
    // Joins neighbouring literal characters into one item, on whichever side of the decimal point
    // the parser stands.
    auto literal = [&](const QString &text) {
        auto &items = inFraction ? sec.fracItems : sec.intItems;
        if (!items.empty() && items.back().kind == Parsed::Kind::Literal)
            items.back().text += text;
        else
            items.push_back({Parsed::Kind::Literal, text});
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        switch (c.unicode()) {
        case '0':
        case '#': {
            const auto kind = c == QLatin1Char('0') ? Parsed::Kind::Zero : Parsed::Kind::Hash;
            if (inFraction) {
                sec.fracItems.push_back({kind, {}});
                ++sec.fracPlaces;
                if (kind == Parsed::Kind::Zero)
                    sec.lastFracZero = sec.fracPlaces;
            } else {
                sec.intItems.push_back({kind, {}});
                ++sec.intPlaces;
            }
            break;
        }
        case '.':
            // A second decimal point means nothing.
            inFraction = true;
            break;
        // Its place in the integer part does not matter: ",0" and "#,##0" both switch on grouping
        // by threes.
        case ',':
            if (!inFraction)
                sec.grouping = true;
            break;
        case '"':
        case '\'': {
            // A quote that is never closed takes the rest of the section as literal text. The
            // loop's own ++i then steps over the closing quote.
            const qsizetype end = s.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            literal(s.mid(i + 1, stop - i - 1).toString());
            i = stop;
            break;
        }
        case '\\':
            if (i + 1 < s.size())
                literal(QString(s[++i]));
            break;
        default:
            literal(QString(c));
        }
    }
    return sec;
}

// Splits at ';' outside quotes.
std::vector<QStringView> splitSections(QStringView p)
{
    std::vector<QStringView> parts;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        // Quotes and backslashes must be understood here just as in parseSection, or a literal ';'
        // would cut a section in two. Inside quotes a backslash is an ordinary character in both.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char(';')) {
            parts.push_back(p.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(p.mid(start));
    return parts;
}

// Decimal digits of |v| rounded half away from zero to `places` decimals. Works on the
// shortest text that reads back as v, so 1.005 rounds as the 1.005 the user typed.
struct Digits
{
    std::string intDigits;  // no leading zeros; empty for 0
    std::string fracDigits; // exactly `places` digits
    bool isZero() const
    {
        return intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;
    }
};

// Adds one to a string of decimal digits; false when the carry runs out of its first digit
// (every digit was a nine and is now a zero).
bool addOne(std::string &digits)
{
    for (auto i = digits.rbegin(); i != digits.rend(); ++i) {
        if (*i != '9') {
            ++*i;
            return true;
        }
        *i = '0';
    }
    return false;
}

// Takes a finite v and drops its sign; callers sort out infinities and NaN first. With 2 places,
// 1.005 is cut to "1" and "00", and the next digit 5 raises that to "01". 9.995 carries through
// "99" and "9" and becomes "10" and "00".
Digits toDigits(double v, int places)
{
    char buf[400]; // the longest fixed form of a double (about 330 characters) fits
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    const char *begin = buf;
    const char *end = res.ec == std::errc() ? res.ptr : begin;
    const char *dot = std::find(begin, end, '.');
    Digits d;
    const char *first = begin;
    // Drops leading zeros, so a value below 1 has no integer digits at all; isZero and the
    // placeholder counting rely on this.
    while (first < dot && *first == '0')
        ++first;
    d.intDigits.assign(first, dot);
    const char *frac = dot < end ? dot + 1 : end;
    const qsizetype fracLen = end - frac;
    d.fracDigits.assign(frac, frac + std::min<qsizetype>(fracLen, places));
    // Pads with zeros when v has fewer decimals than asked for: 1.5 with 3 places gives "500".
    d.fracDigits.resize(places, '0');
    // Rounding up carries from the last decimal into the whole part and, past its first
    // digit, into a new one.
    if (fracLen > places && frac[places] >= '5' && !addOne(d.fracDigits) && !addOne(d.intDigits))
        d.intDigits.insert(d.intDigits.begin(), '1');
    return d;
}

} // namespace

// Joins the rounded digits into one integer: 1.005 with 2 places gives 101, -1.005 gives -101.
// *out is written only on success.
bool toScaled(double v, int places, qint64 *out)
{
    if (!std::isfinite(v) || places < 0 || places > 18)
        return false;
    const Digits d = toDigits(v, places);
    // Nineteen digits at most can be collected in quint64 without wrapping; the comparison with
    // the qint64 maximum then settles the 19-digit cases.
    if (d.intDigits.size() + d.fracDigits.size() > 19)
        return false;
    quint64 x = 0;
    for (const std::string *part : {&d.intDigits, &d.fracDigits})
        for (const char c : *part)
            x = x * 10 + quint64(c - '0'); // at most 19 digits: no wrap
    if (x > quint64(std::numeric_limits<qint64>::max()))
        return false;
    *out = std::signbit(v) ? -qint64(x) : qint64(x);
    return true;
}

namespace {

// Writes one section without any sign, since format() decides on that. The digits must come from
// toDigits with this section's fracPlaces, because fracDigits is indexed by placeholder. With
// ",0.00", 1234567.5 has seven integer digits for one placeholder: six go out ahead of it, with
// separators after positions 6 and 3, giving "1.234.567,50".
void appendSection(QString &out, const Parsed::Section &sec, const Digits &d)
{
    const int m = int(d.intDigits.size());
    const int n = sec.intPlaces;
    int position = std::max(m, n) - 1; // position from the right of the next digit
    auto emitDigit = [&](char digit) {
        out += QLatin1Char(digit);
        // position still belongs to the digit just written, so a separator follows it when a
        // multiple of three digits is left; position 0 gets none.
        if (sec.grouping && position > 0 && position % 3 == 0)
            out += QLatin1Char('.');
        --position;
    };
    auto emitLeading = [&] {
        // Digits beyond the pattern's placeholders go where the first placeholder is.
        while (position >= n)
            emitDigit(d.intDigits[m - 1 - position]);
    };
    int placeholder = 0;
    for (const auto &item : sec.intItems) {
        if (item.kind == Parsed::Kind::Literal) {
            out += item.text;
            continue;
        }
        if (placeholder++ == 0)
            emitLeading();
        // Placeholders left of the number's first digit: '0' writes a zero, '#' writes nothing but
        // still uses up its position. "000" shows 5 as "005", "#,##0" shows 12 as "12".
        if (position < m)
            emitDigit(d.intDigits[m - 1 - position]);
        else if (item.kind == Parsed::Kind::Zero)
            emitDigit('0');
        else
            --position;
    }
    // Without any integer placeholder the digits are written after the integer part's literals.
    if (n == 0)
        emitLeading();

    // Decimals up to the last '0' are shown in any case; a '#' beyond it only as far as the last
    // digit that is not zero. ".0##" with 1.25 has the digits "250" and shows two of them.
    int shown = sec.lastFracZero;
    for (int i = sec.fracPlaces - 1; i >= shown; --i) {
        if (d.fracDigits[i] != '0') {
            shown = i + 1;
            break;
        }
    }
    if (shown > 0)
        out += QLatin1Char(',');
    int k = 0;
    for (const auto &item : sec.fracItems) {
        if (item.kind == Parsed::Kind::Literal)
            out += item.text;
        else if (k < shown)
            out += QLatin1Char(d.fracDigits[k++]);
        else
            ++k;
    }
}

// Shortest text that reads back as v, with a decimal comma and no grouping; very large or small
// values come out with an exponent.
QString generalFormat(double v)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace

Pattern::Pattern(const QString &pattern) : m_text(pattern)
{
    auto parsed = std::make_shared<Parsed>();
    if (!pattern.isEmpty()) {
        const auto parts = splitSections(pattern);
        // Sections after the third are ignored.
        parsed->sectionCount = int(std::min<size_t>(parts.size(), 3));
        for (int i = 0; i < parsed->sectionCount; ++i)
            parsed->sections[i] = parseSection(parts[i]);
    }
    m_parsed = std::move(parsed);
}

Pattern::~Pattern() = default;
// Copies share the one constant Parsed, so copying a Pattern does not parse again.
Pattern::Pattern(const Pattern &) = default;
Pattern &Pattern::operator=(const Pattern &) = default;

QString Pattern::format(double v) const
{
    const Parsed &p = *m_parsed;
    if (p.sectionCount == 0)
        return generalFormat(v);
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const Parsed::Section &positive = p.sections[0];
    // A missing or empty section falls back to the positive one; only in that case is a minus
    // written below, as a negative section of its own brings its own sign.
    const Parsed::Section &negative = p.sections[1].present ? p.sections[1] : positive;
    const Parsed::Section &zero = p.sections[2].present ? p.sections[2] : positive;

    const bool negativeValue = std::signbit(v);
    const Parsed::Section *sec = negativeValue ? &negative : &positive;
    Digits d = toDigits(v, sec->fracPlaces);
    // A value that rounds to zero is shown as zero, never as "-0,00".
    const bool shownAsZero = d.isZero();
    // The section was chosen by sign before rounding. -0.004 with ",0.00 ;-,0.00 " starts in the
    // negative section, rounds to zero and moves to the zero section, here the positive one,
    // giving "0,00 ". The digits are made anew because that section may have another number of
    // decimals.
    if (shownAsZero) {
        if (sec != &zero)
            d = toDigits(0, zero.fracPlaces);
        sec = &zero;
    }
    QString out;
    out.reserve(int(d.intDigits.size()) * 2 + sec->fracPlaces + 8);
    if (negativeValue && !shownAsZero && !p.sections[1].present)
        out += QLatin1Char('-');
    appendSection(out, *sec, d);
    return out;
}

QString pattern(double v, const QString &pattern)
{
    // A grid formats column after column with the same few patterns: remember the last one
    // and keep the others in a small table.
    thread_local QString lastText;
    thread_local std::unique_ptr<Pattern> last;
    thread_local QHash<QString, Pattern> cache;
    if (!last || lastText != pattern) {
        auto it = cache.constFind(pattern);
        if (it == cache.constEnd()) {
            // Keeps the table from growing without end when patterns are many; last holds its own
            // copy and outlives the clearing.
            if (cache.size() > 256)
                cache.clear();
            it = cache.insert(pattern, Pattern(pattern));
        }
        last = std::make_unique<Pattern>(*it);
        lastText = pattern;
    }
    return last->format(v);
}

QString number(double v, int decimals)
{
    // number(1234.5, 2) builds ",0.00" and gives "1.234,50".
    decimals = std::clamp(decimals, 0, 15);
    QString p = QStringLiteral(",0");
    if (decimals > 0)
        p += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return pattern(v, p);
}

// Reads the shown form back: "1.234,5" becomes "1234.5" for from_chars. The whole trimmed text
// must be used up, and *v is left alone on failure.
bool parseNumber(QStringView text, double *v)
{
    const QStringView t = QStringView(text).trimmed();
    std::string plain;
    plain.reserve(t.size());
    qsizetype i = 0;
    // Accepts the typographic minus sign U+2212 too. A plus is skipped, since from_chars does not
    // take one.
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QChar(0x2212))) {
        plain += '-';
        ++i;
    } else if (i < t.size() && t[i] == QLatin1Char('+')) {
        ++i;
    }
    // Integer part: digits, optionally grouped by '.' in threes.
    int groupLen = -1; // digits since the last separator; -1 before any separator
    int intDigits = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= '0' && c <= '9') {
            plain += char(c);
            ++intDigits;
            if (groupLen >= 0)
                ++groupLen;
        } else if (c == '.') {
            // The first group has one to three digits and each later one exactly three, so "1.234"
            // is 1234 while "1234.567" and "1.23" are refused rather than taken for decimals.
            if (intDigits == 0 || (groupLen >= 0 && groupLen != 3) ||
                (groupLen < 0 && intDigits > 3))
                return false;
            groupLen = 0;
        } else {
            break;
        }
    }
    if (groupLen >= 0 && groupLen != 3)
        return false;
    int fracDigits = 0;
    if (i < t.size() && t[i] == QLatin1Char(',')) {
        plain += '.';
        for (++i; i < t.size(); ++i) {
            const char16_t c = t[i].unicode();
            if (c < '0' || c > '9')
                return false;
            plain += char(c);
            ++fracDigits;
        }
    }
    // Either side of the comma may be empty, but not both: ",5" is 0.5.
    if (i != t.size() || intDigits + fracDigits == 0)
        return false;
    double result = 0;
    const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    if (res.ec != std::errc() || res.ptr != plain.data() + plain.size())
        return false;
    if (v)
        *v = result;
    return true;
}

// ---------------------------------------------------------------------------------------
// Money and quantity definitions

namespace {

struct FormatRow
{
    int decimals;
    const char *display;
    const char *edit;
};

// applyFormat uses the number of decimals as the index, so row n must stay the one for n decimals,
// up to the largest maximum passed in. The blank at the end of a section is a literal and is
// shown; parseNumber trims it when the text is read back.
constexpr FormatRow formatTable[] = {
    {0, ",0 ;-,0 ", ",0;-,0"},
    {1, ",0.0 ;-,0.0 ", ",0.0 ;-,0.0 "},
    {2, ",0.00 ;-,0.00 ", ",0.00 ;-,0.00 "},
    {3, ",0.000 ;-,0.000 ", ",0.000 ;-,0.000 "},
    {4, ",0.0000 ;-,0.0000 ", ",0.0000 ;-,0.0000 "},
    {5, ",0.00000 ;-,0.00000 ", ",0.00000 ;-,0.00000 "},
    {6, ",0.000000 ;-,0.000000 ", ",0.000000 ;-,0.000000 "},
};

// The stored decimals as a whole number; null or blank reads as 0.
std::optional<qlonglong> wholeNumber(const QVariant &value)
{
    if (value.isNull())
        return 0;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return n;
        double d = 0;
        // Text such as "2,0" counts as whole; the limit on the size keeps the cast to qlonglong
        // defined.
        if (parseNumber(text, &d) && d == std::trunc(d) && std::fabs(d) < 1e9)
            return qlonglong(d);
        return std::nullopt;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 1e9)
        return std::nullopt;
    return qlonglong(d);
}

void applyFormat(NumberDefinition &def, const QVariant &value, int maxDecimals)
{
    const auto n = wholeNumber(value);
    // The range check comes before the table is indexed and leaves the definition as it was.
    if (!n || *n < 0 || *n > maxDecimals)
        return;
    const FormatRow &row = formatTable[*n];
    // Each setter signals on its own, so one switch can emit changed() up to three times; the last
    // one comes when all the new values are in place.
    def.setDecimalPlaces(row.decimals);
    def.setDisplayFormat(QString::fromLatin1(row.display));
    def.setEditFormat(QString::fromLatin1(row.edit));
}

} // namespace

void applyMoneyFormat(NumberDefinition &money, const QVariant &paraOndalik)
{
    applyFormat(money, paraOndalik, 6);
}

void applyQuantityFormat(NumberDefinition &quantity, const QVariant &miktarOndalik)
{
    applyFormat(quantity, miktarOndalik, 4);
}

} // namespace formats

NumberDefinition::NumberDefinition(const QString &objectName, int initialDecimals,
                                   QObject *parent)
    : QObject(parent), m_decimalPlaces(initialDecimals)
{
    setObjectName(objectName);
}

void NumberDefinition::setDecimalPlaces(int places)
{
    // An equal value emits nothing, so applying the same format again does not make listeners
    // refresh.
    if (places == m_decimalPlaces)
        return;
    m_decimalPlaces = places;
    emit changed();
}

void NumberDefinition::setDisplayFormat(const QString &format)
{
    if (format == m_displayFormat)
        return;
    m_displayFormat = format;
    emit changed();
}

void NumberDefinition::setEditFormat(const QString &format)
{
    if (format == m_editFormat)
        return;
    m_editFormat = format;
    emit changed();
}

QString NumberDefinition::display(double v) const
{
    // The decimal count shapes the text only while no display format is set; afterwards the
    // pattern alone decides.
    if (m_displayFormat.isEmpty())
        return formats::number(v, m_decimalPlaces);
    return formats::pattern(v, m_displayFormat);
}

QString NumberDefinition::edit(double v) const
{
    // Without an edit format the editor text is the display text.
    if (m_editFormat.isEmpty())
        return display(v);
    return formats::pattern(v, m_editFormat);
}
