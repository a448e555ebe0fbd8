/*
 * Turns a plant's ticket export into stored trips by reading the file twice. openFile() detects
 * the format and reopen() reads a short preview, from which the headings, the remembered choices
 * and the number styles set the column mapping. check() then converts each mapped cell of the
 * whole file but keeps only one flag byte per data row, a document index and the problems found.
 * store() reads the file again, counts rows the same way and inserts those the flags and the
 * clerk's choices let through, in one unit of work. Changing the layout or mapping calls
 * invalidate(), after which store() refuses until check() has run again.
 */
#include "import/tripimport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <limits>

#include "data/datamodules.h"
#include "data/formats.h"
#include "data/lookuptables.h"
#include "data/unitofwork.h"

namespace import {

namespace {

// Counts a heading row too: with one, decideStyles() has at most 49 data rows to judge by.
constexpr int kPreviewRows = 50;
// Counted in data rows, left-out ones included. Progress is also the only point where the row
// loops can be cancelled, so a file of 400 rows runs through check() without a call.
constexpr int kProgressEvery = 512;

// Turkish casing pairs "I" with "ı" and "İ" with "i"; lowering by any other locale would make
// different keys from the same words. foldName() and LookupValues::fold() both depend on it.
QLocale turkish()
{
    static const QLocale l(QLocale::Turkish, QLocale::Turkey);
    return l;
}

// The characters Windows-1254 holds: a text with any other cannot be stored as typed.
const std::bitset<65536> &win1254Chars()
{
    // One bit for each UTF-16 code unit. Decoding all 256 byte values once gives the set of
    // characters the code page can hold; a byte that decodes to the replacement character adds
    // nothing. Being a local static, the set is built at the first call and shared afterwards.
    static const std::bitset<65536> chars = [] {
        std::bitset<65536> set;
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder decode("windows-1254");
        const QString text = decode(all);
        for (const QChar c : text)
            if (c != QChar::ReplacementCharacter)
                set.set(c.unicode());
        return set;
    }();
    return chars;
}

// The first character the trip columns cannot hold; null when there is none.
QChar foreignChar(const QString &text)
{
    // ASCII skips the table. The null QChar can mean "none" because U+0000 lies below 0x80 and so
    // is never returned. A character outside the basic plane is caught at its first surrogate,
    // which the set does not hold.
    const auto &chars = win1254Chars();
    for (const QChar c : text)
        if (c.unicode() >= 0x80 && !chars.test(c.unicode()))
            return c;
    return QChar();
}

// The text form of a cell, used for text columns, headings and the messages to the clerk. Text
// comes back trimmed, which the lookup and document number comparisons rely on.
QString cellText(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::QDate:
        return formats::date(cell.toDate());
    case QMetaType::QTime:
        return formats::time(cell.toTime(), cell.toTime().second() != 0);
    case QMetaType::QDateTime:
        return formats::date(cell.toDateTime().date()) + QLatin1Char(' ')
               + formats::time(cell.toDateTime().time(), false);
    case QMetaType::Double: {
        // A document number a spreadsheet keeps as a number is written as it shows.
        const double d = cell.toDouble();
        // Whole numbers below 1e15 are exact in a double and fit qint64, so 4711.0 becomes "4711"
        // with no decimals or exponent.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        // 15 significant digits hide binary rounding: a stored 0.30000000000000004 is written
        // "0.3".
        return QString::number(d, 'g', 15);
    }
    default:
        return cell.toString().trimmed();
    }
}

// Text made of blanks counts as empty too. The type is tested before the cast, which reads the
// QString in place instead of copying it.
bool isEmptyCell(const QVariant &cell)
{
    if (!cell.isValid() || cell.isNull())
        return true;
    return cell.typeId() == QMetaType::QString
           && QStringView(*static_cast<const QString *>(cell.constData())).trimmed().isEmpty();
}

struct Synonyms
{
    const char *field;
    // Each name must be in the form foldName() produces (a-z and 0-9 only), since guessField()
    // compares whole names: "İrsaliye No" is found as "irsaliyeno". A name written with a capital
    // or a Turkish letter here would never match.
    const char *names; // folded, blank-separated
};

// Names plants' software and clerks give the columns; the bulk entry's captions join them.
const Synonyms kSynonyms[] = {
    {"TARIH", "tarih tarihi sevktarihi irsaliyetarihi fistarihi date deliverydate ticketdate day"},
    {"SAAT", "saat saati sevksaati cikissaati time deliverytime tickettime hour"},
    {"EVRAKNO", "evrakno evrak evraknumarasi irsaliyeno irsaliye irsaliyenumarasi fisno fis fisnumarasi "
                "biletno ticket ticketno ticketnumber docno documentno document documentnumber deliveryno "
                "deliverynumber deliverynote waybill waybillno"},
    {"SEMT", "semt ilce district area"},
    {"MAHALLE", "mahalle mah neighbourhood neighborhood"},
    {"CADDE", "cadde cad avenue ave"},
    {"SOKAK", "sokak sok street"},
    {"CINSI", "cinsi cins urun urunadi malzeme betonsinifi betoncinsi product material mix grade kind"},
    {"SERINO", "serino seri serinumarasi serial serialno serialnumber series"},
    {"PLAKA", "plaka aracplaka aracplakasi arac plate plateno truck vehicle licenseplate"},
    {"TONAJ", "tonaj ton miktar agirlik netagirlik net tonnage quantity qty weight netweight"},
    {"PLENT", "plent plant santral tesis"},
    {"EKIP_BASI", "ekipbasi ekipbasisofor sofor surucu formen driver operator foreman"},
    {"SEVK", "sevk sevkiyat sevkno sevknotu dispatch dispatchnote note notes aciklama"},
    {"PRIM", "prim primmiktari primtutari premium bonus"},
};

QString settingsFile()
{
    // Per user, as the program keeps the user's other choices.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/kalvora/import.ini");
}

// ASCII digits only, unlike QChar::isDigit(), which takes digits of other scripts.
// parseIsoNumber() narrows each character to char and needs this limit.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Digits with an optional sign before them and at most one '.' between digits: "12", "-12.5".
bool isIsoNumber(QStringView t)
{
    // Skips one sign; from here the text must be digits, or digits, a dot and digits. "12." and
    // ".5" fail because each side of the dot needs a digit, and "1.250.000" fails at its second
    // dot.
    qsizetype i = !t.isEmpty() && (t[0] == u'+' || t[0] == u'-') ? 1 : 0;
    const qsizetype start = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    if (i == start)
        return false;
    if (i == t.size())
        return true;
    if (t[i] != u'.')
        return false;
    const qsizetype decimals = ++i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    return i > decimals && i == t.size();
}

// One dot and exactly three digits after it: a thousands group in Turkish, decimals in ISO.
bool isAmbiguousNumber(QStringView t)
{
    if (!isIsoNumber(t))
        return false;
    const qsizetype digitsFrom = t[0] == u'+' || t[0] == u'-' ? 1 : 0;
    const qsizetype dot = t.indexOf(u'.');
    // One to three digits before the dot and three after it: "1.250" and "-12.500" can be read
    // both ways. "1250.500" cannot, as a thousands group would not follow four digits, so it is
    // plainly decimal.
    return dot > digitsFrom && dot - digitsFrom <= 3 && t.size() - dot - 1 == 3;
}

// An ISO number (isIsoNumber) as a double.
bool parseIsoNumber(QStringView t, double *v)
{
    char digits[64];
    // std::from_chars() accepts a leading minus but not a plus.
    if (!t.isEmpty() && t[0] == u'+')
        t = t.mid(1);
    // Text of 64 characters or more does not fit the stack buffer and takes the slower QLocale
    // path; both paths refuse a result that is not finite.
    if (t.size() >= qsizetype(sizeof digits)) {
        bool ok = false;
        *v = QLocale::c().toDouble(t, &ok);
        return ok && std::isfinite(*v);
    }
    for (qsizetype i = 0; i < t.size(); ++i)
        digits[i] = char(t[i].unicode());
    const auto res = std::from_chars(digits, digits + t.size(), *v);
    // The whole text must be consumed, so a number followed by anything else is refused rather
    // than cut short.
    return res.ec == std::errc() && res.ptr == digits + t.size() && std::isfinite(*v);
}

// The document numbers met in the file, by date: what the check keeps of every row, so kept
// compactly (the numbers' text in one block, 16 bytes a row besides) for files of a million rows.
class DocumentIndex
{
public:
    struct Entry
    {
        // Only the start is kept, so entries must stay in the order their numbers were appended to
        // m_text; numberOf() takes the length from the next entry.
        quint32 offset; // of the number in the block; it ends where the next one starts
        qint32 day;
        // 32 bits: a file of more rows would be hundreds of gigabytes.
        quint32 ordinal; // data row
        quint32 fileRow;
    };

