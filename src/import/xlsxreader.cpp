/*
 * Streams the rows of the first usable sheet of an .xlsx file without inflating the whole sheet
 * into memory. Opening follows the package's relationships from the root to the workbook, then
 * loads the cell styles and shared texts, which must be ready before any cell can be turned into a
 * value. After that, each call for a row pulls XML tokens, feeding the parser another chunk when
 * it runs dry, until one row is complete. Numbers become dates or times according to their cell
 * style. Failures during opening go to the caller's error string, later ones are kept in the
 * reader.
 */
#include "xlsxreader.h"

#include "limits.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTime>
#include <QXmlStreamReader>

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <array>
#include <cmath>
#include <vector>

namespace import {

namespace xlsx {

// Tells whether a number format shows a date, a time or both, first by built-in id, then by
// scanning a custom code. For example, "dd.mm.yyyy hh:mm" sets both flags and gives DateTime,
// while "[h]:mm" gives Time.
DateKind formatKind(int id, const QString &code)
{
    if (id >= 14 && id <= 17)
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    // Custom formats start at id 164; the ids below it that were not matched above are treated as
    // plain numbers, even if the file supplies a code for them.
    if (id < 164 || code.isEmpty())
        return DateKind::None;
    bool date = false, time = false;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Letters between quotes are literal text: in 0 "adet" the d must not make a date of a
        // quantity.
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // an escaped or padding character
        } else if (c == u';') {
            break; // the first section decides
        } else if (c == u'[') {
            // [h], [mm], [ss] are elapsed time; other brackets are colours, conditions, locales.
            const qsizetype end = code.indexOf(u']', i);
            // Without a closing bracket the rest of the code is taken as the bracket's content.
            // The count test asks for one letter repeated, so [hh] is a time but [magenta] is not,
            // although it starts with m.
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's')
                && inner.count(inner[0]) == inner.size())
                time = true;
            if (end < 0)
                break;
            i = end;
        } else {
            switch (c.toLower().unicode()) {
            case u'd':
            case u'y': date = true; break;
            case u'h':
            case u's': time = true; break;
            case u'm': break; // month or minute: the letters around it decide
            default: break;
            }
        }
    }
    if (!date && !time) {
        // "mmm" alone is a month; nothing else in a code without d, y, h or s is a date.
        bool month = false;
        // The first pass ignored m, so the code is walked again with fresh quote state, looking
        // only for an unquoted m in the first section.
        quoted = false;
        for (QChar c : code) {
            if (c == u'"')
                quoted = !quoted;
            else if (!quoted && c.toLower() == u'm')
                month = true;
            else if (!quoted && c == u';')
                break;
        }
        // A 0 or # is a digit placeholder and marks a number format, so a unit written as 0 \m is
        // not mistaken for a month.
        return month && !code.contains(u'0') && !code.contains(u'#') ? DateKind::Date : DateKind::None;
    }
    return date && time ? DateKind::DateTime : date ? DateKind::Date : DateKind::Time;
}

// Turns Excel's day count into a date, a time or both: the whole part is days, the fraction is the
// part of a day. In the 1900 system 45000.5 is 15 March 2023, 12:00. A plain number, or a serial
// outside the calendar, comes back as the double it was.
QVariant fromSerial(double serial, DateKind kind, bool date1904)
{
    // The last day Excel shows is 31 December 9999.
    if (kind == DateKind::None || !std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return serial;
    double days = std::floor(serial);
    qint64 ms = std::llround((serial - days) * 86400000.0);
    // Excel shows times to the second; rounding to it keeps 08:29:59.9997 from being 08:29:59.
    ms = (ms + 500) / 1000 * 1000;
    // Rounding can reach midnight: a fraction of 0.999999 is 86,399,914 ms, which rounds to
    // 86,400,000. That is no valid time of day, so it becomes 00:00 on the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += 1;
    }
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(qint64(days));
    } else {
        // The 1900 system counts a 29 February 1900 that never was (serial 60).
        if (days == 60 && kind != DateKind::Time)
            return serial;
        // Two starting days step over the missing date: serial 59 counts from 31 December and
        // gives 28 February 1900, serial 61 counts from 30 December and gives 1 March 1900.
        date = days < 60 ? QDate(1899, 12, 31).addDays(qint64(days)) : QDate(1899, 12, 30).addDays(qint64(days));
    }
    const QTime time = QTime(0, 0).addMSecs(int(ms));
    switch (kind) {
    case DateKind::Date: return date;
    case DateKind::Time: return time;
    default: return QDateTime(date, time);
    }
}

} // namespace xlsx

