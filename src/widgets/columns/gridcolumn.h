#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

#include "data/formats.h"

class QWidget;

// How a column turns the model's raw value (Qt::EditRole) into the text the user sees.
enum class ColumnKind {
    Text,
    Date,
    Time,            // hh:mm
    TimeWithSeconds, // hh:mm:ss
    DateTime,
    Number,        // follows a shared NumberDefinition
    NumberPattern, // a fixed display pattern, e.g. "#,##0.00"
    PlainNumber,   // as many decimals as the value needs, or a fixed count
    Check,
    Image,  // the column's icon in every cell, no text (a list's icon column)
    Masked, // mask characters for any value, never its text (a password)
};

enum class Band { Left, Middle, Right };

enum class Summary { None, Count, Sum };

struct CellStyle
{
    QColor background;
    QColor text;
    bool bold = false;
};
using CellStyleCallback = std::function<std::optional<CellStyle>(int sourceRow, int column)>;

// Cell editors written elsewhere plug in here: the factory makes the widget, its USER
// property carries the raw value both ways, `valid` (optional) says whether what the
// user typed can be stored, and `refusal` (optional) the message that refuses it when not
// (the grid's invalid-input text when it gives none).
struct CellEditor
{
    std::function<QWidget *(QWidget *parent)> create;
    std::function<bool(const QWidget *editor)> valid;
    std::function<QString(const QWidget *editor)> refusal{};
};

// One row of the table a window configures its grid with.
struct ColumnSpec
{
    QString name{};
    QString caption{};
    int sourceColumn = 0;
    QString field{}; // when given, the source column whose header text this is
    ColumnKind kind = ColumnKind::Text;
    Band band = Band::Middle;
    int position = -1; // place inside the band; -1: after the columns given before
    int width = 100;
    bool visible = true;
    bool editable = true;
    bool headerFilter = true;
    Summary summary = Summary::None;
    bool summaryFormatted = true; // footer shown with the column's format, or plainly
    NumberDefinition *numberDefinition = nullptr;
    QString pattern{}; // NumberPattern
    int decimals = -1; // PlainNumber: -1 = as many as the value needs
    Qt::Alignment alignment = {}; // empty: numbers right, the rest left
    QString nullText{}; // what an empty value shows (a money column's "0")
    QIcon icon{}; // Image
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    int sortIndex = -1; // >= 0: sorted by this column at design time, in this rank
    CellEditor editor{};
};

class GridColumn : public QObject
{
    Q_OBJECT
public:
    GridColumn(const ColumnSpec &config, int index, QObject *parent);

    int index() const { return m_index; } // the column's number in the grid's model
    QString name() const { return objectName(); }
    QString caption() const { return m_spec.caption; }
    int sourceColumn() const { return m_spec.sourceColumn; }
    QString field() const { return m_spec.field; }
    void setSourceColumn(int column) { m_spec.sourceColumn = column; }
    ColumnKind kind() const { return m_spec.kind; }
    Band band() const { return m_spec.band; }
    int position() const { return m_spec.position; }
    int width() const { return m_spec.width; }
    bool isVisible() const { return m_spec.visible; }
    bool isEditable() const { return m_spec.editable; }
    bool hasHeaderFilter() const { return m_spec.headerFilter; }
    Summary summary() const { return m_spec.summary; }
    bool isSummaryFormatted() const { return m_spec.summaryFormatted; }
    NumberDefinition *numberDefinition() const { return m_spec.numberDefinition; }
    QString pattern() const { return m_spec.pattern; }
    QIcon icon() const { return m_spec.icon; }
    int decimals() const { return m_spec.decimals; }
    Qt::Alignment alignment() const;
    const CellEditor &editor() const { return m_spec.editor; }
    int designSortIndex() const { return m_spec.sortIndex; }
    Qt::SortOrder designSortOrder() const { return m_spec.sortOrder; }
    bool isNumeric() const;
    bool isTextual() const { return m_spec.kind == ColumnKind::Text; }

    void setCaption(const QString &caption);
    void setBand(Band band);
    void setPosition(int position);
    void setWidth(int width);
    void setVisible(bool visible);
    void setEditable(bool editable);
    void setHeaderFilter(bool on);
    void setSummary(Summary summary, bool formatted = true);
    void setAlignment(Qt::Alignment alignment);
    void setEditor(const CellEditor &editor);

    // The displayed text of a raw value; null shows the column's null text (empty unless given).
    QString displayText(const QVariant &raw) const;
    // A raw value as a number for sorting and sums (dates as day numbers, times as
    // milliseconds); nullopt for null or non-numeric values.
    std::optional<double> numericValue(const QVariant &raw) const;
    // The text a plain line editor starts with, and back.
    QString editText(const QVariant &raw) const;
    QVariant parseEditText(const QString &text, bool *ok) const;

    // The summary value formatted as the window asked.
    QString summaryText(const QVariant &value) const;

signals:
    // Layout properties (place, width, visibility) or the display format changed.
    void layoutChanged();
    void formatChanged();

private:
    ColumnSpec m_spec;
    int m_index;
    QPointer<NumberDefinition> m_def;
};