    // The entry first met with this date and number; null when this is the first, which is
    // then kept.
    const Entry *insert(qint32 day, QStringView number, qint64 ordinal, qint64 fileRow)
    {
        // Keeps the table at most half full, so that slotOf() always meets an empty slot and ends.
        // The first insert asks for 2 slots of 0 and grows to 1024; the 513th entry asks for 1026
        // and grows to 2048. This must come before slotOf(), since growing moves the entries and
        // an empty table has no slots to probe.
        if ((size_t(m_entries.size()) + 1) * 2 > m_slots.size())
            grow();
        const size_t slot = slotOf(day, number);
        // The earlier entry stays and nothing is added, so each repeat is reported against the row
        // that had the number first. The pointer is good only until the next insert, which may
        // move m_entries.
        if (m_slots[slot])
            return &m_entries[m_slots[slot] - 1];
        // The offset is the block's size before the number is appended; swapping this line with
        // the next would make the entry start at its own end.
        m_entries.append({quint32(m_text.size()), day, quint32(ordinal), quint32(fileRow)});
        m_text.append(number);
        // The size after the append is the new index plus one, which is what a slot holds.
        m_slots[slot] = quint32(m_entries.size());
        m_firstDay = std::min(m_firstDay, day);
        m_lastDay = std::max(m_lastDay, day);
        return nullptr;
    }
    const Entry *find(qint32 day, QStringView number) const
    {
        // Nothing was inserted yet, and slotOf() needs at least one slot.
        if (m_slots.empty())
            return nullptr;
        const quint32 i = m_slots[slotOf(day, number)];
        return i ? &m_entries[i - 1] : nullptr;
    }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // Meaningful only when isEmpty() is false: before the first insert the first day is the
    // largest value and the last day the smallest.
    qint32 firstDay() const { return m_firstDay; }
    qint32 lastDay() const { return m_lastDay; }

private:
    QStringView numberOf(qsizetype e) const
    {
        // The last entry has no successor, so its number runs to the end of the block.
        const qsizetype end = e + 1 < m_entries.size() ? m_entries[e + 1].offset : m_text.size();
        return QStringView(m_text).sliced(m_entries[e].offset, end - m_entries[e].offset);
    }
    // The slot that holds (day, number), or the empty one where it belongs.
    size_t slotOf(qint32 day, QStringView number) const
    {
        const size_t mask = m_slots.size() - 1;
        // Linear probing: the search starts at the hash and steps on, wrapping round, until it
        // meets the pair or an empty slot. The mask stands for a modulo and works only because the
        // size is a power of two. With the day as seed, a number used again on other days does not
        // pile up on one starting slot.
        for (size_t i = qHash(number, size_t(day)) & mask;; i = (i + 1) & mask) {
            const quint32 e = m_slots[i];
            if (!e || (m_entries[e - 1].day == day && numberOf(e - 1) == number))
                return i;
        }
    }
    void grow()
    {
        // 1024 doubled each time keeps the size a power of two, as the mask requires. Slots are
        // emptied and filled again from m_entries, which itself stays untouched, so indexes and
        // offsets remain valid.
        m_slots.assign(std::max<size_t>(1024, m_slots.size() * 2), 0);
        const size_t mask = m_slots.size() - 1;
        for (qsizetype e = 0; e < m_entries.size(); ++e) {
            // Must hash exactly as slotOf() does, or entries would no longer be found. No
            // comparison is needed here because the entries are already known to differ.
            size_t i = qHash(numberOf(e), size_t(m_entries[e].day)) & mask;
            while (m_slots[i])
                i = (i + 1) & mask;
            m_slots[i] = quint32(e + 1);
        }
    }

