#pragma once
// The numbers and the layout of a pivot table over any table-shaped model: row fields nested
// from outer to inner, column fields nested likewise, data fields summed side by side under
// every column value and under the grand total, with group totals and grand totals on both
// axes. It knows nothing of painting, so that its layout can be checked and exported without
// a window; PivotGrid shows it.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "widgets/columns/gridcolumn.h"

#include <QAbstractItemModel>

enum class PivotArea { Row, Column, Data };
enum class PivotAxis { Rows, Columns };

// One row of the table a window configures its pivot with. Fields of one area nest (or stand
// side by side, for data) in the order they are given.
struct PivotFieldSpec
{
    QString name{};
    QString caption{};
    QString field{}; // the source column, by its header text (case-insensitive)
    PivotArea area = PivotArea::Row;
    Summary summary = Summary::Sum; // data fields: Sum or Count
    // How values show: row and column values, or a data field's sums.
    ColumnKind kind = ColumnKind::Text;
    NumberDefinition *numberDefinition = nullptr;
    QString pattern{};
    int decimals = -1;
    int width = 0; // least width in pixels
    // Row and column values: what an empty value (null or empty text) shows as its heading.
    QString nullText{};
    // Row and column values: when given, a value's heading is this text of it, and the values
    // keep the order of their raw texts or numbers rather than of the headings (a month
    // "2026-03" shown as "Mart 2026" stays in calendar order).
    std::function<QString(const QVariant &raw)> headingText{};
};

class PivotField : public QObject
{
    Q_OBJECT
public:
    PivotField(const PivotFieldSpec &field, int areaIndex, QObject *parent);

    QString name() const { return objectName(); }
    QString caption() const { return m_spec.caption; }
    QString field() const { return m_spec.field; }
    PivotArea area() const { return m_spec.area; }
    int areaIndex() const { return m_areaIndex; } // place within its area
    Summary summary() const { return m_spec.summary; }
    int width() const { return m_spec.width; }
    int sourceColumn() const { return m_source; }
    const GridColumn *format() const { return m_format; }

    QString displayText(const QVariant &raw) const { return m_format->displayText(raw); }
    // A row or column value as its heading shows it.
    QString headingText(const QVariant &raw) const;
    bool ordersByRawValue() const { return bool(m_spec.headingText); }
    std::optional<double> numericValue(const QVariant &raw) const { return m_format->numericValue(raw); }
    bool isNumeric() const;

signals:
    void formatChanged();

private:
    friend class PivotTable;
    PivotFieldSpec m_spec;
    int m_areaIndex;
    int m_source = -1;
    GridColumn *m_format;
};

class PivotTable;

// What one axis shows: its lines (rows of the table, or column values with their data fields
// beneath), and the heading cells beside or above them, merged over the lines and levels they
// cover. Valid until the table is rebuilt or its groups change.
class PivotLayout
{
public:
    enum class LineKind { Value, Total, GrandTotal };
    struct Line
    {
        int node;
        LineKind kind;
    };
    struct Heading
    {
        QString text;
        int node = 0; // 0: the grand total
        int firstLine = 0, lastLine = 0;
        int firstLevel = 0, lastLevel = 0;
        bool total = false;
        bool expandable = false;
        bool expanded = false;
    };

    PivotLayout() = default;

    int lineCount(PivotAxis axis) const { return int(axisOf(axis).lines.size()); }
    const Line &line(PivotAxis axis, int index) const { return axisOf(axis).lines[size_t(index)]; }
    // Heading columns (rows axis) or heading rows above the data fields' row (columns axis):
    // one per field of the area, at least one.
    int levels(PivotAxis axis) const;
    // The heading cell that covers `line` at `level`.
    Heading heading(PivotAxis axis, int line, int level) const;

private:
    friend class PivotTable;
    struct AxisLines
    {
        std::vector<Line> lines;
        std::vector<int> first, last; // per node: the lines its value covers; -1 when hidden
    };
    const AxisLines &axisOf(PivotAxis axis) const { return m_axes[axis == PivotAxis::Rows ? 0 : 1]; }

    const PivotTable *m_table = nullptr;
    AxisLines m_axes[2];
};

class PivotTable : public QObject
{
    Q_OBJECT
public:
    explicit PivotTable(QObject *parent = nullptr);
    ~PivotTable() override;

    void setFields(const QList<PivotFieldSpec> &fields);
    QList<PivotField *> fields() const { return m_fields; }
    QList<PivotField *> fields(PivotArea area) const;
    PivotField *field(const QString &name) const;

