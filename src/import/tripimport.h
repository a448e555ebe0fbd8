#pragma once
// Trips taken from a plant's ticket export: the file is read once to check every row and once
// more to store the rows chosen, never held whole in memory. Storing goes through the trip
// dataset the bulk entry writes (Tbl_Sefer in Tr_Edit), so a trip imported is a trip entered.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "data/fb.h"
#include "import/tablereader.h"

struct LookupTable;

namespace import {

// How a number written without a comma but with one dot and three digits after it ("1.250")
// is read: Turkish takes the dot for thousands, ISO for the decimal point. Decided per column
// from the rows the preview holds.
enum class NumberStyle { Turkish, Iso };

// One trip column the file may fill.
struct TargetColumn
{
    QString field;
    QString caption;
    fb::FieldType type = fb::FieldType::Text;
    int length = 0; // text: characters
    int scale = 0;  // numeric: decimals
    const LookupTable *lookup = nullptr;
};

// A cell read as a column's value: null when the cell is empty; `reason` says why it could
// not be read (the value is then null too).
QVariant convertCell(const TargetColumn &column, const QVariant &cell, NumberStyle style, QString *reason);
// A number in Turkish (1.250,50) or ISO (1250.50) form; "1.250" is read by `style`.
bool parseNumberText(QStringView text, NumberStyle style, double *v);
// A header name folded for matching: Turkish lower case, accents dropped, letters and digits only.
QString foldName(const QString &name);
// The trip column a header names ("" when none), from Turkish and common English names.
QString guessField(const QString &header);

class TripImport
{
public:
    // Called now and then while the file is read; false asks to stop.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    enum class Outcome { Done, Cancelled, Failed };

    struct Problem
    {
        enum class Kind { MissingLookup, Value, Duplicate };
        Kind kind;
        qint64 row; // as the file numbers it (the first such row for a missing lookup value)
        QString column;
        QString reason;
    };

    struct Choices
    {
        bool addMissingLookups = false; // the missing values go into their lookup tables first
        bool leaveOutBadRows = false;   // rows with problems are not stored
        bool includeDuplicates = false; // document numbers met before are stored all the same
    };

    struct Stored
    {
        qint64 rows = 0;
        qint64 lookupValues = 0;
        QDate first, last;
    };

    // `fields`: the trip columns offered, in the order the clerk sees them. Their types and
    // widths come from the trip dataset, which is opened when it is closed.
    explicit TripImport(const QStringList &fields);
    ~TripImport();

    const QList<TargetColumn> &columns() const { return m_columns; }

    // The file: its kind and, for CSV, delimiter and encoding detected from its first bytes.
    bool openFile(const QString &path, QString *error);
    // The same file read again as the clerk says it is.
    bool reopen(FileKind kind, const CsvOptions &csv, QString *error);
    QString path() const { return m_path; }
    FileKind kind() const { return m_kind; }
    CsvOptions csvOptions() const { return m_csv; }

    void setHeaderRow(bool on);
    bool headerRow() const { return m_headerRow; }
    // The first rows of the file as read, the header row included when there is one.
    const QList<Row> &preview() const { return m_preview; }
    // The preview's row numbers as the file counts them.
    const QList<qint64> &previewRowNumbers() const { return m_previewRows; }
    // One name per file column: its header ("" in a header row left empty) or "Sütun N".
    QStringList fileColumns() const;
    int fileColumnCount() const { return m_fileColumns; }

    // For each target column the file column it is read from, -1 for none.
    const QList<int> &mapping() const { return m_mapping; }
    void setMapping(int target, int fileColumn);
    // By the header names; then the mapping remembered for this header row, if there is one.
    void guessMapping();
    bool restoreMapping();
    void rememberMapping() const;
    // The file layout the mapping is remembered for: its header row, folded.
    QString layoutKey() const;

    NumberStyle numberStyle(int target) const { return m_styles.value(target, NumberStyle::Turkish); }

    // Reads the whole file and lists its problems. Data rows are counted; empty rows are not.
    Outcome check(const Progress &progress, QString *error);
    bool isChecked() const { return m_checked; }
    // Missing lookup values first (one line per value), then by row.
    const std::vector<Problem> &problems() const { return m_problems; }
    // All problems found, also those beyond the listed ones.
    qint64 problemCount() const { return m_problemCount; }
    static constexpr int kListedProblems = 2000;
    qint64 dataRows() const { return m_dataRows; }
    qint64 badRows() const { return m_badRows; }
    qint64 missingLookupRows() const { return m_missingRows; }
    qint64 duplicateRows() const { return m_duplicateRows; }
    // Missing values per lookup table, in the order first met.
    const QList<QPair<const LookupTable *, QStringList>> &missingLookups() const { return m_missing; }

    // Why storing with these choices is refused; "" when it may go ahead.
    QString refusal(const Choices &choices) const;
    qint64 rowsToStore(const Choices &choices) const;

    // One transaction for the trips and the lookup values added for them; nothing stays stored
    // when it fails or is cancelled.
    Outcome store(const Choices &choices, const Progress &progress, Stored *stored, QString *error);

private:
    enum RowFlag : quint8 { Bad = 1, Missing = 2, Duplicate = 4 };
    struct LookupValues;

    std::unique_ptr<TableReader> openReader(QString *error) const;
    bool readPreview(QString *error);
    bool isEmptyRow(const Row &row) const;
    QVariant cellOf(const Row &row, int target) const;
    void decideStyles();
    void addProblem(Problem p);
    LookupValues &lookupValues(const LookupTable *lookup);
    void loadLookupValues();
    void findStoredDuplicates(const QHash<QPair<qint64, QString>, qint64> &documents);
    void addLookupValues(Stored *stored, std::vector<std::pair<LookupValues *, QString>> *added);
    Outcome writeRows(const Choices &choices, const Progress &progress, Stored *stored,
                      std::vector<std::pair<LookupValues *, QString>> *added, QString *error);
    bool documentsStillFree(const QSet<QPair<qint64, QString>> &documents, const QDate &first, const QDate &last,
                            QString *error);
    void invalidate();

    QList<TargetColumn> m_columns;
    QString m_path;
    FileKind m_kind = FileKind::Csv;
    CsvOptions m_csv;
    bool m_headerRow = true;
    QList<Row> m_preview;
    QList<qint64> m_previewRows;
    int m_fileColumns = 0;
    QList<int> m_mapping;
    QHash<int, NumberStyle> m_styles;
    QDateTime m_fileTime;
    qint64 m_fileSize = -1;

    bool m_checked = false;
    std::vector<quint8> m_rowFlags; // per data row, in file order
    std::vector<Problem> m_problems;
    qint64 m_problemCount = 0;
    qint64 m_dataRows = 0, m_badRows = 0, m_missingRows = 0, m_duplicateRows = 0;
    QList<QPair<const LookupTable *, QStringList>> m_missing;
    std::vector<std::unique_ptr<LookupValues>> m_lookups;
};

} // namespace import
