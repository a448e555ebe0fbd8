/*
 * Builds a BIFF8 workbook in memory and saves it as one stream inside an OLE2 container. Styles,
 * number formats and strings are pooled as they are registered, and the position of each in its
 * list fixes the index that records refer to, so the lists may only grow at the end. save() lays
 * out the globals first, works out where each sheet will start, patches those positions into the
 * globals, and only then opens a file. The bytes pass through Container into a QSaveFile, which
 * replaces the target on commit.
 */
#include "workbook.h"

#include "biff.h"
#include "error.h"

#include <QSaveFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace xls {

namespace {

constexpr quint16 FirstCustomFormat = 164;
constexpr quint16 RegularFont = 0;
constexpr quint16 BoldFont = 5; // font index 4 does not exist in BIFF, the fifth record is 5

// Formats every Excel knows by number; their look follows the reader's locale.
quint16 builtInFormat(const QString &code)
{
    // Both the empty code and "General" give 0, so a default style needs no FORMAT record. A code
    // that is not in the table gives 0xFFFF, which callers test for before falling back to the
    // custom formats.
    static const QHash<QString, quint16> builtIn = {
        {QString(), 0},           {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1},
        {QStringLiteral("0.00"), 2}, {QStringLiteral("#,##0"), 3}, {QStringLiteral("#,##0.00"), 4},
        {QStringLiteral("0%"), 9},   {QStringLiteral("0.00%"), 10},
    };
    return builtIn.value(code, 0xFFFF);
}

void putBof(QByteArray &out, quint16 kind)
{
    biff::RecordBuilder r(out, biff::Bof);
    biff::put16(out, 0x0600);
    biff::put16(out, kind);
    biff::put16(out, 0x0DBB);
    biff::put16(out, 0x07CC);
    biff::put32(out, 0);
    biff::put32(out, 0x06);
    r.finish();
}

void putFont(QByteArray &out, bool bold)
{
    biff::RecordBuilder r(out, biff::Font);
    biff::put16(out, 200); // 10 points, in twentieths
    biff::put16(out, 0);
    biff::put16(out, 0x7FFF); // automatic colour
    biff::put16(out, bold ? 700 : 400);
    biff::put16(out, 0);
    biff::put8(out, 0);
    biff::put8(out, 0);
    biff::put8(out, 0xA2); // Turkish character set
    biff::put8(out, 0);
    biff::putShortString(out, QStringLiteral("Arial"));
    r.finish();
}

// One XF record. Cell XFs are referred to by position, so the order of the calls in globals()
// decides which index each one gets.
void putXf(QByteArray &out, quint16 font, quint16 format, bool styleXf, quint8 usedAttributes,
           HAlign align = HAlign::General, VAlign valign = VAlign::Bottom)
{
    biff::RecordBuilder r(out, biff::Xf);
    biff::put16(out, font);
    biff::put16(out, format);
    // Locked; a style XF has no parent (0xFFF), a cell XF's parent is the Normal style.
    biff::put16(out, styleXf ? 0xFFF5 : 0x0001);
    // Vertical alignment goes in the high four bits and horizontal alignment in the low four.
    biff::put8(out, quint8(quint8(valign) << 4 | quint8(align)));
    biff::put8(out, 0);
    biff::put8(out, 0);
    biff::put8(out, usedAttributes);
    biff::put32(out, 0); // no borders
    biff::put32(out, 0);
    biff::put16(out, 0x20C0); // pattern colours: automatic foreground and background
    r.finish();
}

// The OLE2 container and its Workbook stream over the save file's descriptor; closed and
// released on every path out of save().
class Container
{
public:
    explicit Container(QSaveFile &file)
    {
        // The stdio stream closes the descriptor it is given, while the save file still needs its
        // own for the commit, so the stream works on a duplicate.
        const int fd = ::dup(file.handle());
        FILE *stream = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!stream) {
            if (fd >= 0)
                ::close(fd);
            throw Error(cannotCreateMessage(), QString::fromLocal8Bit(std::strerror(errno)));
        }
        m_sink = gsf_output_stdio_new_FILE(file.fileName().toLocal8Bit().constData(), stream, FALSE);
        if (!m_sink) {
            // No sink took over the stream here, so it has to be closed by hand; closing it also
            // closes the duplicated descriptor.
            std::fclose(stream);
            throw Error(cannotCreateMessage());
        }
        m_ole = gsf_outfile_msole_new(m_sink);
        m_workbook = m_ole ? gsf_outfile_new_child(m_ole, "Workbook", FALSE) : nullptr;
        if (!m_workbook) {
            // The destructor does not run when a constructor throws, so what was opened so far is
            // released explicitly.
            release();
            throw Error(cannotCreateMessage());
        }
    }

