/*
 * Builds a scrollable two-column form, captions on the left and editors on the right, from a list
 * of row descriptions, and moves the focus between the rows by keyboard. Setting the rows makes
 * one editor per row and links it to its field of the record. The row, editor and caption lists
 * run in parallel, so one index serves all three and they must be filled and cleared together. Key
 * presses reach the grid through an event filter on each editor, which commits the typed text
 * before the focus moves to another row.
 */
#include "widgets/editors/verticalgrid.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "data/dataset.h"
#include "data/fieldlink.h"
#include "widgets/editors/editors.h"

namespace {

const QColor valueColor(0, 0, 255);
const QColor requiredColor(255, 0, 0);
const QColor lineColor(0xc0, 0xc0, 0xc0);
const QColor captionBackground(0xf2, 0xf2, 0xf2);

// Text colours stay the style's own when disabled, so that a disabled grid looks disabled;
// backgrounds keep theirs in every state.
void paint(QWidget *w, QPalette::ColorRole role, const QColor &color)
{
    // Starts from the widget's present palette, so successive calls for different roles add up
    // instead of replacing each other.
    QPalette p = w->palette();
    if (role == QPalette::Window || role == QPalette::Base) {
        p.setColor(role, color);
    } else {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    }
    w->setPalette(p);
}

} // namespace

VerticalGrid::VerticalGrid(QWidget *parent) : QScrollArea(parent)
{
    // Lets the body follow the viewport's size, so that the editor column and the filler row can
    // take up the spare space.
    setWidgetResizable(true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Only the rows take the focus.
    setFocusPolicy(Qt::NoFocus);
    // The cells fill their own backgrounds; the gaps of a pixel between them are the lines.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("verticalGridBody"));
    m_body->setAutoFillBackground(true);
    paint(m_body, QPalette::Window, lineColor);
    m_layout = new QGridLayout(m_body);
    m_layout->setContentsMargins(0, 0, 0, 1);
    m_layout->setSpacing(1);
    m_layout->setColumnStretch(1, 1);
    setWidget(m_body);
}

// Makes the editor without a parent; the caller puts it in the body or in a wrapping cell. A
// length of 0 means no known limit and leaves the text unrestricted.
QWidget *VerticalGrid::makeEditor(const VerticalGridRow &row, int length)
{
    QWidget *editor = nullptr;
    switch (row.editor) {
    case RowEditor::Text: {
        auto *e = new TextEdit;
        if (length > 0)
            e->setMaxLength(length);
        editor = e;
        break;
    }
    case RowEditor::Mask: {
        auto *e = new MaskEdit;
        e->setEditMask(row.editMask);
        editor = e;
        break;
    }
    case RowEditor::Memo:
        editor = new MemoEdit;
        break;
    case RowEditor::Password:
        editor = new PasswordEdit;
        break;
    case RowEditor::Check: {
        auto *e = new CheckEdit;
        e->setStorage(CheckEdit::Storage::Text);
        editor = e;
        break;
    }
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setFrame(false);
        // Keeps a read-only state the editor already has: a row can add the restriction but never
        // lift it.
        line->setReadOnly(line->isReadOnly() || row.readOnly);
    }
    editor->setObjectName(row.field);
    // Line editors draw their text with one role and check boxes with the other, so both are set.
    paint(editor, QPalette::Text, valueColor);
    paint(editor, QPalette::WindowText, valueColor);
    return editor;
}

void VerticalGrid::setRows(DataRecord *record, const QList<VerticalGridRow> &rows)
{
    // Only direct children are deleted here, because each takes its own children with it; a
    // recursive list would hold check boxes already deleted with their cells. The layout is no
    // widget, so it survives and is filled again.
    for (QWidget *w : m_body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    m_editors.clear();
    m_captions.clear();
    m_record = record;
    m_rows = rows;

    auto *dataset = qobject_cast<Dataset *>(record);
    for (int r = 0; r < rows.size(); ++r) {
        const VerticalGridRow &row = rows[r];
        auto *caption = new QLabel(row.caption, m_body);
        caption->setObjectName(QStringLiteral("caption_") + row.field);
        caption->setAutoFillBackground(true);
        caption->setContentsMargins(4, 0, 8, 0);
        paint(caption, QPalette::Window, captionBackground);
        if (row.required)
            paint(caption, QPalette::WindowText, requiredColor);
        // Painted after the required colour, so a row that is both required and read-only gets the
        // disabled grey.
        if (row.readOnly)
            paint(caption, QPalette::WindowText,
                  QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));

        int length = 0;
        // The field length is asked only of an open dataset that has the field; otherwise it stays
        // 0.
        if (dataset && dataset->isOpen()) {
            const int f = dataset->fieldIndex(row.field);
            if (f >= 0)
                length = dataset->fieldLength(f);
        }
        QWidget *editor = makeEditor(row, length);
        QWidget *cell = editor;
        if (row.editor == RowEditor::Check) {
            // The box sits at the left of its cell, on the cell's white.
            cell = new QWidget(m_body);
            cell->setAutoFillBackground(true);
            paint(cell, QPalette::Window, QApplication::palette().color(QPalette::Base));
            auto *box = new QHBoxLayout(cell);
            box->setContentsMargins(4, 0, 0, 0);
            box->addWidget(editor, 0, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            editor->setParent(m_body);
        }
        if (row.readOnly)
            editor->setFocusPolicy(Qt::NoFocus);
        editor->installEventFilter(this);

        auto *link = new FieldLink(record, row.field, editor);
        if (row.storeAs)
            link->setStoreConversion(row.storeAs);

        m_layout->addWidget(caption, r, 0);
        m_layout->addWidget(cell, r, 1);
        // The editor itself is stored, not the cell around a check box, since focus, key events
        // and lookups all concern the editor.
        m_editors << editor;
        m_captions << caption;
    }
    // Below the last row the grid is empty space, not lines.
    auto *filler = new QWidget(m_body);
    filler->setAutoFillBackground(true);
    paint(filler, QPalette::Window, QApplication::palette().color(QPalette::Base));
    m_layout->addWidget(filler, int(rows.size()), 0, 1, 2);
    // The filler takes all spare height, so the rows above keep their natural height. With three
    // rows it sits at layout row 3, spanning both columns.
    m_layout->setRowStretch(int(rows.size()), 1);

    // Tab order follows the rows.
    QWidget *previous = nullptr;
    for (QWidget *e : std::as_const(m_editors)) {
        if (e->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, e);
        previous = e;
    }
}

QWidget *VerticalGrid::editor(const QString &field) const
{
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].field == field)
            return m_editors[r];
    return nullptr;
}