    // Both grow by realloc, which moves large blocks without copying them.
    QString m_text;
    QList<Entry> m_entries;
    std::vector<quint32> m_slots; // 1 + index into m_entries; 0 when empty
    // Reversed limits, so that the first inserted day replaces both.
    qint32 m_firstDay = std::numeric_limits<qint32>::max();
    qint32 m_lastDay = std::numeric_limits<qint32>::min();
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Cells

QString foldName(const QString &name)
{
    // Lowers by Turkish rules before the letters are mapped, so "TARIH" (by way of "tarıh") and
    // "TARİH" both end as "tarih". Blanks, dots and brackets fall out: "Evrak No." gives
    // "evrakno".
    const QString lower = turkish().toLower(name);
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        switch (c.unicode()) {
        case u'ç': out += u'c'; break;
        case u'ğ': out += u'g'; break;
        case u'ı': out += u'i'; break;
        case u'ö': out += u'o'; break;
        case u'ş': out += u's'; break;
        case u'ü': out += u'u'; break;
        case u'â': out += u'a'; break;
        case u'î': out += u'i'; break;
        case u'û': out += u'u'; break;
        default:
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                out += c;
            else if (c.decompositionTag() == QChar::Canonical && !c.decomposition().isEmpty()) {
                // Other accented letters fall back on their base letter, "é" to "e"; if the first
                // part of the decomposition is not a plain a-z, the character is dropped.
                const QChar base = c.decomposition().at(0);
                if (base >= u'a' && base <= u'z')
                    out += base;
            }
        }
    }
    return out;
}

// The trip field whose synonym list holds the folded heading as a whole word; empty when none
// does. The first matching list wins, so a name placed in two lists would go to the upper one.
QString guessField(const QString &header)
{
    const QString folded = foldName(header);
    if (folded.isEmpty())
        return QString();
    for (const Synonyms &s : kSynonyms)
        for (const QString &name : QString::fromLatin1(s.names).split(u' '))
            if (name == folded)
                return QLatin1String(s.field);
    return QString();
}

bool parseNumberText(QStringView text, NumberStyle style, double *v)
{
    const QStringView t = text.trimmed();
    // A comma settles the matter: formats::parseNumber() reads such text whatever the style is.
    if (t.contains(u','))
        return formats::parseNumber(t, v);
    // The style matters only for text that reads both ways. "12.5" is 12.5 in either style;
    // "1.250" is 1.25 in ISO style and goes to formats::parseNumber() in Turkish style.
    if (isIsoNumber(t) && !(style == NumberStyle::Turkish && isAmbiguousNumber(t)))
        return parseIsoNumber(t, v);
    // Turkish thousands groups ("1.250", "1.250.000").
    return formats::parseNumber(t, v);
}

QVariant convertCell(const TargetColumn &column, const QVariant &cell, NumberStyle style, QString *reason)
{
    // The reason tells the two kinds of invalid result apart: an empty reason means the cell was
    // empty, a filled one that it could not be converted. Callers test the reason, not the value,
    // so it has to be cleared on each call.
    reason->clear();
    if (isEmptyCell(cell))
        return QVariant();
    // A plain number in a date or time column matches none of the types tried below and is
    // reported as unreadable, rather than taken as a count of days.
    const int type = cell.typeId();
    switch (column.type) {
    case fb::FieldType::Date: {
        QDate d;
        if (type == QMetaType::QDate)
            d = cell.toDate();
        else if (type == QMetaType::QDateTime)
            d = cell.toDateTime().date();
        else if (type == QMetaType::QString)
            d = formats::parseForeignDate(*static_cast<const QString *>(cell.constData()));
        if (d.isValid())
            return d;
        *reason = QStringLiteral("\"%1\" tarih olarak okunamadı (gg.aa.yyyy veya yyyy-aa-gg)").arg(cellText(cell));
        return QVariant();
    }
    case fb::FieldType::Time: {
        QTime t;
        if (type == QMetaType::QTime)
            t = cell.toTime();
        else if (type == QMetaType::QDateTime)
            t = cell.toDateTime().time();
        else if (type == QMetaType::QString)
            t = formats::parseForeignTime(*static_cast<const QString *>(cell.constData()));
        if (t.isValid())
            return t;
        *reason = QStringLiteral("\"%1\" saat olarak okunamadı (ss:dd)").arg(cellText(cell));
        return QVariant();
    }
    case fb::FieldType::Numeric:
    case fb::FieldType::Double:
    case fb::FieldType::Integer: {
        double v = 0;
        bool ok = false;
        // Numbers from a spreadsheet are taken as they are; the style concerns text only.
        if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong) {
            v = cell.toDouble();
            ok = std::isfinite(v);
        } else if (type == QMetaType::QString) {
            ok = parseNumberText(*static_cast<const QString *>(cell.constData()), style, &v);
        }
        if (!ok) {
            *reason = QStringLiteral("\"%1\" sayı olarak okunamadı").arg(cellText(cell));
            return QVariant();
        }
        // The scaled form serves only to test the fit. With a scale of 2, a value of 1e16 scales
        // to 1e18 and is refused.
        qint64 scaled = 0;
        // The column holds 18 digits, `scale` of them after the decimal point.
        if (!formats::toScaled(v, column.scale, &scaled) || std::llabs(scaled) >= 1'000'000'000'000'000'000LL) {
            *reason = QStringLiteral("\"%1\" sütuna sığmayacak kadar büyük").arg(cellText(cell));
            return QVariant();
        }
        // The value goes back unscaled and unrounded.
        return v;
    }
    default: {
        const QString text = cellText(cell);
        if (text.isEmpty())
            return QVariant();
        // Text that is too long is refused with a reason, not cut, so a shortened value is never
        // stored unseen. A length of 0 or less means no limit.
        if (column.length > 0 && text.size() > column.length) {
            *reason = QStringLiteral("%1 karakter; en çok %2 karakter olabilir").arg(text.size()).arg(column.length);
            return QVariant();
        }
        if (const QChar c = foreignChar(text); !c.isNull()) {
            *reason = QStringLiteral("\"%1\" karakteri Türkçe kod sayfasında yok, saklanamaz").arg(c);
            return QVariant();
        }
        return text;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Lookup values

// A lookup table's values as the check meets them: a value the table holds in another letter
// case is stored as the table spells it; a value it does not hold is missing.
struct TripImport::LookupValues
{
    const LookupTable *lookup;
    QHash<QString, QString> known;   // folded -> as stored
    // Caches hits and misses by exact spelling, so a value repeated over many rows is folded once.
    // It has to be cleared whenever `known` gains or loses values.
    QHash<QString, QString> resolved; // as the file spells it -> as stored ("" when missing)
    struct Missing
    {
        QString value;
        qint64 firstRow = 0;
        qint64 rows = 0;
    };
    QHash<QString, int> missingIndex; // folded -> index into missing
    std::vector<Missing> missing;

    // Every key of `known` and `missingIndex` goes through this, so "POMPA" and "Pompa" are one
    // value.
    static QString fold(const QString &v) { return turkish().toLower(v); }

    // As stored; "" when the table holds no such value.
    QString resolve(const QString &value)
    {
        auto it = resolved.constFind(value);
        if (it != resolved.constEnd())
            return *it;
        // A miss gives an empty string, which is cached like a hit.
        const QString stored = known.value(fold(value));
        resolved.insert(value, stored);
        return stored;
    }
    void noteMissing(const QString &value, qint64 row)
    {
        const QString f = fold(value);
        auto it = missingIndex.constFind(f);
        if (it == missingIndex.constEnd()) {
            missingIndex.insert(f, int(missing.size()));
            // The first spelling met stands for all later ones and is the one stored if the clerk
            // adds the value; `firstRow` likewise stays that of the first row.
            missing.push_back({value, row, 1});
        } else {
            ++missing[size_t(*it)].rows;
        }
    }
};

// Finds or creates the values of a lookup table; columns that share a table share one object. Each
// object is allocated on its own, so references and the pointers in `misses` and `added` stay good
// when m_lookups grows.
TripImport::LookupValues &TripImport::lookupValues(const LookupTable *lookup)
{
    for (auto &l : m_lookups)
        if (l->lookup == lookup)
            return *l;
    m_lookups.push_back(std::make_unique<LookupValues>());
    m_lookups.back()->lookup = lookup;
    return *m_lookups.back();
}

void TripImport::loadLookupValues()
{
    // Destroys the objects of the last check, so no reference from lookupValues() may be held
    // across this call.
    m_lookups.clear();
    fb::Connection *db = Frm_DataModule->IBDatabase;
    fb::Transaction *reader = db->reader();
    for (int i = 0; i < m_columns.size(); ++i) {
        const LookupTable *lookup = m_columns[i].lookup;
        // Tables of columns left unmapped are not read.
        if (!lookup || m_mapping[i] < 0)
            continue;
        LookupValues &values = lookupValues(lookup);
        // In each lookup table the value column bears the table's own name, hence the same word
        // twice.
        fb::Statement st(db, QStringLiteral("select %1 from %1").arg(QLatin1String(lookup->table)),
                         fb::Statement::Parameters::Named, reader);
        st.openCursor(reader);
        while (st.fetch()) {
            if (st.isNull(0))
                continue;
            const QString v = st.value(0).toString();
            // The key is trimmed and folded, the value kept exactly as stored, since that spelling
            // is what goes into the trip.
            values.known.insert(LookupValues::fold(v.trimmed()), v);
        }
    }
}

// ---------------------------------------------------------------------------------------------

TripImport::TripImport(const QStringList &fields)
{
    // The dataset must be open before its field types and lengths are asked for.
    Dataset *sefer = Frm_DataModule->Tbl_Sefer;
    if (!sefer->isOpen())
        sefer->open();
    for (const QString &field : fields) {
        const int f = sefer->checkedIndex(field);
        TargetColumn c;
        c.field = field;
        c.caption = field;
        c.type = sefer->fieldType(f);
        c.length = sefer->fieldLength(f);
        c.lookup = lookupByTripField(field);
        m_columns << c;
    }
    // The scale of each number column, which the dataset's field list does not carry.
    fb::Connection *db = Frm_DataModule->IBDatabase;
    // Only the description of the columns is wanted: the condition selects no row and no cursor is
    // opened.
    fb::Statement st(db, QStringLiteral("select * from sefer where 1 = 0"), fb::Statement::Parameters::Named,
                     db->reader());
    for (const fb::FieldInfo &info : st.fields())
        for (TargetColumn &c : m_columns)
            if (c.field == info.name)
                c.scale = info.scale;
    // -1 means that no file column feeds the target; the list runs parallel to m_columns.
    m_mapping.fill(-1, m_columns.size());
}

TripImport::~TripImport() = default;

// Drops everything check() produced. Any change to what a cell would convert to must pass through
// here, because the flags are matched to rows by position alone and would otherwise be applied to
// rows judged differently. The preview, the mapping and the loaded lookup values stay, the last so
// that store() can still undo its additions after documentsStillFree() has called this.
void TripImport::invalidate()
{
    m_checked = false;
    m_rowFlags.clear();
    // The flags may run to a byte for each of a million rows; clear() alone would keep that
    // memory.
    m_rowFlags.shrink_to_fit();
    m_problems.clear();
    m_problemCount = m_dataRows = m_badRows = m_missingRows = m_duplicateRows = 0;
    m_missing.clear();
}

std::unique_ptr<TableReader> TripImport::openReader(QString *error) const
{
    return openTable(m_path, m_kind, m_kind == FileKind::Csv ? &m_csv : nullptr, error);
}

bool TripImport::openFile(const QString &path, QString *error)
{
    m_path = path;
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("Dosya bulunamadı: %1").arg(path);
        return false;
    }
    const FileKind kind = detectKind(path);
    CsvOptions csv;
    if (kind == FileKind::Csv) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Dosya açılamadı: %1").arg(f.errorString());
            return false;
        }
        // 64 KB are enough for guessing the delimiter and encoding without loading the file.
        csv = detectCsv(f.read(64 * 1024));
    }
    return reopen(kind, csv, error);
}