    ~Container() { release(); }

    void write(const char *data, qint64 size)
    {
        if (!gsf_output_write(m_workbook, gsize(size), reinterpret_cast<const guint8 *>(data)))
            throw Error(cannotWriteMessage(), errorText(m_workbook));
    }

    // Everything reaches the file only here: the directory and allocation tables of the
    // container are written last.
    void finish()
    {
        if (!close())
            throw Error(cannotWriteMessage(), errorText(m_sink));
    }

private:
    static QString errorText(GsfOutput *output)
    {
        const GError *e = gsf_output_error(output);
        return e ? QString::fromUtf8(e->message) : QString();
    }

    static bool closeOne(GsfOutput *output)
    {
        return !output || gsf_output_is_closed(output) || gsf_output_close(output);
    }

    void release()
    {
        // Closing comes before dropping the references. After a successful finish() it finds the
        // outputs closed already and does nothing more.
        close();
        if (m_workbook)
            g_object_unref(m_workbook);
        if (m_ole)
            g_object_unref(m_ole);
        g_object_unref(m_sink);
    }

    // Closes from the inside out: the stream, then the container that holds it, then the file
    // sink. closeOne() stands to the left of && so that a failure in one output does not keep the
    // later ones from being closed.
    bool close()
    {
        bool ok = closeOne(m_workbook);
        ok = closeOne(m_ole ? GSF_OUTPUT(m_ole) : nullptr) && ok;
        ok = closeOne(m_sink) && ok;
        return ok;
    }

    GsfOutput *m_sink = nullptr;
    GsfOutfile *m_ole = nullptr;
    GsfOutput *m_workbook = nullptr;
};

} // namespace

Workbook::Workbook()
{
    // The order has to match GeneralXf, DateXf, TimeXf and DateTimeXf: these calls fill positions
    // 0 to 3 of m_styles, which become XF 15 to 18.
    style({});
    style({.numberFormat = DateFormat});
    style({.numberFormat = TimeFormat});
    style({.numberFormat = DateTimeFormat});
}

Workbook::~Workbook() = default;

// Equal styles share one id. The first style a caller adds beyond the four natural ones lands at
// position 4 and so becomes XF 19.
StyleId Workbook::style(const Style &style)
{
    qsizetype i = m_styles.indexOf(style);
    if (i < 0) {
        // Called for its side effect: it registers a custom code now, because globals() is const
        // and only looks the code up in m_formats.
        formatIndex(style.numberFormat);
        m_styles.append(style);
        i = m_styles.size() - 1;
    }
    return StyleId(quint16(GeneralXf + i));
}

Style Workbook::styleOf(StyleId id) const
{
    // An XF outside the registered range reads as a default Style, since QList::value() does not
    // fail on a bad index.
    return id.isNatural() ? Style{} : m_styles.value(id.m_xf - GeneralXf);
}

// Custom codes are numbered in order of first use: the first gets 164, the second 165, and a
// repeated code gets its earlier number back.
quint16 Workbook::formatIndex(const QString &code)
{
    const quint16 builtIn = builtInFormat(code);
    if (builtIn != 0xFFFF)
        return builtIn;
    qsizetype i = m_formats.indexOf(code);
    if (i < 0) {
        m_formats.append(code);
        i = m_formats.size() - 1;
    }
    return quint16(FirstCustomFormat + i);
}