QLabel *VerticalGrid::caption(const QString &field) const
{
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].field == field)
            return m_captions[r];
    return nullptr;
}

int VerticalGrid::rowOf(const QObject *editor) const
{
    for (int r = 0; r < m_editors.size(); ++r)
        if (m_editors[r] == editor)
            return r;
    return -1;
}

QString VerticalGrid::currentField() const
{
    // The window's focus, whether or not the window is the active one.
    QWidget *focused = window()->focusWidget();
    // The ancestor test also counts a row as current when the focus is on a child widget inside
    // its editor.
    for (int r = 0; r < m_editors.size(); ++r)
        if (focused && (m_editors[r] == focused || m_editors[r]->isAncestorOf(focused)))
            return m_rows[r].field;
    return QString();
}

void VerticalGrid::focusRow(const QString &field)
{
    QWidget *e = editor(field);
    if (!e || e->focusPolicy() == Qt::NoFocus)
        return;
    // The focus comes before the selection because an editor may change its text on gaining it, as
    // the password editor does, which would undo an earlier selection.
    e->setFocus(Qt::OtherFocusReason);
    if (auto *line = qobject_cast<QLineEdit *>(e))
        line->selectAll();
    ensureWidgetVisible(e);
}

bool VerticalGrid::commitOpenEditor()
{
    auto *line = qobject_cast<ValueLineEdit *>(editor(currentField()));
    // True also when no row has the focus or the row is a check box, as neither has typed text
    // waiting. On false the text was refused.
    return !line || line->commit();
}

void VerticalGrid::discardOpenEditor()
{
    if (auto *line = qobject_cast<ValueLineEdit *>(editor(currentField())))
        line->revert();
}

// Looks for the next enabled, focusable row in steps from the given one; -1 when there is none.
int VerticalGrid::nextRow(int from, int step, bool wrap) const
{
    const int n = int(m_editors.size());
    for (int i = 1; i <= n; ++i) {
        int r = from + step * i;
        if (r < 0 || r >= n) {
            if (!wrap)
                return -1;
            // Brings the index back into range for either direction: with 4 rows, 4 becomes 0 and
            // -1 becomes 3. The loop's last step returns to the starting row, so a sole usable row
            // finds itself.
            r = (r % n + n) % n;
        }
        if (m_editors[r]->focusPolicy() != Qt::NoFocus && m_editors[r]->isEnabled())
            return r;
    }
    return -1;
}

bool VerticalGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QScrollArea::eventFilter(watched, event);
    const int row = rowOf(watched);
    if (row < 0)
        return QScrollArea::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the numeric keypad carries the keypad modifier; dropping it makes both Enter keys
    // act alike.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    int step = 0;
    bool wrap = false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier) {
            step = 1;
            wrap = true;
        }
        break;
    case Qt::Key_Tab:
        if (mods == Qt::NoModifier)
            step = 1;
        break;
    case Qt::Key_Backtab:
        // Shift+Tab arrives as Backtab with Shift still set, so the modifiers are not tested here.
        step = -1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mods == Qt::NoModifier)
            step = key->key() == Qt::Key_Up ? -1 : 1;
        break;
    default:
        break;
    }
    // Other keys, and combinations such as Alt+Down, go on to the editor.
    if (step == 0)
        return QScrollArea::eventFilter(watched, event);
    const int target = nextRow(row, step, wrap);
    // Past the last or before the first row, Tab goes on to the window's other controls.
    if (target < 0 && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
        return QScrollArea::eventFilter(watched, event);
    // What was typed goes in first; refused, the row keeps the focus.
    if (auto *line = qobject_cast<ValueLineEdit *>(watched); line && !line->commit())
        return true;
    if (target >= 0)
        focusRow(m_rows[target].field);
    // The key is consumed even without a target: Up on the first row commits the text and stays
    // there.
    return true;
}