// Also the way to read the same file again with another kind or other CSV options. Mapping and
// preview start afresh, since the columns may be cut differently. The remembered mapping comes
// after the guess because it replaces the guess.
bool TripImport::reopen(FileKind kind, const CsvOptions &csv, QString *error)
{
    m_kind = kind;
    m_csv = csv;
    invalidate();
    m_preview.clear();
    m_previewRows.clear();
    m_fileColumns = 0;
    m_mapping.fill(-1, m_columns.size());
    if (!readPreview(error))
        return false;
    guessMapping();
    restoreMapping();
    return true;
}

bool TripImport::readPreview(QString *error)
{
    // Time and size are noted before the first read, so a change made during or after the preview
    // shows as a difference in store().
    const QFileInfo info(m_path);
    m_fileTime = info.lastModified();
    m_fileSize = info.size();
    std::unique_ptr<TableReader> reader = openReader(error);
    if (!reader)
        return false;
    Row row;
    while (m_preview.size() < kPreviewRows && reader->next(&row)) {
        m_preview << row;
        m_previewRows << reader->rowNumber();
        // The widest row counts, not the first: a workbook row ends at its last filled cell, so a
        // heading row may be shorter than the data below it.
        m_fileColumns = std::max(m_fileColumns, int(row.size()));
    }
    if (!reader->error().isEmpty()) {
        *error = reader->error();
        return false;
    }
    decideStyles();
    return true;
}

void TripImport::setHeaderRow(bool on)
{
    if (on == m_headerRow)
        return;
    // Set before the rest, because the styles, the guess and the layout key all depend on whether
    // the first row is a heading.
    m_headerRow = on;
    invalidate();
    decideStyles();
    m_mapping.fill(-1, m_columns.size());
    guessMapping();
    restoreMapping();
}