namespace {

using xlsx::DateKind;

// The amount of inflated XML handed to the parser at a time. It bounds each read of the sheet and
// of the shared strings, and sets how coarsely progress moves.
constexpr qint64 kChunk = 64 * 1024;

QString partName(const QString &path)
{
    return QStringLiteral("“%1”").arg(path);
}

bool isEmpty(const Row &row)
{
    for (const QVariant &cell : row)
        if (cell.isValid())
            return false;
    return true;
}

// A ref like "AB12" gives column 27 (from 0); -1 without letters.
int columnOf(QStringView ref)
{
    int column = 0;
    qsizetype i = 0;
    // Reading at most four letters keeps the number far from overflow whatever the file holds:
    // ZZZZ is 475253. The caller still has to compare the result with its column limit.
    for (; i < ref.size() && i < 4; ++i) {
        const char16_t c = ref[i].unicode();
        if (c >= u'A' && c <= u'Z')
            column = column * 26 + (c - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            column = column * 26 + (c - u'a' + 1);
        else
            break;
    }
    return i == 0 ? -1 : column - 1;
}

// A cell's t attribute: a number (also when it is missing or unknown), an index into the
// shared strings, a text of its own (inline, a formula's text result, an error), a boolean or
// an ISO 8601 date.
enum class CellType { Number, Shared, Text, Boolean, Iso };

// Unknown types fall through to Number, where text that does not parse as a number is kept as
// text, so no content is lost.
CellType cellType(QStringView t)
{
    if (t == QLatin1String("s"))
        return CellType::Shared;
    if (t == QLatin1String("inlineStr") || t == QLatin1String("str") || t == QLatin1String("e"))
        return CellType::Text;
    if (t == QLatin1String("b"))
        return CellType::Boolean;
    if (t == QLatin1String("d"))
        return CellType::Iso;
    return CellType::Number;
}

// The zip container and its members, with every part's inflated size checked before a byte of
// it is read.
class Package
{
public:
    ~Package()
    {
        // Both references are held by this object. Either may be null after a failed open, and
        // g_object_unref must not be given null.
        if (m_zip)
            g_object_unref(m_zip);
        if (m_file)
            g_object_unref(m_file);
    }

    bool open(const QString &path, QString *error)
    {
        m_path = path;
        GError *e = nullptr;
        m_file = gsf_input_stdio_new(QFile::encodeName(path).constData(), &e);
        // The GError text is dropped in favour of the messages below. Clearing also resets e to
        // null, which GLib requires before it is passed to the next call.
        g_clear_error(&e);
        if (!m_file) {
            *error = QFile::exists(path) ? QStringLiteral("Dosya açılamıyor: %1").arg(path)
                                         : QStringLiteral("Dosya bulunamadı: %1").arg(path);
            return false;
        }
        // The size of the file as stored on disk, the base for the inflate ratio in member.
        m_fileSize = gsf_input_size(m_file);
        m_zip = gsf_infile_zip_new(m_file, &e);
        g_clear_error(&e);
        if (!m_zip) {
            *error = QStringLiteral("Dosya bir .xlsx dosyası değil ya da bozuk (eksik ya da kesik olabilir); "
                                    "okunamıyor: %1")
                         .arg(path);
            return false;
        }
        return true;
    }

    // The member at a path inside the zip ("xl/worksheets/sheet1.xml"); null with *error set
    // when it is missing or would inflate beyond reason. The caller unrefs it.
    GsfInput *member(const QString &name, qint64 limit, QString *error) const
    {
        // The names array holds bare pointers into these byte arrays, so parts must stay alive and
        // unchanged until the lookup is done.
        std::vector<QByteArray> parts;
        for (const QString &p : name.split(u'/', Qt::SkipEmptyParts))
            parts.push_back(p.toUtf8());
        std::vector<const char *> names;
        for (const QByteArray &p : parts)
            names.push_back(p.constData());
        // The lookup takes no count; it stops at the null entry.
        names.push_back(nullptr);
        GsfInput *in = parts.empty() ? nullptr : gsf_infile_child_by_aname(m_zip, names.data());
        if (!in) {
            *error = QStringLiteral("Dosyada %1 bölümü yok; .xlsx dosyası eksik ya da bozuk.").arg(partName(name));
            return nullptr;
        }
        const qint64 size = gsf_input_size(in);
        // Two bounds apply: the caller's limit, and a ratio to the whole file's size. The ratio
        // counts only above a floor, because small parts full of repeated XML compress very well
        // and would be refused without cause. The shift by 20 turns bytes into whole MB for the
        // message.
        if (size > limit || (size > kInflateRatioFloor && size > kMaxInflateRatio * m_fileSize)) {
            *error = QStringLiteral("Dosyanın %1 bölümü açıldığında %2 MB'a çıkıyor; bu bir sefer listesi "
                                    "olamaz, dosya okunamıyor.")
                         .arg(partName(name))
                         .arg(size >> 20);
            g_object_unref(in);
            return nullptr;
        }
        return in;
    }

    // A small part whole; an empty array with *error set when it cannot be read.
    QByteArray read(const QString &name, QString *error) const
    {
        GsfInput *in = member(name, kMaxSmallPartBytes, error);
        if (!in)
            return {};
        QByteArray bytes(gsf_input_size(in), Qt::Uninitialized);
        // An empty part is no error here: the result is empty and *error stays untouched. A caller
        // for whom the part is required has to test for empty bytes itself.
        if (!bytes.isEmpty() && !gsf_input_read(in, bytes.size(), reinterpret_cast<guint8 *>(bytes.data()))) {
            *error = unreadable(name);
            bytes.clear();
        }
        g_object_unref(in);
        return bytes;
    }

    bool exists(const QString &name) const
    {
        // The message goes to a local string, so probing for an optional part leaves the caller's
        // error empty. A part that is present but too large also counts as absent.
        QString ignored;
        GsfInput *in = member(name, kMaxPartBytes, &ignored);
        if (in)
            g_object_unref(in);
        return in != nullptr;
    }

    static QString unreadable(const QString &name)
    {
        return QStringLiteral("Dosyanın %1 bölümü okunamıyor; dosya bozuk ya da kesik.").arg(partName(name));
    }

private:
    QString m_path;
    GsfInput *m_file = nullptr;
    GsfInfile *m_zip = nullptr;
    qint64 m_fileSize = 0;
};

// A part fed to an XML reader a chunk at a time.
class PartStream
{
public:
    // Takes over the caller's reference to the input and releases it on destruction. That is why
    // copying is disabled: two copies would release it twice.
    explicit PartStream(GsfInput *in) : m_in(in), m_size(gsf_input_size(in)) {}
    ~PartStream() { g_object_unref(m_in); }
    PartStream(const PartStream &) = delete;
    PartStream &operator=(const PartStream &) = delete;

    // Adds the next chunk; false at the end of the part or when inflating fails (failed()).
    bool feed(QXmlStreamReader &xml)
    {
        // The last chunk is cut to what is left: a part of 150,000 bytes is read as 65,536, 65,536
        // and 18,928. Zero means the end, which is not a failure.
        const qint64 n = qMin(kChunk, m_size - m_read);
        if (n <= 0)
            return false;
        const guint8 *data = gsf_input_read(m_in, size_t(n), nullptr);
        if (!data) {
            m_failed = true;
            return false;
        }
        m_read += n;
        // The bytes are copied, because the buffer belongs to the input and may be reused by its
        // next read.
        xml.addData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(n)));
        return true;
    }

