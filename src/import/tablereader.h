#pragma once
// Reading a plant's ticket export (CSV, .xlsx, .xls) one row at a time, so that a file of any
// size never sits in memory whole. The import window and its checks see only this interface.

#include <QString>
#include <QVariant>
#include <QList>

#include <memory>

namespace import {

enum class FileKind { Csv, Xlsx, Xls };
enum class TextEncoding { Utf8, Windows1254 };

// How a CSV file is cut into cells; guessed from its first bytes and changeable by the clerk.
struct CsvOptions
{
    QChar delimiter = QLatin1Char(';'); // ',', ';' or '\t'
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false; // a UTF-8 byte-order mark opens the file (skipped when reading)
};

// One row's cells, left to right. Empty cells are invalid QVariants; text cells are QString;
// numeric cells double; cells a spreadsheet formats as a date, time or both are QDate, QTime or
// QDateTime. A formula cell gives its stored result, never a formula that is run. CSV cells are
// always QString (or invalid when empty).
using Row = QList<QVariant>;

class TableReader
{
public:
    virtual ~TableReader() = default;
    // The next row in *row; false (and *row empty) at the end of the data or when reading
    // failed (error() says). Rows without a single filled cell are skipped; rowNumber() still
    // counts them. A workbook's row ends at its last filled cell; a CSV row keeps every field.
    virtual bool next(Row *row) = 0;
    // Empty unless reading failed; a Turkish sentence for the clerk.
    virtual QString error() const = 0;
    // The row number the clerk sees in the file or the sheet (1 = first row) of the row that
    // next() returned last.
    virtual qint64 rowNumber() const = 0;
    // Work done and in all, in any unit, for a progress bar (0 of 0 when unknown).
    virtual qint64 progress() const = 0;
    virtual qint64 progressTotal() const = 0;
};

// The kind of a file by its first bytes: a zip is .xlsx, an OLE2 container .xls, text (no NUL
// byte in its start) CSV whatever its name, as plant software often names text ".xls"; the
// name's extension decides for anything else.
FileKind detectKind(const QString &path);

// The delimiter and encoding a CSV file most likely uses, from its first bytes.
CsvOptions detectCsv(const QByteArray &head);

// Opens the file for reading from its first row (a header row is a row like any other; the
// caller decides). csv applies to CSV files only; null means detectCsv() of the file's start.
// For a workbook the first sheet is read. On failure: null and *error says why, in Turkish.
std::unique_ptr<TableReader> openTable(const QString &path, FileKind kind, const CsvOptions *csv,
                                       QString *error);

} // namespace import
