/*
 * Writes a table row by row under a bold, frozen heading row and moves to a further sheet with the
 * same headings whenever the current one is full. The constructor opens the first sheet; addRow
 * and the optional footer of finish both pass through checkWidth and writeRow, which share m_sheet
 * and m_row. Once finish has run, further calls to either throw.
 */
#include "tablewriter.h"

#include "error.h"
#include "limits.h"
#include "workbook.h"

namespace xls {

TableWriter::TableWriter(Workbook &book, const QString &sheetName, const QList<Column> &columns)
    : m_book(book), m_name(sheetName), m_columns(columns)
{
    if (columns.size() > MaxColumns)
        throw Error(QStringLiteral("Excel 97-2003 sayfasında en fazla %1 sütun olabilir; "
                                   "aktarılacak sütun sayısı %2")
                        .arg(number(MaxColumns))
                        .arg(number(columns.size())));
    startSheet();
}

void TableWriter::startSheet()
{
    ++m_sheets;
    QString name = m_name;
    if (m_sheets > 1) {
        const QString suffix = QStringLiteral(" (%1)").arg(m_sheets);
        // Excel allows 31 characters in a sheet name, so the base is shortened to make room for
        // the suffix: " (2)" leaves 27.
        name = name.trimmed().left(31 - suffix.size()) + suffix;
    }
    m_sheet = &m_book.addSheet(name);
    const StyleId bold = m_book.style({.bold = true});
    for (int c = 0; c < m_columns.size(); ++c) {
        m_sheet->setColumnWidth(c, m_columns[c].width);
        m_sheet->writeText(0, c, m_columns[c].caption, bold);
    }
    m_sheet->freezeRows(1);
    m_row = 1;
}

void TableWriter::checkWidth(const QList<Cell> &cells) const
{
    if (m_finished)
        throw Error(QStringLiteral("Tablo tamamlandıktan sonra satır eklenemez"));
    // Shorter rows are accepted, and their missing cells are simply not written.
    if (cells.size() > m_columns.size())
        throw Error(QStringLiteral("Satırda %1 hücre var, tabloda %2 sütun")
                        .arg(number(cells.size()))
                        .arg(number(m_columns.size())));
}

void TableWriter::addRow(const QList<Cell> &cells)
{
    checkWidth(cells);
    writeRow(cells, false);
    ++m_rows;
}

void TableWriter::finish(const QList<Cell> &footer)
{
    checkWidth(footer);
    if (!footer.isEmpty())
        writeRow(footer, true);
    m_finished = true;
}

void TableWriter::writeRow(const QList<Cell> &cells, bool footer)
{
    // Checked before writing, so a table that exactly fills a sheet opens no empty one. A footer
    // can land alone on a new sheet.
    if (m_row == MaxRows)
        startSheet();
    for (int c = 0; c < cells.size(); ++c) {
        const Cell &cell = cells[c];
        // The cell's own style wins over the column's.
        StyleId style = cell.style().isNatural() ? m_columns[c].style : cell.style();
        if (footer && cell.style().isNatural()) {
            Style look = m_book.styleOf(style);
            // Adding bold makes the style explicit, so the value's natural date or time format no
            // longer applies and has to be filled in here.
            if (look.numberFormat.isEmpty()) {
                if (std::holds_alternative<QDate>(cell.value()))
                    look.numberFormat = DateFormat;
                else if (std::holds_alternative<QTime>(cell.value()))
                    look.numberFormat = TimeFormat;
                else if (std::holds_alternative<QDateTime>(cell.value()))
                    look.numberFormat = DateTimeFormat;
            }
            look.bold = true;
            style = m_book.style(look);
        }
        m_sheet->write(m_row, c, cell, style);
    }
    ++m_row;
}

} // namespace xls