    bool failed() const { return m_failed; }
    qint64 read() const { return m_read; }
    qint64 size() const { return m_size; }

private:
    GsfInput *m_in;
    qint64 m_size;
    qint64 m_read = 0;
    bool m_failed = false;
};

// The next token, feeding more of the part when the reader runs dry. Invalid on a broken or
// cut-off part and at the end.
QXmlStreamReader::TokenType nextToken(QXmlStreamReader &xml, PartStream &stream)
{
    for (;;) {
        const auto token = xml.readNext();
        // Running out of data is the one parser error that can be recovered from: after addData,
        // readNext carries on where it stopped. A new reader has no data at all, so the first call
        // also comes through here. If nothing more can be fed, the error stays set, and callers
        // use it to tell a cut-off part from malformed XML.
        if (token != QXmlStreamReader::Invalid || xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return token;
        if (!stream.feed(xml))
            return QXmlStreamReader::Invalid;
    }
}

QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.attributes().value(name).toString();
}

// A relationship's id attribute ("r:id"), whatever the prefix or namespace version.
QString relationId(const QXmlStreamReader &xml)
{
    // The namespace test tells the prefixed relationship id from a plain attribute that is also
    // called id.
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// Targets of a part's relationships by id, and by type's last word ("styles").
struct Relations
{
    QHash<QString, QString> byId;
    QHash<QString, QString> byType;
};

// Relationship targets are relative to the part's folder unless they start with "/".
QString resolve(const QString &folder, const QString &target)
{
    // With folder "xl", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and
    // "/xl/styles.xml" becomes "xl/styles.xml". cleanPath folds any "..", since the zip lookup
    // goes by exact member names.
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(folder.isEmpty() ? target : folder + u'/' + target);
}

bool parseRelations(const QByteArray &bytes, const QString &folder, Relations *out)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QString target = resolve(folder, attribute(xml, QLatin1StringView("Target")));
        out->byId.insert(attribute(xml, QLatin1StringView("Id")), target);
        const QString type = attribute(xml, QLatin1StringView("Type"));
        // Keying on the last word lets the transitional and strict forms of the type address match
        // alike. If two relationships share a type, the later one replaces the earlier.
        out->byType.insert(type.mid(type.lastIndexOf(u'/') + 1), target);
    }
    return !xml.hasError();
}

QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// Holds the state of one pass over the sheet: open prepares the tables, next then moves forward
// only. Once m_done or m_error is set, next keeps returning false, so a caller has to look at
// error() to tell the end of the sheet from a failure.
class XlsxReader : public TableReader
{
public:
    bool open(const QString &path, QString *error)
    {
        if (!m_package.open(path, error))
            return false;

        // The workbook part, from the package's relationships (xl/workbook.xml by convention).
        QString workbook = QStringLiteral("xl/workbook.xml");
        if (m_package.exists(QStringLiteral("_rels/.rels"))) {
            Relations root;
            const QByteArray rels = m_package.read(QStringLiteral("_rels/.rels"), error);
            if (rels.isEmpty() || !parseRelations(rels, {}, &root))
                return broken(QStringLiteral("_rels/.rels"), error);
            workbook = root.byType.value(QStringLiteral("officeDocument"), workbook);
        }
        const QString folder = folderOf(workbook);
        // Relationships sit in a _rels folder beside their part: "xl/workbook.xml" has
        // "xl/_rels/workbook.xml.rels".
        const QString relsName = folder + QStringLiteral("/_rels/") + workbook.mid(folder.size() + 1) + QStringLiteral(".rels");
        Relations rels;
        const QByteArray relsBytes = m_package.read(relsName, error);
        if (relsBytes.isEmpty() || !parseRelations(relsBytes, folder, &rels))
            return broken(relsName, error);

        const QByteArray book = m_package.read(workbook, error);
        if (book.isEmpty())
            return broken(workbook, error);
        QString sheetId;
        QXmlStreamReader xml(book);
        // The loop ends at the first sheet that carries a relationship id. The date system is
        // known by then, as workbookPr comes before the sheet list in the standard's element
        // order.
        while (!xml.atEnd() && sheetId.isEmpty()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QString v = attribute(xml, QLatin1StringView("date1904"));
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                sheetId = relationId(xml);
            }
        }
        // Broken workbook XML also ends here if it breaks before a sheet is found, because atEnd
        // turns true on an error.
        if (sheetId.isEmpty() || !rels.byId.contains(sheetId)) {
            *error = QStringLiteral("Dosyada okunacak bir sayfa yok; .xlsx dosyası eksik ya da bozuk.");
            return false;
        }

