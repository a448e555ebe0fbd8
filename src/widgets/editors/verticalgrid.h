#pragma once
// A vertical property grid: one row per field of a record's current row, captions on the
// left and values in blue on the right, each row with its own data-aware editor. It shows the
// current row only and offers no way to move to another. Enter and Tab go to the next row
// (Enter wraps round, Tab leaves the grid after the last), Up and Down to the neighbours; a
// read-only row is never focused.

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QVariant>

#include <functional>

class DataRecord;
class QGridLayout;
class QLabel;

enum class RowEditor { Text, Mask, Memo, Password, Check };

// One row of the table a window configures its grid with.
struct VerticalGridRow
{
    QString field;
    QString caption;
    RowEditor editor = RowEditor::Text;
    QString editMask{};    // Mask: "mask;saveLiterals;blank"
    bool required = false; // caption in red: a field that must be filled
    bool readOnly = false; // caption greyed: shown, never focused or edited
    // A value the user changed goes into the record converted (a password as its hash).
    std::function<QVariant(const QVariant &)> storeAs{};
};

class VerticalGrid : public QScrollArea
{
    Q_OBJECT
public:
    explicit VerticalGrid(QWidget *parent = nullptr);

    // Builds the rows and binds each editor to its field of the record's current row. A text
    // row takes the width of its column when the record is an open dataset.
    void setRows(DataRecord *record, const QList<VerticalGridRow> &rows);
    QList<VerticalGridRow> rows() const { return m_rows; }

    // The editor and the caption of a field's row (the editor is named after the field).
    QWidget *editor(const QString &field) const;
    QLabel *caption(const QString &field) const;
    // The field of the row that has the focus; empty when none has.
    QString currentField() const;
    // Gives a row the focus, its text selected for typing over.
    void focusRow(const QString &field);
    // Takes the text being typed in the focused row into the record; false when the editor
    // refused it (and said so). The editing windows call it by name, as they do a grid's.
    Q_INVOKABLE bool commitOpenEditor();
    // Drops the text being typed in the focused row: the row shows its value again.
    Q_INVOKABLE void discardOpenEditor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowOf(const QObject *editor) const;
    // The next row that can take the focus, `step` rows on; -1 when there is none.
    int nextRow(int from, int step, bool wrap) const;
    QWidget *makeEditor(const VerticalGridRow &row, int length);

    QWidget *m_body;
    QGridLayout *m_layout;
    QPointer<DataRecord> m_record;
    QList<VerticalGridRow> m_rows;
    QList<QWidget *> m_editors; // the focusable widget of each row
    QList<QLabel *> m_captions;
};
