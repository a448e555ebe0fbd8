#include "widgets/grid/gridtable.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "widgets/editors/editors.h"
#include "widgets/grid/gridheader.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"

namespace {
const char *const kColumnProperty = "_grid_column";
}

GridTable::GridTable(GridView *grid, Band band, QWidget *parent)
    : QTableView(parent), m_grid(grid), m_header(new GridHeader(grid, this)), m_band(band)
{
    setHorizontalHeader(m_header);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setMinimumSectionSize(fontMetrics().height() + 2);
    rows->setFixedWidth(16);
    rows->setSectionsClickable(false);
    rows->hide();
}

QWidget *GridTable::openEditor() const
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return nullptr;
    for (QWidget *w : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->property(kColumnProperty).isValid() && w->isVisible())
            return w;
    return nullptr;
}

bool GridTable::commitOpenEditor()
{
    QWidget *editor = openEditor();
    if (!editor)
        return true;
    if (auto *delegate = qobject_cast<GridDelegate *>(itemDelegate()); delegate && !delegate->isValid(editor))
        return delegate->warnInvalid(editor);
    commitData(editor);
    return true;
}

void GridTable::discardOpenEditor()
{
    QWidget *editor = openEditor();
    if (!editor)
        return;
    // Unheard by the delegate, losing the focus stores nothing; and the focus goes nowhere, since
    // a grid taking it would open the editor again.
    editor->removeEventFilter(itemDelegate());
    editor->clearFocus();
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QModelIndex GridTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex cur = currentIndex();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool across = action == MoveLeft || action == MoveRight || action == MoveNext
                        || action == MovePrevious || ((action == MoveHome || action == MoveEnd) && !ctrl);
    if (!cur.isValid() || !across)
        return QTableView::moveCursor(action, modifiers);
    // Left and right cross the bands in screen order.
    const auto cols = m_grid->screenOrder();
    int i = -1;
    for (int k = 0; k < cols.size(); ++k)
        if (cols[k]->index() == cur.column())
            i = k;
    if (i < 0 || cols.isEmpty())
        return cur;
    int row = cur.row();
    switch (action) {
    case MoveHome:
        i = 0;
        break;
    case MoveEnd:
        i = int(cols.size()) - 1;
        break;
    case MoveLeft:
    case MovePrevious:
        if (i > 0)
            --i;
        else if (action == MovePrevious && row > 0)
            --row, i = int(cols.size()) - 1;
        break;
    default:
        if (i + 1 < cols.size())
            ++i;
        else if (action == MoveNext && row + 1 < model()->rowCount())
            ++row, i = 0;
        break;
    }
    return model()->index(row, cols[i]->index());
}

