#pragma once
// Reads written workbooks back through freexl, an independent reader, and walks the raw
// BIFF records of the Workbook stream through libgsf's OLE2 reader.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A cell as freexl sees it: its freexl type and its value as text.
struct ReadCell
{
    int type = 0;
    QString text;

    bool operator==(const ReadCell &) const = default;
};

QString typeName(int freexlType);
char *toString(const ReadCell &cell); // QTest's printout on a failed QCOMPARE

class XlsReader
{
public:
    explicit XlsReader(const QString &path);
    ~XlsReader();
    XlsReader(const XlsReader &) = delete;
    XlsReader &operator=(const XlsReader &) = delete;

    bool isOpen() const { return m_handle != nullptr; }
    int openError() const { return m_error; }
    int sheetCount() const;
    QString sheetName(int sheet) const;
    // Rows and columns of the sheet's used area.
    std::pair<unsigned, unsigned> dimensions(int sheet) const;
    ReadCell cell(int sheet, unsigned row, unsigned column) const;

private:
    void select(int sheet) const;

    const void *m_handle = nullptr;
    int m_error = 0;
};

struct RawRecord
{
    quint16 type;
    qsizetype offset; // of the record's header in the stream
    QByteArray data;
};

// The "Workbook" stream's bytes; empty when the container or stream cannot be read.
QByteArray workbookStream(const QString &path);
std::vector<RawRecord> records(const QByteArray &stream);

// The shared string table decoded straight from SST and CONTINUE records: each continued
// string resumes in the next record behind a flags byte that restates its compression.
QStringList sharedStrings(const QByteArray &stream);
