#pragma once

#include "cell.h"
#include "style.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>

class QTemporaryFile;

namespace xls {

class Workbook;

// One worksheet. Cells are encoded into their records as they are written, so a sheet costs
// a few bytes per cell; large sheets move their records to a scratch file as they grow.
// Cells may be written in any order (a pivot writes headings, data and totals where they
// belong); writing the same cell again replaces it. Rows and columns count from 0.
// Writing past 65,536 rows or 256 columns, or text longer than 32,767 characters, throws
// xls::Error.
class Sheet
{
public:
    ~Sheet();
    Sheet(const Sheet &) = delete;
    Sheet &operator=(const Sheet &) = delete;

    QString name() const { return m_name; }

    // Width as the grid shows it, in pixels.
    void setColumnWidth(int column, int pixels);
    // Keeps the first `rows` rows in view while scrolling (a header row).
    void freezeRows(int rows) { freezePanes(rows, 0); }
    // Keeps the first `rows` rows and the first `columns` columns in view while scrolling.
    void freezePanes(int rows, int columns);
    // Shows the cells of the range as one, holding the value of its top-left cell; a range of
    // one cell is ignored. Throws xls::Error for a place outside the sheet.
    void mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn);

    void writeText(int row, int column, const QString &text, StyleId style = {});
    void writeNumber(int row, int column, double value, StyleId style = {});
    // An invalid date, time or date-time is written as an empty cell.
    void writeDate(int row, int column, QDate date, StyleId style = {});
    void writeTime(int row, int column, QTime time, StyleId style = {});
    void writeDateTime(int row, int column, const QDateTime &dateTime, StyleId style = {});
    // An empty cell; without a style nothing is written.
    void writeBlank(int row, int column, StyleId style = {});
    void write(int row, int column, const Cell &cell) { write(row, column, cell, cell.style()); }
    // The cell's value in the given style instead of its own.
    void write(int row, int column, const Cell &cell, StyleId style);

    // One past the last row and column holding a cell; 0 for an empty sheet.
    int rowCount() const { return m_cellCount ? m_lastRow + 1 : 0; }
    int columnCount() const { return m_cellCount ? m_lastColumn + 1 : 0; }

private:
    friend class Workbook;
    Sheet(Workbook &book, const QString &name);

    void checkPlace(int row, int column) const;
    void putCell(quint16 type, int row, int column, quint16 xf, const char *data, int size);
    quint16 xfFor(StyleId style, StyleId natural) const;
    void spillIfLarge();
    void spill();
    bool isSpilling() const { return m_spill != nullptr; }

    // Used while saving.
    void putInOrder();
    qint64 cellBytes() const { return m_spilled + m_cells.size(); }
    QByteArray head() const;
    QByteArray tail(bool active) const;
    // Hands the cell records over in chunks; stops (returning false) when `sink` does.
    bool readCells(const std::function<bool(const char *, qint64)> &sink) const;

    Workbook &m_book;
    QString m_name;
    QByteArray m_cells;
    std::unique_ptr<QTemporaryFile> m_spill;
    qint64 m_spilled = 0;
    QList<quint16> m_widths; // 1/256 of a character; 0 for the default width
    int m_frozenRows = 0;
    int m_frozenColumns = 0;
    struct Range
    {
        quint16 firstRow, lastRow, firstColumn, lastColumn;
    };
    QList<Range> m_merged;
    qint64 m_cellCount = 0;
    int m_firstRow = 0, m_lastRow = 0, m_firstColumn = 0, m_lastColumn = 0;
    qint64 m_lastKey = -1;
    bool m_inOrder = true;
};

} // namespace xls