void GridTable::keyPressEvent(QKeyEvent *event)
{
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    // The grid never adds or deletes rows by itself; the window's buttons do.
    if ((event->key() == Qt::Key_Insert && mods == Qt::NoModifier)
        || (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier)) {
        event->accept();
        return;
    }
    if (m_grid->isEditable()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            m_grid->moveToNextCell(true);
            event->accept();
            return;
        case Qt::Key_Backtab:
            m_grid->moveToNextCell(false);
            event->accept();
            return;
        default:
            break;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit m_grid->rowActivated(m_grid->sourceRow(currentIndex().row()));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridTable::keyboardSearch(const QString &search)
{
    if (!m_grid->isEditable())
        m_grid->incrementalSearch(search);
}

void GridTable::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (m_band != Band::Middle || !model() || model()->rowCount() > 0
        || m_grid->emptyText().isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(viewport()->rect(), Qt::AlignCenter, m_grid->emptyText());
}

void GridTable::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    m_grid->tableFocused(this);
}

void GridTable::mousePressEvent(QMouseEvent *event)
{
    auto *delegate = qobject_cast<GridDelegate *>(itemDelegate());
    for (GridTable *t : m_grid->findChildren<GridTable *>()) {
        QWidget *editor = t->openEditor();
        if (editor && delegate && !delegate->isValid(editor)) {
            delegate->warnInvalid(editor);
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void GridTable::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::RevertModelCache && m_grid->isEditable()) {
        // Escape cancels the typing, not the cell: the focused cell shows its editor again.
        QTimer::singleShot(0, this, [this] {
            if (hasFocus() && currentIndex().isValid())
                edit(currentIndex());
        });
    }
}

void GridTable::updateGeometries()
{
    QTableView::updateGeometries();
    m_grid->refreshOverlays();
}

// ---------------------------------------------------------------------------------------

GridDelegate::GridDelegate(GridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QString GridDelegate::invalidInputText()
{
    return editors::invalidInputText();
}

GridColumn *GridDelegate::columnOf(const QWidget *editor) const
{
    const QVariant v = editor->property(kColumnProperty);
    return v.isValid() ? m_grid->columns().value(v.toInt()) : nullptr;
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                    const QModelIndex &index) const
{
    GridColumn *col = m_grid->columns().value(index.column());
    if (!col)
        return nullptr;
    QWidget *editor = nullptr;
    if (col->editor().create) {
        editor = col->editor().create(parent);
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        line->setAlignment(col->alignment() & Qt::AlignHorizontal_Mask);
        editor = line;
    }
    editor->setProperty(kColumnProperty, col->index());
    editor->setObjectName(QStringLiteral("editor_") + col->name());
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    GridColumn *col = columnOf(editor);
    if (col && !col->editor().create) {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(col->editText(index.data(Qt::EditRole)));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                const QModelIndex &index) const
{
    GridColumn *col = columnOf(editor);
    if (!col || !isValid(editor))
        return;
    QVariant value;
    if (!col->editor().create) {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return;
        bool ok = false;
        value = col->parseEditText(line->text(), &ok);
    } else {
        const QMetaProperty user = editor->metaObject()->userProperty();
        if (!user.isValid())
            return;
        value = user.read(editor);
    }
    // Writing back an unchanged value would still post a row in a dataset.
    const QVariant old = index.data(Qt::EditRole);
    if (old.isNull() == value.isNull() && old == value)
        return;
    model->setData(index, value, Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QRect r = option.rect;
    // A narrow column would scroll part of its value out of the editor (a date beside its
    // calendar button): the editor grows over the next cell instead, as far as its band
    // allows. A masked editor is as wide as its mask; any other as the value it starts with.
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const QString sample =
            line->inputMask().isEmpty() ? index.data(Qt::DisplayRole).toString() : line->displayText();
        const QFontMetrics fm = line->fontMetrics();
        // The least width holds one widest character beside the frame, margins and buttons.
        const int needed = line->minimumSizeHint().width() - fm.maxWidth() + fm.horizontalAdvance(sample) + 4;
        const QWidget *area = editor->parentWidget();
        if (needed > r.width() && area) {
            r.setWidth(std::min(needed, area->width()));
            if (r.right() >= area->width())
                r.moveRight(area->width() - 1);
            r.moveLeft(std::max(r.left(), 0));
        }
        // Still too narrow (a band as wide as its one column): the value matters more than the
        // button beside it, and F4 or Alt+Down still open the list.
        if (needed > r.width()) {
            for (QAction *button : line->actions())
                button->setVisible(false);
        }
    }
    editor->setGeometry(r);
}

bool GridDelegate::isValid(const QWidget *editor) const
{
    GridColumn *col = columnOf(editor);
    if (!col)
        return true;
    if (col->editor().valid)
        return col->editor().valid(editor);
    if (!col->editor().create) {
        // Deleting the grid deletes an open editor, and its focus leaves while the editor is
        // no longer a line edit: there is no text left to judge, and nothing to store.
        const auto *line = qobject_cast<const QLineEdit *>(editor);
        if (!line)
            return true;
        bool ok = false;
        col->parseEditText(line->text(), &ok);
        return ok;
    }
    // An editor may say so itself through an invokable isInputValid(); line editors with a
    // validator say it through acceptableInput.
    const QMetaObject *meta = editor->metaObject();
    if (meta->indexOfMethod("isInputValid()") >= 0) {
        bool ok = true;
        QMetaObject::invokeMethod(const_cast<QWidget *>(editor), "isInputValid",
                                  Qt::DirectConnection, Q_RETURN_ARG(bool, ok));
        return ok;
    }
    const QVariant acceptable = editor->property("acceptableInput");
    return !acceptable.isValid() || acceptable.toBool();
}

bool GridDelegate::warnInvalid(QWidget *editor) const
{
    static bool showing = false;
    if (showing)
        return false;
    showing = true;
    // A date, time or number cell refuses with the conversion text its editor shows in a form.
    const GridColumn *col = columnOf(editor);
    QString text = col && col->editor().refusal ? col->editor().refusal(editor) : QString();
    editors::showRefusal(editor->window(), text.isEmpty() ? invalidInputText() : text);
    showing = false;
    editor->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    return false;
}

void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto &callback = m_grid->cellStyle();
    if (!callback)
        return;
    const auto style = callback(m_grid->sourceRow(index.row()), index.column());
    if (!style)
        return;
    if (style->background.isValid())
        option->backgroundBrush = style->background;
    if (style->text.isValid()) {
        option->palette.setColor(QPalette::Text, style->text);
        option->palette.setColor(QPalette::HighlightedText, style->text);
    }
    if (style->bold)
        option->font.setBold(true);
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (!editor || !columnOf(editor))
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (!isValid(editor))
                return !warnInvalid(editor);
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_grid->moveToNextCell(key->key() != Qt::Key_Backtab);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!isValid(editor))
                return !warnInvalid(editor);
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Focus leaving the grid keeps what was typed: valid input is stored, invalid
        // input stays in its open editor until corrected or cancelled.
        if (!isValid(editor))
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