// " 'Ocak/2024' " becomes "Ocak_2024": trimmed, the slash replaced, the apostrophes at both ends
// dropped. The returned reference stays valid when more sheets are added, because the vector holds
// pointers and the sheets themselves do not move.
Sheet &Workbook::addSheet(const QString &name)
{
    QString clean = name.trimmed();
    for (QChar &c : clean)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    while (clean.startsWith(QLatin1Char('\'')))
        clean.remove(0, 1);
    clean.truncate(31);
    // Trailing apostrophes go after the cut to 31 characters, since the cut itself can leave one
    // at the end.
    while (clean.endsWith(QLatin1Char('\'')))
        clean.chop(1);
    if (clean.isEmpty())
        clean = QStringLiteral("Sayfa%1").arg(m_sheets.size() + 1);
    // Names that differ only in case count as the same sheet, and the check uses the cleaned name,
    // so "a/b" clashes with "A_b".
    for (const auto &s : m_sheets)
        if (s->name().compare(clean, Qt::CaseInsensitive) == 0)
            throw Error(QStringLiteral("Çalışma kitabında \"%1\" adlı bir sayfa zaten var").arg(clean));
    // A large sheet is usually done when the next one starts: the rest of its records join
    // the others in its scratch file instead of staying in memory.
    for (const auto &s : m_sheets)
        if (s->isSpilling())
            s->spill();
    m_sheets.push_back(std::unique_ptr<Sheet>(new Sheet(*this, clean)));
    return *m_sheets.back();
}

