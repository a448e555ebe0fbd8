/*
 * Both models are flat tables: they answer zero rows and columns under a valid parent and serve
 * the same value for the edit and display roles. The first stores whole rows and exposes a leading
 * part of them, so each structural change alters the storage or the visible count between the
 * matching begin and end signals. The second stores one number per row and works a cell out when
 * asked, unless an edit saved under that number and the column takes its place.
 */
#pragma once
// Models the grid tests and benchmarks show: a small editable table of QVariants that can
// hand out its rows in chunks like a dataset fetching on demand, and a synthetic trip table
// of any size that computes its cells from a per-row seed (a million rows cost 4 MB).

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QTime>
#include <QVariant>

#include <vector>

// Invariant: rows 0 to m_shown - 1 of m_all are visible and the rest wait for fetchMore(), so a
// view's row number is also the index into m_all.
class VariantModel : public QAbstractTableModel
{
public:
    // `chunk` > 0: only that many rows show at first, the rest come with fetchMore().
    VariantModel(int columns, QList<QVariantList> rows, int chunk = 0, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_columns(columns), m_all(std::move(rows)), m_chunk(chunk)
    {
        // Reads m_all because rows has already been moved from. With 25 rows, a chunk of 10 shows
        // 10 and a chunk of 40 shows 25.
        m_shown = chunk > 0 ? std::min<qsizetype>(chunk, m_all.size()) : m_all.size();
    }

    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_shown); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
            return QVariant();
        // value() yields an invalid QVariant past the end of a short row, so ragged rows read as
        // empty cells.
        return m_all[i.row()].value(i.column());
    }
    bool setData(const QModelIndex &i, const QVariant &v, int role) override
    {
        if (!i.isValid() || role != Qt::EditRole)
            return false;
        // Unlike the read in data(), operator[] needs the cell to exist, so the row must already
        // reach this column.
        m_all[i.row()][i.column()] = v;
        emit dataChanged(i, i);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        return QAbstractTableModel::flags(i) | Qt::ItemIsEditable;
    }
    void setHeaders(const QStringList &names) { m_headers = names; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
            return m_headers[section];
        // Vertical headers and columns beyond the given names get the base class's numbering,
        // which starts at 1.
        return QAbstractTableModel::headerData(section, o, role);
    }
    bool canFetchMore(const QModelIndex &p) const override
    {
        return !p.isValid() && m_shown < m_all.size();
    }
    void fetchMore(const QModelIndex &p) override
    {
        if (p.isValid() || m_shown >= m_all.size())
            return;
        // The last chunk may be short: 25 rows in chunks of 10 show 10, then 20, then add 5 and
        // announce rows 20 to 24.
        const qsizetype n = std::min<qsizetype>(m_chunk, m_all.size() - m_shown);
        beginInsertRows(QModelIndex(), int(m_shown), int(m_shown + n - 1));
        m_shown += n;
        endInsertRows();
    }
    // Rows first.. take the given rows at once, told in one signal as a model may.
    void replaceRows(int first, const QList<QVariantList> &rows)
    {
        for (qsizetype i = 0; i < rows.size(); ++i)
            m_all[first + i] = rows[i];
        // Sent after the writes, because views read the new values on receiving it. Two rows at 5
        // announce rows 5 to 6 over the full width.
        emit dataChanged(index(first, 0), index(first + int(rows.size()) - 1, m_columns - 1));
    }
    void insertRow(int at, const QVariantList &row)
    {
        beginInsertRows(QModelIndex(), at, at);
        m_all.insert(at, row);
        // Growing the count with the list keeps hidden rows hidden: 10 of 25 shown becomes 11 of
        // 26. The position must not exceed the old m_shown.
        ++m_shown;
        endInsertRows();
    }
    void insertRows(int at, const QList<QVariantList> &rows)
    {
        beginInsertRows(QModelIndex(), at, at + int(rows.size()) - 1);
        // The moving position keeps the given order; inserting each row at the same place would
        // reverse it.
        for (qsizetype i = 0; i < rows.size(); ++i)
            m_all.insert(at + i, rows[i]);
        m_shown += rows.size();
        endInsertRows();
    }
    void removeRowAt(int at)
    {
        beginRemoveRows(QModelIndex(), at, at);
        m_all.removeAt(at);
        // Without this a hidden row would slide into view unannounced.
        --m_shown;
        endRemoveRows();
    }
    void replaceAll(QList<QVariantList> rows)
    {
        beginResetModel();
        m_all = std::move(rows);
        // Shows everything whatever the chunk size, so canFetchMore() is false afterwards.
        m_shown = m_all.size();
        endResetModel();
    }