QStringList TripImport::fileColumns() const
{
    QStringList out;
    for (int c = 0; c < m_fileColumns; ++c) {
        // A heading row shorter than m_fileColumns gives empty names for the rest, so the list has
        // one name for each file column in either case.
        if (m_headerRow && !m_preview.isEmpty())
            out << (c < m_preview.first().size() ? cellText(m_preview.first().at(c)) : QString());
        else
            out << QStringLiteral("Sütun %1").arg(c + 1);
    }
    return out;
}

void TripImport::setMapping(int target, int fileColumn)
{
    // Choosing the same column again returns early, so that it does not throw a finished check
    // away.
    if (target < 0 || target >= m_mapping.size() || m_mapping[target] == fileColumn)
        return;
    m_mapping[target] = fileColumn;
    invalidate();
    // The number style is judged from the mapped file column, so it has to follow the mapping.
    decideStyles();
}

// Fills only targets that are still unmapped, so callers reset the mapping first. When two
// headings suit one field, the leftmost column gets it.
void TripImport::guessMapping()
{
    if (!m_headerRow || m_preview.isEmpty())
        return;
    const QStringList headers = fileColumns();
    for (int c = 0; c < headers.size(); ++c) {
        QString field = guessField(headers[c]);
        if (field.isEmpty()) {
            // The bulk entry's own captions ("Evrak No", "Ekip Başı (Şoför)").
            for (const TargetColumn &t : m_columns)
                if (!headers[c].isEmpty() && foldName(t.caption) == foldName(headers[c]))
                    field = t.field;
        }
        for (int t = 0; t < m_columns.size(); ++t)
            if (m_columns[t].field == field && m_mapping[t] < 0)
                m_mapping[t] = c;
    }
    invalidate();
    decideStyles();
}