// Mixes the UTF-16 bytes eight at a time and then the zero to six that are left. A text of 5
// characters is 10 bytes: one full round and a tail of 2. The length goes into the start value, so
// the zero padding of the tail does not make texts of different length look alike.
size_t detail::qHash(const StringKey &key, size_t seed) noexcept
{
    const char *p = reinterpret_cast<const char *>(key.text.utf16());
    size_t left = size_t(key.text.size()) * 2;
    quint64 h = seed ^ (left * 0x9E3779B97F4A7C15ull);
    for (; left >= 8; left -= 8, p += 8) {
        quint64 v;
        // Copied rather than read through a cast pointer, because UTF-16 data need not be aligned
        // to 8 bytes.
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    quint64 v = 0;
    std::memcpy(&v, p, left);
    h = (h ^ v) * 0xC4CEB9FE1A85EC53ull;
    return size_t(h ^ (h >> 29));
}

// Counts each use but stores each distinct text once. "Ankara" written to three cells adds 3 to
// the reference count and one entry to the table; the shared string table needs both figures.
quint32 Workbook::sharedString(const QString &text)
{
    ++m_stringReferences;
    const detail::StringKey key{text};
    auto it = m_stringIndex.constFind(key);
    if (it != m_stringIndex.constEnd())
        return *it;
    const quint32 index = quint32(m_strings.size());
    m_stringIndex.insert(key, index);
    m_strings.append(text);
    return index;
}

// Everything that precedes the sheets in the stream. sheetOffsetAt receives, for each sheet, the
// place in the returned bytes where its stream position has to be filled in later.
QByteArray Workbook::globals(std::vector<qsizetype> &sheetOffsetAt) const
{
    QByteArray out;
    putBof(out, 0x0005);
    {
        biff::RecordBuilder r(out, biff::CodePage);
        biff::put16(out, 1200); // UTF-16
        r.finish();
    }
    {
        biff::RecordBuilder r(out, biff::Window1);
        biff::put16(out, 0x0168);
        biff::put16(out, 0x001E);
        biff::put16(out, 0x3A2C);
        biff::put16(out, 0x1E00);
        biff::put16(out, 0x0038); // horizontal and vertical scroll bars, sheet tabs
        biff::put16(out, 0);      // active sheet
        biff::put16(out, 0);      // first visible tab
        biff::put16(out, 1);      // selected sheets
        biff::put16(out, 0x0258); // tab bar width, per mille
        r.finish();
    }
    {
        biff::RecordBuilder r(out, biff::Date1904);
        biff::put16(out, 0);
        r.finish();
    }
    // Four regular fonts come before the bold one so that the bold font is the fifth record, the
    // one BoldFont refers to.
    for (int i = 0; i < 4; ++i)
        putFont(out, false);
    putFont(out, true);
    for (qsizetype i = 0; i < m_formats.size(); ++i) {
        biff::RecordBuilder r(out, biff::Format);
        biff::put16(out, quint16(FirstCustomFormat + i));
        biff::putLongString(out, m_formats[i]);
        r.finish();
    }
    // Readers insist on Excel's fifteen style XFs: Normal, then fourteen for the built-in
    // styles (which Excel points at fonts 1 and 2), before any cell XF.
    putXf(out, RegularFont, 0, true, 0);
    for (int i = 1; i < 15; ++i)
        putXf(out, i <= 2 ? 1 : i <= 4 ? 2 : RegularFont, 0, true, 0xF4);
    // These follow the fifteen style XFs, so m_styles[i] becomes XF 15 + i, as style() promised.
    for (const Style &s : m_styles) {
        const quint16 format = builtInFormat(s.numberFormat) != 0xFFFF
                                   ? builtInFormat(s.numberFormat)
                                   : quint16(FirstCustomFormat + m_formats.indexOf(s.numberFormat));
        // The attributes that differ from the Normal style: number format, font, alignment.
        const quint8 used = (format ? 0x04 : 0) | (s.bold ? 0x08 : 0)
                            | (s.align != HAlign::General || s.valign != VAlign::Bottom ? 0x10 : 0);
        putXf(out, s.bold ? BoldFont : RegularFont, format, false, used, s.align, s.valign);
    }
    {
        biff::RecordBuilder r(out, biff::StyleRecord);
        biff::put16(out, 0x8000); // built-in style on XF 0
        biff::put8(out, 0);       // Normal
        biff::put8(out, 0xFF);
        r.finish();
    }
    sheetOffsetAt.clear();
    for (const auto &s : m_sheets) {
        biff::RecordBuilder r(out, biff::BoundSheet);
        // Noted just before the placeholder is written, so it points at the placeholder's first
        // byte.
        sheetOffsetAt.push_back(out.size());
        biff::put32(out, 0); // patched once the sheets' positions are known
        biff::put16(out, 0); // visible worksheet
        biff::putShortString(out, s->name());
        r.finish();
    }
    biff::putSharedStrings(out, 0, m_strings, m_stringReferences);
    {
        biff::RecordBuilder r(out, biff::Eof);
        r.finish();
    }
    return out;
}

bool Workbook::save(const QString &path, const Progress &progress)
{
    if (m_sheets.empty())
        addSheet(QStringLiteral("Sayfa1"));

    std::vector<qsizetype> offsetAt;
    // Done for every sheet before any size is taken, since the positions below rest on those
    // sizes.
    for (auto &s : m_sheets)
        s->putInOrder();
    QByteArray global = globals(offsetAt);
    std::vector<QByteArray> heads, tails;
    qint64 total = global.size();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        // total is the position where this sheet starts. With globals of 5,000 bytes and a first
        // sheet of 1,200 bytes in all, the sheets get 5,000 and 6,200. Patching in place leaves
        // the size of the globals unchanged.
        qToLittleEndian(quint32(total), global.data() + offsetAt[i]);
        heads.push_back(m_sheets[i]->head());
        tails.push_back(m_sheets[i]->tail(i == 0));
        total += heads.back().size() + m_sheets[i]->cellBytes() + tails.back().size();
    }
    // Sheet positions are 32-bit fields. The sum is checked before the file is opened, so
    // positions cut to 32 bits never get written.
    if (total > std::numeric_limits<quint32>::max())
        throw Error(cannotWriteMessage(), QStringLiteral("çalışma kitabı 4 GB'ı aşıyor"));

    QSaveFile file(path);
    // Where no temporary file can be created, open() then fails instead of writing straight over
    // the old file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(cannotCreateMessage(), file.errorString());

    // Declared after the file so that it is destroyed before it, while the save file still exists.
    Container container(file);
    qint64 done = 0;
    bool cancelled = progress && !progress(0, total);
    // Progress is reported per megabyte, often enough for a dialog, rarely enough to cost
    // nothing.
    auto put = [&](const char *data, qint64 size) {
        // Once cancelled is set nothing more is written, and the false result tells readCells() so
        // as well.
        while (size > 0 && !cancelled) {
            const qint64 n = std::min<qint64>(size, 1 << 20);
            container.write(data, n);
            data += n;
            size -= n;
            done += n;
            cancelled = progress && !progress(done, total);
        }
        return !cancelled;
    };
    put(global.constData(), global.size());
    for (size_t i = 0; i < m_sheets.size() && !cancelled; ++i) {
        put(heads[i].constData(), heads[i].size());
        if (!cancelled)
            m_sheets[i]->readCells(put);
        if (!cancelled)
            put(tails[i].constData(), tails[i].size());
    }
    if (cancelled)
        return false; // the save file's destructor removes what was written
    // Has to precede the commit: closing the container writes its last parts and flushes the stdio
    // buffer.
    container.finish();
    if (!file.commit())
        throw Error(cannotWriteMessage(), file.errorString());
    return true;
}

} // namespace xls