        const QString styles = rels.byType.value(QStringLiteral("styles"));
        // Styles and shared strings are optional. Without styles every number stays a number;
        // without shared strings, a cell that refers to one is reported as an error when its row
        // is read.
        if (!styles.isEmpty() && !readStyles(styles, error))
            return false;
        const QString strings = rels.byType.value(QStringLiteral("sharedStrings"));
        if (!strings.isEmpty() && !readSharedStrings(strings, error))
            return false;

        m_sheetName = rels.byId.value(sheetId);
        // Only the start of the sheet is set up here; its XML is inflated as rows are asked for.
        GsfInput *sheet = m_package.member(m_sheetName, kMaxPartBytes, error);
        if (!sheet)
            return false;
        m_sheet = std::make_unique<PartStream>(sheet);
        return true;
    }

    bool next(Row *row) override
    {
        row->clear();
        while (m_error.isEmpty() && !m_done) {
            if (!readRow(row)) {
                row->clear(); // a row cut short by an error is no row
                return false;
            }
            // The empty check is needed, since a row element may hold no cells. What remains after
            // trimming is either an empty list or ends in a valid cell.
            while (!row->isEmpty() && !row->last().isValid())
                row->removeLast();
            if (!isEmpty(*row))
                return true;
            row->clear();
        }
        return false;
    }

    QString error() const override { return m_error; }
    qint64 rowNumber() const override { return m_row; }
    qint64 progress() const override { return m_sheet ? m_sheet->read() : 0; }
    qint64 progressTotal() const override { return m_sheet ? m_sheet->size() : 0; }

