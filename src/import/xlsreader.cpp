/*
 * Reads the first sheet of an .xls workbook through freexl and hands out its non-empty rows one at
 * a time. openXls builds the reader and open must succeed before next is called, because it
 * selects the sheet and sets the row and column bounds that next walks. Each freexl cell becomes a
 * QVariant, with an invalid one standing for an empty cell; rows made only of these are skipped.
 * The reader owns the freexl handle and closes it in its destructor, also after a failed open.
 */
#include "xlsreader.h"

#include "limits.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <freexl.h>

namespace import {

namespace {

bool isEmpty(const Row &row)
{
    for (const QVariant &cell : row)
        if (cell.isValid())
            return false;
    return true;
}

QVariant cellValue(const FreeXL_CellValue &v)
{
    switch (v.type) {
    // Whole numbers are widened to double, so a column mixing 12 and 12.5 yields one numeric type.
    case FREEXL_CELL_INT: return double(v.value.int_value);
    case FREEXL_CELL_DOUBLE: return v.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const QString text = QString::fromUtf8(v.value.text_value);
        // An empty text becomes an invalid variant, because isEmpty and the trimming in next
        // recognise an empty cell only by that.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    // freexl gives dates and times as ISO text by the cell's number format.
    case FREEXL_CELL_DATE: return QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case FREEXL_CELL_TIME: return QTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("HH:mm:ss"));
    default: return {};
    }
}

class XlsReader : public TableReader
{
public:
    ~XlsReader() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    bool open(const QString &path, QString *error)
    {
        const QString unreadable =
            QStringLiteral("Dosya bir Excel 97-2003 (.xls) dosyası değil ya da bozuk; okunamıyor: %1").arg(path);
        if (!QFile::exists(path)) {
            *error = QStringLiteral("Dosya bulunamadı: %1").arg(path);
            return false;
        }
        const int opened = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (opened != FREEXL_OK) {
            // freexl leaves a handle to close even when opening fails.
            *error = opened == FREEXL_INSUFFICIENT_MEMORY
                         ? QStringLiteral("Dosya okunmak için çok büyük: %1").arg(path)
                         : unreadable;
            return false;
        }
        unsigned info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
            *error = QStringLiteral("Dosya şifreli; Excel'de şifresini kaldırıp yeniden kaydedin: %1").arg(path);
            return false;
        }
        unsigned sheets = 0;
        unsigned short columns = 0;
        // The order matters: a sheet has to be selected before its dimensions or cells can be
        // asked for. Index 0 is the workbook's first sheet, whichever one was on screen when it
        // was saved.
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0
            || freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK
            || freexl_worksheet_dimensions(m_handle, &m_rows, &columns) != FREEXL_OK) {
            *error = unreadable;
            return false;
        }
        // Columns beyond the limit are left unread and do not fail the file.
        m_columns = qMin(int(columns), kMaxColumns);
        return true;
    }

    bool next(Row *row) override
    {
        row->clear();
        while (m_next < m_rows) {
            const unsigned r = m_next++;
            for (int c = 0; c < m_columns; ++c) {
                FreeXL_CellValue v;
                row->append(freexl_get_cell_value(m_handle, r, (unsigned short)c, &v) == FREEXL_OK ? cellValue(v)
                                                                                                   : QVariant());
            }
            if (!isEmpty(*row)) {
                // This stops before the row runs out, since isEmpty has just shown that at least
                // one cell is valid. Cells A, C and an empty D leave three entries, with B kept as
                // a gap.
                while (!row->last().isValid())
                    row->removeLast();
                return true;
            }
            row->clear();
        }
        return false;
    }

    // Nothing fails after open: a cell freexl cannot give is stored as empty.
    QString error() const override { return {}; }
    // m_next has already moved past the row handed out, so index 0 is reported as row 1, as Excel
    // numbers it.
    qint64 rowNumber() const override { return m_next; }
    qint64 progress() const override { return m_next; }
    qint64 progressTotal() const override { return m_rows; }

private:
    const void *m_handle = nullptr;
    unsigned m_rows = 0;
    int m_columns = 0;
    unsigned m_next = 0; // the next row to read, from 0
};

} // namespace

std::unique_ptr<TableReader> openXls(const QString &path, QString *error)
{
    auto reader = std::make_unique<XlsReader>();
    if (!reader->open(path, error))
        return nullptr;
    return reader;
}

} // namespace import