    // The table follows the model: any change rebuilds it. Rows the model has yet to fetch
    // are fetched first.
    void setSourceModel(QAbstractItemModel *model);
    QAbstractItemModel *sourceModel() const { return m_source; }
    int sourceRowCount() const { return m_sourceRows; }

    // Titles of the grand total line of each axis, and of a group's total line.
    void setGrandTotalCaption(PivotAxis axis, const QString &caption);
    QString grandTotalCaption(PivotAxis axis) const { return m_grandCaption[index(axis)]; }
    QString totalCaption(PivotAxis axis, int node) const;

    // The tree of each axis: node 0 is the grand total, its children the outer field's
    // values in Turkish order, and so on down to the inner field.
    int depth(PivotAxis axis) const { return int(axisOf(axis).fields.size()); }
    int nodeCount(PivotAxis axis) const { return int(axisOf(axis).nodes.size()); }
    int level(PivotAxis axis, int node) const { return axisOf(axis).nodes[size_t(node)].level; }
    int parent(PivotAxis axis, int node) const { return axisOf(axis).nodes[size_t(node)].parent; }
    const std::vector<int> &children(PivotAxis axis, int node) const
    {
        return axisOf(axis).nodes[size_t(node)].children;
    }
    QString valueText(PivotAxis axis, int node) const;
    QVariant value(PivotAxis axis, int node) const;
    // The distinct displayed values of a level, in no particular order.
    const QStringList &levelTexts(PivotAxis axis, int level) const
    {
        return axisOf(axis).values[size_t(level)].texts;
    }
    // The node reached through the given displayed values from the outer field on; -1 when
    // there is none. An empty path is the grand total.
    int findNode(PivotAxis axis, const QStringList &path) const;

    // Groups: nodes with children below them that are not the inner field's values.
    bool isExpandable(PivotAxis axis, int node) const;
    bool isExpanded(PivotAxis axis, int node) const;
    void setExpanded(PivotAxis axis, int node, bool expanded);
    // Every group of one row or column field.
    void setFieldExpanded(PivotField *field, bool expanded);
    void expandAll();
    void collapseAll();

    // The summary of a data field (by its place among the data fields) over the source rows
    // that fall under both nodes; nullopt when none does (or, for sums, none holds a number).
    std::optional<double> cell(int rowNode, int columnNode, int dataField) const;
    QString cellText(int rowNode, int columnNode, int dataField) const;

    // The lines as the user expanded the groups, and with every group expanded.
    const PivotLayout &layout() const { return m_layout; }
    PivotLayout expandedLayout() const { return makeLayout(true); }

public slots:
    void rebuild();

signals:
    // New numbers; the layout changed with them.
    void rebuilt();
    // Groups were expanded or collapsed, or the table was rebuilt.
    void layoutChanged();
    // A field's display format changed: the same numbers show differently.
    void formatChanged();

private:
    struct Node
    {
        int parent;
        int level;
        int value; // distinct value id of the node's field
        bool expanded = true;
        std::vector<int> children;
    };
    struct Values
    {
        std::vector<QVariant> raw;
        QStringList texts;
        QStringList keys;
        QHash<QString, int> byKey;
    };
    struct Axis
    {
        std::vector<PivotField *> fields;
        std::vector<Values> values; // per level
        std::vector<Node> nodes;
        std::unordered_map<quint64, int> child; // (parent, value id) -> node
    };

    static int index(PivotAxis axis) { return axis == PivotAxis::Rows ? 0 : 1; }
    const Axis &axisOf(PivotAxis axis) const { return m_axes[index(axis)]; }
    Axis &axisOf(PivotAxis axis) { return m_axes[index(axis)]; }

    void resolveFields();
    void clearData();
    int valueId(Axis &axis, int level, const QVariant &raw);
    int childOf(Axis &axis, int parent, int level, int valueId);
    void sortChildren(Axis &axis);
    QString pathKey(const Axis &axis, int node) const;
    PivotLayout makeLayout(bool allExpanded) const;
    void relayout();
    void watchSource();

    QList<PivotField *> m_fields;
    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    Axis m_axes[2];
    std::vector<PivotField *> m_data;
    std::unordered_map<quint64, int> m_cellIndex; // (row node, column node) -> cell
    std::vector<double> m_sums;                   // per cell and data field
    std::vector<qint64> m_counts;                 // values counted, per cell and data field
    QString m_grandCaption[2];
    PivotLayout m_layout;
    int m_sourceRows = 0;
    bool m_building = false;

    friend class PivotLayout;
};
