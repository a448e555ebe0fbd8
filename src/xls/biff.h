#pragma once
// Little-endian BIFF8 record building shared by the workbook and its sheets. Internal to xls.

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>

namespace xls::biff {

// Record types used by the writer.
enum Record : quint16 {
    Bof = 0x0809,
    Eof = 0x000A,
    CodePage = 0x0042,
    Window1 = 0x003D,
    Date1904 = 0x0022,
    Font = 0x0031,
    Format = 0x041E,
    Xf = 0x00E0,
    StyleRecord = 0x0293,
    BoundSheet = 0x0085,
    Sst = 0x00FC,
    Continue = 0x003C,
    ExtSst = 0x00FF,
    DefColWidth = 0x0055,
    ColInfo = 0x007D,
    Dimensions = 0x0200,
    Window2 = 0x023E,
    Pane = 0x0041,
    MergedCells = 0x00E5,
    LabelSst = 0x00FD,
    Number = 0x0203,
    Rk = 0x027E,
    Blank = 0x0201,
};

// Largest data part of one record; longer data goes on in CONTINUE records.
inline constexpr int MaxRecordData = 8224;

inline void put8(QByteArray &out, quint8 v) { out.append(char(v)); }

inline void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void putDouble(QByteArray &out, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// True when every character fits in one byte (Latin-1), so the text may be stored compressed.
bool fitsLatin1(const QString &text);

// Appends the characters of text[from, from + count) compressed (one byte each) or as UTF-16LE.
void putChars(QByteArray &out, const QString &text, qsizetype from, qsizetype count,
              bool compressed);

// A unicode string with an 8-bit (short) or 16-bit length, flags byte and characters, for
// records whose strings are never split (names, formats).
void putShortString(QByteArray &out, const QString &text);
void putLongString(QByteArray &out, const QString &text);

// Builds one record in place: the header is written at construction and its length patched
// at finish().
class RecordBuilder
{
public:
    RecordBuilder(QByteArray &out, quint16 type) : m_out(out), m_start(out.size())
    {
        put16(out, type);
        put16(out, 0);
    }

    qsizetype dataSize() const { return m_out.size() - m_start - 4; }
    qsizetype start() const { return m_start; }

    void finish()
    {
        qToLittleEndian(quint16(dataSize()), m_out.data() + m_start + 2);
    }

private:
    QByteArray &m_out;
    qsizetype m_start;
};

// Serialises the shared string table: SST, the CONTINUE records it needs, and EXTSST, the
// index readers use to find every n-th string. `streamBase` is the position of `out`'s first
// byte in the Workbook stream.
void putSharedStrings(QByteArray &out, qint64 streamBase, const QList<QString> &strings,
                      quint32 totalReferences);

// RK form of a number when it is exact: 30-bit integers, hundredths of them, or doubles whose
// low 34 bits are zero.
bool toRk(double value, quint32 &rk);

} // namespace xls::biff