private:
    int m_columns;
    QStringList m_headers;
    QList<QVariantList> m_all;
    int m_chunk;
    qsizetype m_shown = 0;
};

// Columns: 0 ID, 1 TARIH, 2 SAAT, 3 SEMT, 4 CADDE, 5 CINSI, 6 TONAJ, 7 FIYAT, 8 ACIKLAMA.
class TripModel : public QAbstractTableModel
{
public:
    enum Column { Id, Tarih, Saat, Semt, Cadde, Cinsi, Tonaj, Fiyat, Aciklama, ColumnCount };

    explicit TripModel(int rows, QObject *parent = nullptr) : QAbstractTableModel(parent)
    {
        m_seeds.resize(rows);
        for (int i = 0; i < rows; ++i)
            m_seeds[i] = quint32(i);
    }

    int rowCount(const QModelIndex &p = {}) const override
    {
        return p.isValid() ? 0 : int(m_seeds.size());
    }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : ColumnCount; }
    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        return QAbstractTableModel::flags(i) | Qt::ItemIsEditable;
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
            return QVariant();
        const quint32 seed = m_seeds[i.row()];
        // A lookup rather than a test of the value, so a cell edited to an invalid QVariant still
        // overrides the generated one.
        const auto edited = m_edits.constFind(key(seed, i.column()));
        if (edited != m_edits.constEnd())
            return *edited;
        return generated(seed, i.column());
    }
    bool setData(const QModelIndex &i, const QVariant &v, int role) override
    {
        if (!i.isValid() || role != Qt::EditRole)
            return false;
        m_edits.insert(key(m_seeds[i.row()], i.column()), v);
        emit dataChanged(i, i);
        return true;
    }

    // Depends on its arguments alone and ignores edits, so the unedited value of a cell can be had
    // without a model. Seed 0 hashes to 0 and gives ID 1, 2020-01-01, 00:00, "Kadıköy" and price
    // 0.
    static QVariant generated(quint32 seed, int column)
    {
        // Entries are picked by hash modulo the list's length, so adding or reordering them
        // changes what existing seeds produce.
        static const char *const semtler[] = {
            "Kadıköy", "Üsküdar", "Beşiktaş", "Şişli", "Çankaya", "Ilıca", "İzmit",
            "Ortaköy", "Göztepe", "Ümraniye", "Bağcılar", "Çağlayan", "ılgaz", "istinye"};
        static const char *const caddeler[] = {
            "Atatürk Caddesi", "İstiklal Caddesi", "Bağdat Caddesi", "Çamlık Sokak",
            "Gül Sokak", "Şehit Ömer Sokak", "Irmak Caddesi", "Özgürlük Bulvarı"};
        static const char *const cinsler[] = {"Hazır beton", "Kum", "Çakıl", "Mıcır", "Şap"};
        const quint32 h = mix(seed);
        switch (column) {
        case Id:
            // Widened before adding, so the largest 32-bit seed does not wrap to 0.
            return qlonglong(seed) + 1;
        case Tarih:
            return QDate(2020, 1, 1).addDays(h % 1500);
        case Saat:
            return QTime(0, 0).addSecs(int(h % 86400));
        case Semt:
            return QString::fromUtf8(semtler[h % std::size(semtler)]);
        case Cadde:
            return QString::fromUtf8(caddeler[(h >> 8) % std::size(caddeler)]);
        case Cinsi:
            return QString::fromUtf8(cinsler[(h >> 12) % std::size(cinsler)]);
        case Tonaj:
            // Ranges from 0 to 39.99 in steps of 0.01. The differing shifts make columns draw on
            // different bits of one hash.
            return double((h >> 4) % 4000) / 100.0;
        case Fiyat:
            // Quarter steps from 0 to 24999.75, which a double holds exactly.
            return double((h >> 6) % 100000) / 4.0;
        case Aciklama:
            return QStringLiteral("Sefer %1 şoför Ömer").arg(h % 100000);
        }
        return QVariant();
    }

private:
    // Scatters neighbouring seeds. Each step is reversible in 32-bit wrapping arithmetic, so
    // distinct seeds keep distinct hashes.
    static quint32 mix(quint32 x)
    {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return x;
    }
    // The column takes the low 8 bits, so keys stay unique for columns below 256: seed 3, column 7
    // gives 775.
    static quint64 key(quint32 seed, int column) { return (quint64(seed) << 8) | quint64(column); }

    std::vector<quint32> m_seeds;
    QHash<quint64, QVariant> m_edits;
};