private:
    static bool broken(const QString &part, QString *error)
    {
        // A more exact message from reading the part is kept; this one fills in only when the part
        // was read but made no sense.
        if (error->isEmpty())
            *error = QStringLiteral("Dosyanın %1 bölümü bozuk; .xlsx dosyası okunamıyor.").arg(partName(part));
        return false;
    }

    bool readStyles(const QString &part, QString *error)
    {
        const QByteArray bytes = m_package.read(part, error);
        // Bytes alone cannot tell an empty part from a failed one, so the error string decides. It
        // must therefore be empty on entry, which openXlsx sees to.
        if (!error->isEmpty())
            return false;
        QHash<int, QString> codes;
        QXmlStreamReader xml(bytes);
        // Other lists, such as cellStyleXfs, hold xf elements too. A cell's style number counts
        // only those in cellXfs, so taking in others would shift every index.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("numFmt"))
                    codes.insert(attribute(xml, QLatin1StringView("numFmtId")).toInt(),
                                 attribute(xml, QLatin1StringView("formatCode")));
                else if (xml.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    const int id = attribute(xml, QLatin1StringView("numFmtId")).toInt();
                    // Relies on the numFmt elements standing before cellXfs, as the standard
                    // orders them. An id without a code passes an empty string, which is enough
                    // for the built-in ids.
                    m_xfKinds.push_back(xlsx::formatKind(id, codes.value(id)));
                }
            } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
        return !xml.hasError() || broken(part, error);
    }

    // The table sits in memory whole (cells refer to it by number), as one text and the
    // starts of its entries, within a bound.
    bool readSharedStrings(const QString &part, QString *error)
    {
        GsfInput *in = m_package.member(part, kMaxPartBytes, error);
        if (!in)
            return false;
        PartStream stream(in);
        QXmlStreamReader xml;
        int phonetic = 0; // inside <rPh>, whose <t> is a reading aid, not the text
        bool inText = false;
        for (;;) {
            const auto token = nextToken(xml, stream);
            if (token == QXmlStreamReader::Invalid) {
                // The part ended or failed before the XML was closed. A table cut short is refused
                // whole, since later cells would point past its end.
                if (stream.failed() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                    *error = Package::unreadable(part);
                    return false;
                }
                if (xml.hasError())
                    return broken(part, error);
                break;
            }
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("si")) {
                    if (qint64(m_sharedStarts.size()) >= kMaxSharedStrings)
                        return tooManyStrings(error);
                    // Only the start is noted; an entry ends where the next begins. "Ali" and
                    // "Kum" are stored as "AliKum" with starts 0 and 3. An entry without text
                    // still gets a start, so the numbering stays in step.
                    m_sharedStarts.push_back(m_sharedText.size());
                } else if (xml.name() == QLatin1String("rPh")) {
                    ++phonetic;
                } else if (xml.name() == QLatin1String("t")) {
                    inText = phonetic == 0 && !m_sharedStarts.empty();
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
                else if (xml.name() == QLatin1String("t"))
                    inText = false;
            } else if (token == QXmlStreamReader::Characters && inText) {
                // Checked before appending, so the text never grows past the limit. One entry may
                // arrive in several pieces, from rich text runs or chunk borders, and they simply
                // join up.
                if (m_sharedText.size() + xml.text().size() > kMaxSharedChars)
                    return tooManyStrings(error);
                m_sharedText += xml.text();
            }
        }
        m_sharedText.squeeze();
        m_sharedStarts.shrink_to_fit();
        return true;
    }

    static bool tooManyStrings(QString *error)
    {
        *error = QStringLiteral("Dosyanın metin tablosu çok büyük (%1 milyon karakterden ya da %2 milyon metinden "
                                "fazla); dosya okunamıyor.")
                     .arg(kMaxSharedChars >> 20)
                     .arg(kMaxSharedStrings >> 20);
        return false;
    }

    // Ticket exports repeat a few texts (drivers, districts, materials) on every row: the texts
    // used last are kept by index, so a repeated one is handed out shared, not copied again.
    QString sharedString(qint64 index)
    {
        // Each index has one possible slot, its remainder by 1024: 5 and 1029 both use slot 5 and
        // push each other out. The index must already be checked against the table, as cellValue
        // does; the initial -1 then never matches.
        Recent &recent = m_recent[size_t(index) % m_recent.size()];
        if (recent.index != index) {
            const qsizetype start = m_sharedStarts[size_t(index)];
            const qsizetype end = size_t(index) + 1 < m_sharedStarts.size() ? m_sharedStarts[size_t(index) + 1]
                                                                             : m_sharedText.size();
            recent.index = index;
            recent.text = m_sharedText.mid(start, end - start);
        }
        return recent.text;
    }

    bool fail(const QString &message)
    {
        // The first failure wins. Returning false lets callers report and leave in one statement.
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    bool sheetBroken()
    {
        // Both messages name the last row read whole, so the clerk can find in Excel where the
        // damage begins.
        if (m_sheet->failed() || m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return fail(QStringLiteral("Sayfanın %1. satırından sonrası okunamıyor; dosya bozuk ya da kesik.").arg(m_complete));
        return fail(QStringLiteral("Sayfanın %1. satırından sonrası bozuk; dosya okunamıyor.").arg(m_complete));
    }

    // Reads up to the end of the next <row>; false at the end of the sheet or on an error.
    bool readRow(Row *row)
    {
        bool inRow = false;
        for (;;) {
            const auto token = nextToken(m_xml, *m_sheet);
            switch (token) {
            case QXmlStreamReader::Invalid:
                if (m_xml.hasError() || m_sheet->failed())
                    return sheetBroken();
                m_done = true;
                return false;
            case QXmlStreamReader::EndDocument:
                m_done = true;
                return false;
            case QXmlStreamReader::StartElement: {
                const QStringView name = m_xml.name();
                if (name == QLatin1String("row")) {
                    inRow = true;
                    bool ok = false;
                    const qint64 r = m_xml.attributes().value(QLatin1String("r")).toLongLong(&ok);
                    // The row's own number is preferred, because files may leave out empty rows:
                    // after row 2 the next may say 5. Without a usable number it is counted on
                    // from the previous row.
                    m_row = ok && r > 0 ? r : m_row + 1;
                    m_column = 0;
                } else if (inRow && name == QLatin1String("c")) {
                    // One pass over the attributes, by view: a sheet has millions of cells.
                    int column = -1;
                    m_cellType = CellType::Number;
                    m_cellStyle = 0;
                    for (const QXmlStreamAttribute &a : m_xml.attributes()) {
                        const QStringView attribute = a.qualifiedName();
                        if (attribute.size() != 1)
                            continue;
                        if (attribute[0] == u'r')
                            column = columnOf(a.value());
                        else if (attribute[0] == u't')
                            m_cellType = cellType(a.value());
                        else if (attribute[0] == u's')
                            m_cellStyle = a.value().toInt();
                    }
                    // A cell without a reference follows the one before it: after A1 and D1, the
                    // next such cell lands in column 4, counted from 0.
                    m_cellColumn = column >= 0 ? column : m_column;
                    // This has to come before the row is resized to fit the column, so that a
                    // bogus reference cannot claim a huge amount of memory.
                    if (m_cellColumn >= kMaxColumns)
                        return fail(QStringLiteral("Sayfanın %1. satırında %2 sütundan fazlası var; dosya okunamıyor.")
                                        .arg(m_row)
                                        .arg(kMaxColumns));
                    m_value.resize(0); // keeps its capacity for the next cell
                    m_inValue = false;
                } else if (inRow && (name == QLatin1String("v") || (name == QLatin1String("t") && m_phonetic == 0))) {
                    // Collects the stored value or the inline text. A formula's own text sits in
                    // another element and is passed over, while its result in v is taken.
                    m_inValue = true;
                } else if (name == QLatin1String("rPh")) {
                    ++m_phonetic;
                }
                break;
            }
            case QXmlStreamReader::Characters:
                if (m_inValue) {
                    // A long value can come in several Characters tokens, so the limit is tested
                    // against the sum before each piece is added.
                    if (m_value.size() + m_xml.text().size() > kMaxFieldBytes)
                        return fail(QStringLiteral("Sayfanın %1. satırında %2 MB'tan uzun bir hücre var; dosya okunamıyor.")
                                        .arg(m_row)
                                        .arg(kMaxFieldBytes >> 20));
                    m_value += m_xml.text();
                }
                break;
            case QXmlStreamReader::EndElement: {
                const QStringView name = m_xml.name();
                if (name == QLatin1String("v") || name == QLatin1String("t")) {
                    m_inValue = false;
                } else if (name == QLatin1String("rPh")) {
                    --m_phonetic;
                } else if (inRow && name == QLatin1String("c")) {
                    QVariant value;
                    if (!cellValue(&value))
                        return false;
                    // Columns the file skipped are filled with invalid variants: with only A and D
                    // present, the row has four entries and the middle two are empty. A repeated
                    // reference overwrites the earlier cell.
                    if (row->size() <= m_cellColumn)
                        row->resize(m_cellColumn + 1);
                    (*row)[m_cellColumn] = value;
                    m_column = m_cellColumn + 1;
                } else if (name == QLatin1String("row")) {
                    // Updated only at the closing tag, unlike m_row, which already changes when
                    // the row opens.
                    m_complete = m_row;
                    return true;
                } else if (name == QLatin1String("sheetData")) {
                    // What follows the cell data, such as merged ranges, is not read, so progress
                    // may stop short of the total.
                    m_done = true;
                    return false;
                }
                break;
            }
            default:
                break;
            }
        }
    }

    bool cellValue(QVariant *value)
    {
        // A cell that has only a style carries no value; it stays invalid and counts as empty.
        if (m_value.isEmpty())
            return true;
        if (m_cellType == CellType::Shared) {
            bool ok = false;
            const qint64 index = m_value.toLongLong(&ok);
            // sharedString indexes the table without a check of its own, so any number outside it
            // has to stop here.
            if (!ok || index < 0 || index >= qint64(m_sharedStarts.size()))
                return fail(QStringLiteral("Sayfanın %1. satırı dosyanın metin tablosunda olmayan bir metni gösteriyor; "
                                           "dosya bozuk.")
                                .arg(m_row));
            const QString text = sharedString(index);
            if (!text.isEmpty())
                *value = text;
        } else if (m_cellType == CellType::Text) {
            *value = m_value;
        } else if (m_cellType == CellType::Boolean) {
            *value = m_value == QLatin1String("1") || m_value == QLatin1String("true") ? 1.0 : 0.0;
        } else if (m_cellType == CellType::Iso) {
            // An ISO 8601 date, time or both; kept as text when it is none of them.
            const QString v = m_value.trimmed();
            // A colon without a dash means a time alone, such as "T08:30:00"; the leading T is
            // dropped before parsing.
            if (v.contains(u':') && !v.contains(u'-'))
                *value = QTime::fromString(v.startsWith(u'T') ? v.mid(1) : v, Qt::ISODateWithMs);
            else if (v.contains(u'T')) {
                // Rebuilding from date and time drops any zone or offset: "2024-03-05T08:30:00Z"
                // stays 08:30 as written and is not shifted to local time.
                const QDateTime at = QDateTime::fromString(v, Qt::ISODateWithMs);
                *value = at.isValid() ? QVariant(QDateTime(at.date(), at.time())) : QVariant();
            } else
                *value = QDate::fromString(v, Qt::ISODate);
            // A variant holding a null QTime or QDate still calls itself valid, so the value
            // inside must be asked.
            const bool valid = value->typeId() == QMetaType::QTime       ? value->toTime().isValid()
                               : value->typeId() == QMetaType::QDate     ? value->toDate().isValid()
                                                                         : value->isValid();
            if (!valid)
                *value = m_value;
        } else {
            bool ok = false;
            const double number = m_value.toDouble(&ok);
            if (!ok)
                *value = m_value;
            else {
                // A style number outside the table gives a plain number, not an error.
                const DateKind kind = m_cellStyle >= 0 && size_t(m_cellStyle) < m_xfKinds.size()
                                          ? m_xfKinds[size_t(m_cellStyle)]
                                          : DateKind::None;
                *value = xlsx::fromSerial(number, kind, m_date1904);
            }
        }
        return true;
    }

    Package m_package;
    QString m_sheetName;
    std::unique_ptr<PartStream> m_sheet;
    QXmlStreamReader m_xml;
    bool m_date1904 = false;
    std::vector<DateKind> m_xfKinds; // by the cell's style index
    QString m_sharedText;
    std::vector<qsizetype> m_sharedStarts;
    struct Recent
    {
        qint64 index = -1;
        QString text;
    };
    std::array<Recent, 1024> m_recent;

    qint64 m_row = 0;
    // Differs from m_row while a row is being read, which is when errors are reported.
    qint64 m_complete = 0; // the last row read whole
    int m_column = 0; // the column after the last cell of the row
    int m_cellColumn = 0;
    CellType m_cellType = CellType::Number;
    int m_cellStyle = 0;
    QString m_value;
    bool m_inValue = false;
    // A depth, not a flag: text is taken only at zero, outside every reading aid.
    int m_phonetic = 0;
    bool m_done = false;
    QString m_error;
};

} // namespace

std::unique_ptr<TableReader> openXlsx(const QString &path, QString *error)
{
    auto reader = std::make_unique<XlsxReader>();
    // The steps of open treat a non-empty error as a failure already reported, so text left by an
    // earlier call would make a good file fail.
    error->clear();
    if (!reader->open(path, error))
        return nullptr;
    return reader;
}

} // namespace import
