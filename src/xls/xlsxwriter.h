#pragma once
// A streaming Excel 2007+ (.xlsx) writer: sheets written row by row straight into the zip
// container through a fast deflate, so that a million rows take little memory and little more
// time than writing them as text. Cells are typed (numbers, booleans, inline texts) and take
// a registered format (number format, bold, centred, fill and font colours); columns have
// widths, the heading rows and columns can be frozen, ranges merged.
//
//     xlsx::Writer book(path);
//     const xlsx::FormatId bold = book.format({.bold = true});
//     book.startSheet("Sayfa", {12, 30}, 1, 0);
//     book.startRow(); book.text(0, u"Tarih", bold); book.endRow();
//     book.close();

#include <QSaveFile>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xlsx {

struct Format
{
    QString numberFormat = {}; // Excel's code; empty: General
    bool bold = false;
    bool centred = false;
    std::optional<quint32> fill = {}; // 0xRRGGBB, a solid background
    std::optional<quint32> font = {}; // 0xRRGGBB, the text's colour

    bool operator==(const Format &) const = default;
};

using FormatId = int; // 0: General, nothing more

constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;

class Writer
{
public:
    // Throws xls::Error ("Export edilecek dosya oluşturulamıyor") when the file cannot be
    // created. Nothing replaces `path` until close().
    explicit Writer(const QString &path);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    FormatId format(const Format &format);

    // Ends the sheet before, if any. Widths in Excel's character units, per column from A.
    void startSheet(const QString &name, const std::vector<double> &widths = {}, int frozenRows = 0,
                     int frozenColumns = 0);
    int rowsWritten() const { return m_row; }

    void startRow();
    // Cells of the current row, in increasing column order (checked: a cell at or before the
    // last one throws).
    void number(int column, double value, FormatId format = 0);
    void text(int column, QStringView value, FormatId format = 0);
    void boolean(int column, bool value, FormatId format = 0);
    void blank(int column, FormatId format);
    void endRow();
    // Rows and columns from 0, inclusive; on the current sheet.
    void merge(int firstRow, int firstColumn, int lastRow, int lastColumn);

    // Writes the rest of the workbook and puts the file in place. Throws xls::Error ("XLSX
    // dosyayı kaydederken hata") when writing fails; the old file, if any, is left as it was.
    void close();

    static QString columnName(int column); // "A", ..., "Z", "AA", ...

private:
    class Zip;

    void endSheet();
    void cellStart(int column, FormatId format, const char *type);
    void flushIfFull();
    void writePart(const std::string &name, const std::string &content);

    QSaveFile m_file;
    std::unique_ptr<Zip> m_zip;
    std::vector<Format> m_formats;
    std::vector<QString> m_sheetNames;
    std::vector<std::string> m_merges;
    std::vector<std::string> m_columnNames;
    std::string m_buffer;
    bool m_inSheet = false;
    bool m_inRow = false;
    int m_row = 0;
    int m_lastColumn = -1; // of the current row
};

} // namespace xlsx