// The name under which a mapping is remembered, so that files laid out alike share it. Without
// headings only the width tells layouts apart: five columns give "sutun5". With headings the key
// is a hash of the folded names in order, so a change of letter case or punctuation still finds
// the old mapping.
QString TripImport::layoutKey() const
{
    if (!m_headerRow)
        return QStringLiteral("sutun%1").arg(m_fileColumns);
    QStringList folded;
    // Folded names hold only a-z and 0-9, so the separator cannot occur in one and "ab","c" never
    // hashes like "a","bc".
    for (const QString &h : fileColumns())
        folded << foldName(h);
    return QString::fromLatin1(
        QCryptographicHash::hash(folded.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// False when nothing is remembered for this layout, which leaves the guess standing.
bool TripImport::restoreMapping()
{
    QSettings s(settingsFile(), QSettings::IniFormat);
    const QStringList saved = s.value(QStringLiteral("Eslesme/") + layoutKey()).toStringList();
    if (saved.isEmpty())
        return false;
    // Starts from unmapped rather than from the guess: a column the clerk deliberately left out is
    // saved as "PLAKA=-1" and must stay out.
    QList<int> mapping(m_columns.size(), -1);
    for (const QString &entry : saved) {
        const QString field = entry.section(u'=', 0, 0);
        bool ok = false;
        const int column = entry.section(u'=', 1).toInt(&ok);
        // Skips the saved -1 entries and columns beyond the width of this file.
        if (!ok || column < 0 || column >= m_fileColumns)
            continue;
        for (int t = 0; t < m_columns.size(); ++t)
            if (m_columns[t].field == field)
                mapping[t] = column;
    }
    m_mapping = mapping;
    invalidate();
    decideStyles();
    return true;
}

void TripImport::rememberMapping() const
{
    QStringList entries;
    for (int t = 0; t < m_columns.size(); ++t)
        entries << QStringLiteral("%1=%2").arg(m_columns[t].field).arg(m_mapping[t]);
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setValue(QStringLiteral("Eslesme/") + layoutKey(), entries);
}

// Judges each mapped decimal column as a whole from the preview, because "1.250" alone does not
// tell which style it is in. One "12.5" and no comma anywhere makes the column ISO, so that
// "1.250" there is 1.25; a single comma, or no evidence, leaves it Turkish.
void TripImport::decideStyles()
{
    m_styles.clear();
    for (int t = 0; t < m_columns.size(); ++t) {
        const fb::FieldType type = m_columns[t].type;
        if (m_mapping[t] < 0 || (type != fb::FieldType::Numeric && type != fb::FieldType::Double))
            continue;
        bool iso = false, comma = false;
        // The heading is no evidence and is left out.
        for (int r = m_headerRow ? 1 : 0; r < m_preview.size(); ++r) {
            const QVariant cell = cellOf(m_preview[r], t);
            if (cell.typeId() != QMetaType::QString)
                continue;
            const QStringView text = QStringView(*static_cast<const QString *>(cell.constData())).trimmed();
            comma = comma || text.contains(u',');
            iso = iso || (text.contains(u'.') && isIsoNumber(text) && !isAmbiguousNumber(text));
        }
        m_styles.insert(t, iso && !comma ? NumberStyle::Iso : NumberStyle::Turkish);
    }
}

// An invalid value stands both for an unmapped target and for a row that ends before the column.
QVariant TripImport::cellOf(const Row &row, int target) const
{
    const int c = m_mapping[target];
    return c >= 0 && c < row.size() ? row.at(c) : QVariant();
}

// Also true for rows whose cells hold only blanks. check() and writeRows() must skip the same
// rows, or the flags would shift against the data.
bool TripImport::isEmptyRow(const Row &row) const
{
    return std::all_of(row.begin(), row.end(), isEmptyCell);
}

// Counts every problem but lists only the first kListedProblems, so a file that is wrong
// throughout does not fill the memory with messages.
void TripImport::addProblem(Problem p)
{
    ++m_problemCount;
    if (m_problems.size() < size_t(kListedProblems))
        m_problems.push_back(std::move(p));
}

// ---------------------------------------------------------------------------------------------
// Checking

TripImport::Outcome TripImport::check(const Progress &progress, QString *error)
{
    invalidate();
    error->clear();
    loadLookupValues();
    std::unique_ptr<TableReader> reader = openReader(error);
    if (!reader)
        return Outcome::Failed;

    // Stay -1 when the field is not mapped, which turns off the empty-date test and the search for
    // repeated numbers.
    int dateTarget = -1, documentTarget = -1;
    for (int t = 0; t < m_columns.size(); ++t) {
        if (m_mapping[t] < 0)
            continue;
        if (m_columns[t].field == QLatin1String("TARIH"))
            dateTarget = t;
        if (m_columns[t].field == QLatin1String("EVRAKNO"))
            documentTarget = t;
    }
    // Date (as a day number) and document number -> the data row that has them first.
    DocumentIndex documents;

    Row row;
    bool header = m_headerRow;
    qint64 ordinal = 0;
    QString reason;
    // Gathered for one row and passed on only once the row is known to be free of bad values.
    std::vector<std::pair<LookupValues *, QString>> misses;
    while (reader->next(&row)) {
        if (header) {
            header = false;
            continue;
        }
        if (isEmptyRow(row))
            continue;
        const qint64 fileRow = reader->rowNumber();
        quint8 flags = 0;
        QVariant date, document;
        for (int t = 0; t < m_columns.size(); ++t) {
            if (m_mapping[t] < 0)
                continue;
            const TargetColumn &column = m_columns[t];
            const QVariant value = convertCell(column, cellOf(row, t), numberStyle(t), &reason);
            // The other cells of a bad row are still converted, so the clerk sees all its faults
            // at once.
            if (!reason.isEmpty()) {
                flags |= Bad;
                addProblem({Problem::Kind::Value, fileRow, column.caption, reason});
                continue;
            }
            if (t == dateTarget)
                date = value;
            if (t == documentTarget)
                document = value;
            if (column.lookup && !value.isNull()) {
                LookupValues &values = lookupValues(column.lookup);
                const QString text = value.toString();
                if (values.resolve(text).isEmpty())
                    misses.push_back({&values, text});
            }
        }
        // Passed over when the row already has an unreadable value, so that a date which failed to
        // convert is not reported as empty as well.
        if (dateTarget >= 0 && date.isNull() && !(flags & Bad)) {
            // A trip without a date is listed nowhere.
            flags |= Bad;
            addProblem({Problem::Kind::Value, fileRow, m_columns[dateTarget].caption, QStringLiteral("Tarih boş")});
        }
        // A row that cannot be stored as it is neither asks for lookup values nor claims its
        // document number.
        if (!(flags & Bad)) {
            for (const auto &[values, text] : misses)
                values->noteMissing(text, fileRow);
            if (!misses.empty())
                flags |= Missing;
        }
        // Also for bad rows, whose values would otherwise be charged to the next row.
        misses.clear();
        if (!(flags & Bad) && !date.isNull() && !document.isNull()) {
            const QString number = document.toString();
            // The first row keeps the number; only those after it are flagged, so without
            // duplicates the import still stores one of them.
            if (const DocumentIndex::Entry *first =
                    documents.insert(qint32(date.toDate().toJulianDay()), number, ordinal, fileRow)) {
                flags |= Duplicate;
                addProblem({Problem::Kind::Duplicate, fileRow, m_columns[documentTarget].caption,
                            QStringLiteral("%1 tarihli %2 evrak numarası dosyada %3. satırda da var; atlanır")
                                .arg(formats::date(date.toDate()), number)
                                .arg(first->fileRow)});
            }
        }
        // One flag byte for each data row, heading and empty rows not counted. writeRows() finds
        // it again by the same count.
        m_rowFlags.push_back(flags);
        ++ordinal;
        // A cancelled check leaves nothing behind: half a list of flags must not pass for a
        // result.
        if (ordinal % kProgressEvery == 0 && progress && !progress(reader->progress(), reader->progressTotal())) {
            invalidate();
            return Outcome::Cancelled;
        }
    }
    if (!reader->error().isEmpty()) {
        *error = reader->error();
        invalidate();
        return Outcome::Failed;
    }
    m_dataRows = ordinal;

    // Document numbers stored already for the same date.
    if (!documents.isEmpty()) {
        fb::Connection *db = Frm_DataModule->IBDatabase;
        fb::Transaction *t = db->reader();
        fb::Statement st(db,
                         QStringLiteral("select tarih, evrakno from sefer where tarih between :LO and :HI "
                                        "and evrakno is not null"),
                         fb::Statement::Parameters::Named, t);
        // The range from the first to the last day in the file limits the query; the exact match
        // of day and number is left to find().
        st.setParameter(QStringLiteral("LO"), QDate::fromJulianDay(documents.firstDay()));
        st.setParameter(QStringLiteral("HI"), QDate::fromJulianDay(documents.lastDay()));
        st.openCursor(t);
        while (st.fetch()) {
            const QDate day = st.value(0).toDate();
            const QString number = st.value(1).toString().trimmed();
            const DocumentIndex::Entry *e = documents.find(qint32(day.toJulianDay()), number);
            // Several stored trips may bear the same number on one day; the row is flagged and
            // reported once. Repeats within the file are not in the index and were flagged while
            // reading.
            if (!e || (m_rowFlags[size_t(e->ordinal)] & Duplicate))
                continue;
            m_rowFlags[size_t(e->ordinal)] |= Duplicate;
            addProblem({Problem::Kind::Duplicate, e->fileRow, m_columns[documentTarget].caption,
                        QStringLiteral("%1 tarihli %2 evrak numarası kayıtlı; atlanır").arg(formats::date(day), number)});
        }
    }

    // Missing lookup values first, one line each, then everything by row.
    std::vector<Problem> missingFirst;
    // One line for each missing value however many rows use it. These lines do not go through
    // addProblem(), so the limit on listed problems does not cut them and they are counted
    // separately below.
    for (const auto &values : m_lookups) {
        QStringList names;
        for (const LookupValues::Missing &m : values->missing) {
            names << m.value;
            QString caption;
            for (const TargetColumn &c : m_columns)
                if (c.lookup == values->lookup)
                    caption = c.caption;
            missingFirst.push_back({Problem::Kind::MissingLookup, m.firstRow, caption,
                                    QStringLiteral("\"%1\" %2 tanımlarında yok (%3 satırda)")
                                        .arg(m.value, caption)
                                        .arg(m.rows)});
        }
        if (!names.isEmpty())
            m_missing.append({values->lookup, names});
    }
    m_problemCount += qint64(missingFirst.size());
    // Stable, so that problems of one row keep the order of their columns. It runs before the
    // missing values are put in front, or they would be sorted in among the rows.
    std::stable_sort(m_problems.begin(), m_problems.end(),
                     [](const Problem &a, const Problem &b) { return a.row < b.row; });
    m_problems.insert(m_problems.begin(), missingFirst.begin(), missingFirst.end());

    // A row may count as both missing and duplicate, so the sums can exceed the number of rows. A
    // bad row has neither of the other flags.
    for (const quint8 f : m_rowFlags) {
        m_badRows += (f & Bad) ? 1 : 0;
        m_missingRows += (f & Missing) ? 1 : 0;
        m_duplicateRows += (f & Duplicate) ? 1 : 0;
    }
    m_checked = true;
    return Outcome::Done;
}

// The sentence to show when these choices do not allow storing, empty when they do. The tests run
// from the most basic to the most particular, so the clerk gets the first obstacle only.
QString TripImport::refusal(const Choices &choices) const
{
    if (!m_checked)
        return QStringLiteral("Önce dosya denetlenmelidir.");
    int dateTarget = -1;
    for (int t = 0; t < m_columns.size(); ++t)
        if (m_columns[t].field == QLatin1String("TARIH"))
            dateTarget = t;
    if (dateTarget >= 0 && m_mapping[dateTarget] < 0)
        return QStringLiteral("Tarih sütunu dosyanın bir sütunuyla eşleştirilmelidir.");
    if (m_badRows > 0 && !choices.leaveOutBadRows)
        return QStringLiteral("%1 satırda okunamayan değer var: düzeltin ya da sorunlu satırları dışarıda bırakın.")
            .arg(m_badRows);
    // Leaving out bad rows covers these rows as well, so either choice settles it.
    if (m_missingRows > 0 && !choices.addMissingLookups && !choices.leaveOutBadRows)
        return QStringLiteral("%1 satırda tanımlarda olmayan değer var: eksik tanımları ekleyin ya da bu "
                              "satırları dışarıda bırakın.")
            .arg(m_missingRows);
    if (rowsToStore(choices) == 0)
        return QStringLiteral("Aktarılacak satır yok.");
    return QString();
}

static bool leftOut(quint8 flags, const TripImport::Choices &choices)
{
    // These must equal the values of the Bad, Missing and Duplicate flags that check() sets.
    constexpr quint8 bad = 1, missing = 2, duplicate = 4;
    if (flags & bad)
        return true; // allowed only when the clerk leaves such rows out
    if ((flags & missing) && !choices.addMissingLookups)
        return true;
    // With flags 6 (missing and duplicate) and missing values being added, the row passes the test
    // above and is left out here unless duplicates are wanted.
    return (flags & duplicate) && !choices.includeDuplicates;
}

// Uses the same leftOut() as the writing loop, so the number equals the inserts that loop will
// make and suits reserveKeys().
qint64 TripImport::rowsToStore(const Choices &choices) const
{
    qint64 n = 0;
    for (const quint8 f : m_rowFlags)
        n += leftOut(f, choices) ? 0 : 1;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Storing

TripImport::Outcome TripImport::store(const Choices &choices, const Progress &progress, Stored *stored,
                                      QString *error)
{
    *stored = Stored();
    error->clear();
    // Tested here again, so that storing does not depend on the caller having asked first.
    if (const QString why = refusal(choices); !why.isEmpty()) {
        *error = why;
        return Outcome::Failed;
    }
    const QFileInfo info(m_path);
    // The flags fit only the file that was read; another time or size means they may belong to
    // other rows.
    if (info.lastModified() != m_fileTime || info.size() != m_fileSize) {
        *error = QStringLiteral("Dosya denetlendikten sonra değişmiş; yeniden denetleyin.");
        return Outcome::Failed;
    }
    TFrm_DataModule *dm = Frm_DataModule;
    // The trips and the lookup values added for them are one unit of work: they are committed
    // together or not at all, so that a failed import leaves no value behind.
    UnitOfWork trips(dm->Tr_Edit, {dm->Tbl_Sefer});
    std::vector<std::pair<LookupValues *, QString>> added; // folded values taken as known
    Outcome outcome = Outcome::Failed;
    try {
        // The outcome is assigned before save() runs, so it already says Done if save() commits
        // and then fails to read the trips back.
        outcome = writeRows(choices, progress, stored, &added, error);
        if (outcome == Outcome::Done)
            trips.save();
    } catch (const RereadFailed &) {
        // Committed; only reading the trips back failed, and the next listing shows them.
    } catch (const std::exception &e) {
        *error = fb::messageOf(e);
        outcome = Outcome::Failed;
    }
    // Reached after success and failure alike, so the keys reserved in writeRows() are not left
    // for later inserts.
    dm->Tbl_Sefer->reserveKeys(0);
    if (outcome != Outcome::Done) {
        try {
            // An error while rolling back is dropped, so the message set above, which tells the
            // real cause, reaches the clerk.
            trips.cancel();
        } catch (const std::exception &) {
        }
        // The rollback took the added values out of the database, so they must leave memory too;
        // otherwise the next attempt would think them present and not insert them. Values found
        // from other users go as well and are read again by addLookupValues().
        for (const auto &[values, folded] : added)
            values->known.remove(folded);
        // Spellings resolved to values that are gone must not be answered from the cache.
        for (const auto &values : m_lookups)
            values->resolved.clear();
        *stored = Stored();
        return outcome;
    }
    if (stored->lookupValues > 0) {
        // The lists of every window show the values stored with the trips.
        for (Dataset *ds : dm->lookupDatasets()) {
            try {
                if (ds->isOpen())
                    ds->fullReread();
            } catch (const std::exception &) {
                // Stored all the same; the list is read again when its window opens.
            }
        }
    }
    return Outcome::Done;
}

// Lookup values the check found missing and the clerk chose to add, written in the trips'
// transaction. A value another user stored since the check (in any letter case) is taken as
// that user spelled it, not stored twice.
void TripImport::addLookupValues(Stored *stored, std::vector<std::pair<LookupValues *, QString>> *added)
{
    TFrm_DataModule *dm = Frm_DataModule;
    fb::Connection *db = dm->IBDatabase;
    fb::Transaction *tr = dm->Tr_Edit;
    // Runs in two steps for each table: first take over what others have stored since, then insert
    // what is still unknown.
    for (const auto &[lookup, values] : m_missing) {
        LookupValues &known = lookupValues(lookup);
        const QString column = QLatin1String(lookup->table);
        {
            fb::Statement st(db, QStringLiteral("select %1 from %1").arg(column), fb::Statement::Parameters::Named,
                             db->reader());
            st.openCursor(db->reader());
            while (st.fetch()) {
                if (st.isNull(0))
                    continue;
                const QString v = st.value(0).toString();
                const QString folded = LookupValues::fold(v.trimmed());
                // A value already known keeps its spelling; only new ones are noted in `added` for
                // undoing.
                if (!known.known.contains(folded)) {
                    known.known.insert(folded, v);
                    added->push_back({&known, folded});
                }
            }
        }
        // Through the lookup dataset's own insert statement and generator.
        Dataset *ds = dm->*(lookup->dataset);
        if (ds->insertSql().isEmpty() || ds->generator().isEmpty())
            throw fb::Error(QStringLiteral("%1: insert cümlesi tanımlı değil").arg(ds->objectName()));
        fb::Statement gen(db, QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(ds->generator()),
                          fb::Statement::Parameters::Named, tr);
        fb::Statement ins(db, ds->insertSql(), fb::Statement::Parameters::Named, tr);
        for (const QString &v : values) {
            const QString folded = LookupValues::fold(v);
            if (known.known.contains(folded))
                continue;
            gen.execute(tr);
            // The statement is used again for each value, so nothing of the previous row may
            // remain bound.
            ins.clearParameters();
            ins.setParameter(QStringLiteral("ID"), gen.value(0));
            ins.setParameter(column, v);
            ins.execute(tr);
            known.known.insert(folded, v);
            added->push_back({&known, folded});
            ++stored->lookupValues;
        }
        // The check cached these spellings as missing. Without this, resolve() would go on
        // answering "" and the trips would be written with an empty value.
        known.resolved.clear();
    }
}

TripImport::Outcome TripImport::writeRows(const Choices &choices, const Progress &progress, Stored *stored,
                                          std::vector<std::pair<LookupValues *, QString>> *added,
                                          QString *error)
{
    TFrm_DataModule *dm = Frm_DataModule;
    // Comes before the trips, which take the stored spellings from it.
    if (choices.addMissingLookups)
        addLookupValues(stored, added);

    Dataset *sefer = dm->Tbl_Sefer;
    if (!sefer->isOpen())
        sefer->open();
    // The dataset's field index for each target, looked up once instead of for each cell.
    std::vector<int> fieldOf(size_t(m_columns.size()));
    int dateTarget = -1, documentTarget = -1;
    for (int t = 0; t < m_columns.size(); ++t) {
        fieldOf[size_t(t)] = sefer->checkedIndex(m_columns[t].field);
        if (m_mapping[t] >= 0 && m_columns[t].field == QLatin1String("TARIH"))
            dateTarget = t;
        if (m_mapping[t] >= 0 && m_columns[t].field == QLatin1String("EVRAKNO"))
            documentTarget = t;
    }
    // The date and document numbers stored, to be compared with what others stored meanwhile.
    QSet<QPair<qint64, QString>> documents;
    // Needless when the clerk has asked for duplicates, impossible when either column is not
    // mapped.
    const bool guardDocuments = !choices.includeDuplicates && dateTarget >= 0 && documentTarget >= 0;

    std::unique_ptr<TableReader> reader = openReader(error);
    if (!reader)
        return Outcome::Failed;
    sefer->reserveKeys(rowsToStore(choices));
    Row row;
    bool header = m_headerRow;
    qint64 ordinal = 0;
    QString reason;
    while (reader->next(&row)) {
        if (header) {
            header = false;
            continue;
        }
        if (isEmptyRow(row))
            continue;
        // More rows than the check counted: the file has changed even though time and size agreed
        // at the start.
        if (size_t(ordinal) >= m_rowFlags.size()) {
            *error = QStringLiteral("Dosya denetlendikten sonra değişmiş; yeniden denetleyin.");
            return Outcome::Failed;
        }
        // Moves on for left-out rows too, so that flags and rows stay in step.
        const quint8 flags = m_rowFlags[size_t(ordinal++)];
        if (!leftOut(flags, choices)) {
            sefer->insert();
            QVariant date, document;
            for (int t = 0; t < m_columns.size(); ++t) {
                if (m_mapping[t] < 0)
                    continue;
                const TargetColumn &column = m_columns[t];
                QVariant value = convertCell(column, cellOf(row, t), numberStyle(t), &reason);
                // The check accepted this cell, so a failure now stops the whole import, and
                // store() takes back the rows already written.
                if (!reason.isEmpty()) {
                    *error = QStringLiteral("%1. satır: %2").arg(reader->rowNumber()).arg(reason);
                    return Outcome::Failed;
                }
                // Empty cells are not set at all; the field keeps what insert() gave it.
                if (value.isNull())
                    continue;
                // Replaces the file's spelling by the table's: with "Pompa" in the table, "POMPA"
                // in the file is stored as "Pompa".
                if (column.lookup)
                    value = lookupValues(column.lookup).resolve(value.toString());
                if (t == dateTarget) {
                    date = value;
                    const QDate d = value.toDate();
                    // The range of the dates stored, which also bounds the query in
                    // documentsStillFree().
                    if (!stored->first.isValid() || d < stored->first)
                        stored->first = d;
                    if (!stored->last.isValid() || d > stored->last)
                        stored->last = d;
                }
                if (t == documentTarget)
                    document = value;
                sefer->setValue(fieldOf[size_t(t)], value);
            }
            sefer->post();
            ++stored->rows;
            if (guardDocuments && !date.isNull() && !document.isNull())
                documents.insert({date.toDate().toJulianDay(), document.toString()});
        }
        if (ordinal % kProgressEvery == 0 && progress && !progress(reader->progress(), reader->progressTotal()))
            return Outcome::Cancelled;
    }
    if (!reader->error().isEmpty()) {
        *error = reader->error();
        return Outcome::Failed;
    }
    // Done after the last row, so that little time is left before the commit in which another user
    // could store the same number.
    if (!documents.isEmpty() && !documentsStillFree(documents, stored->first, stored->last, error))
        return Outcome::Failed;
    // The last chance to cancel: after this store() commits.
    if (progress && !progress(reader->progressTotal(), reader->progressTotal()))
        return Outcome::Cancelled;
    return Outcome::Done;
}

// Another user may have stored a trip with one of these dates and document numbers since the
// check: the import is then refused whole rather than store the number twice unseen.
bool TripImport::documentsStillFree(const QSet<QPair<qint64, QString>> &documents, const QDate &first,
                                    const QDate &last, QString *error)
{
    fb::Connection *db = Frm_DataModule->IBDatabase;
    // Only committed trips: this import's own are not there yet.
    fb::Transaction *t = db->reader();
    fb::Statement st(db,
                     QStringLiteral("select tarih, evrakno from sefer where tarih between :LO and :HI "
                                    "and evrakno is not null"),
                     fb::Statement::Parameters::Named, t);
    st.setParameter(QStringLiteral("LO"), first);
    st.setParameter(QStringLiteral("HI"), last);
    st.openCursor(t);
    while (st.fetch()) {
        const QDate date = st.value(0).toDate();
        const QString document = st.value(1).toString().trimmed();
        if (!documents.contains({date.toJulianDay(), document}))
            continue;
        st.closeCursor();
        // The check is out of date, so refusal() now asks for a new one, which will flag this row
        // as a duplicate.
        invalidate();
        *error = QStringLiteral("%1 tarihli %2 evrak numaralı sefer, dosya denetlendikten sonra başka bir "
                                "kullanıcı tarafından kaydedildi. Dosyayı yeniden denetleyin.")
                     .arg(formats::date(date), document);
        return false;
    }
    return true;
}

} // namespace import
