#pragma once

#include "cell.h"
#include "style.h"

#include <QList>
#include <QString>

namespace xls {

class Sheet;
class Workbook;

// A table column: its header caption, its width in the grid's pixels and the style its
// cells take when they bring none of their own (a number format, say).
struct Column
{
    QString caption;
    int width = 64;
    StyleId style = {};
};

// Writes a grid-like table: a bold header row, any number of rows, and a bold footer.
// Rows that do not fit one sheet go on in further sheets ("Seferler", "Seferler (2)", ...),
// each starting with the header row again; the footer closes the last sheet.
//
//     xls::TableWriter table(book, "Seferler", {{"Tarih", 80}, {"Plaka", 90}});
//     table.addRow({QDate(2024, 5, 17), "34 ABC 12"});
//     table.finish({"Toplam", 1});
//
// More than 256 columns throws xls::Error at construction, a row or footer with more cells
// than columns throws at addRow/finish.
class TableWriter
{
public:
    TableWriter(Workbook &book, const QString &sheetName, const QList<Column> &columns);

    void addRow(const QList<Cell> &cells);
    // Ends the table; footer cells without a style of their own are bold.
    void finish(const QList<Cell> &footer = {});

    qint64 rowCount() const { return m_rows; }
    int sheetCount() const { return m_sheets; }

private:
    void startSheet();
    void checkWidth(const QList<Cell> &cells) const;
    void writeRow(const QList<Cell> &cells, bool footer);

    Workbook &m_book;
    QString m_name;
    QList<Column> m_columns;
    Sheet *m_sheet = nullptr;
    int m_sheets = 0;
    int m_row = 0; // next row on the current sheet
    qint64 m_rows = 0;
    bool m_finished = false;
};

} // namespace xls
