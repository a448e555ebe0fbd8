/*
 * Builds two small windows for the grid: a frame that holds a list, and a dialog that edits one
 * filter condition. The list starts empty, so a caller fills it through list() before popup(),
 * which takes its size from the rows already there. The dialog is loaded with setCondition() and
 * read back with condition(); it applies no filter itself.
 */
#include "widgets/grid/gridpopups.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

GridListPopup::GridListPopup(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    // Closing deletes the popup and its list, so a pointer kept by the caller dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_list = new QListWidget(this);
    m_list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_list);
}

void GridListPopup::popup(const QPoint &globalPos, int minWidth)
{
    // Beyond 16 rows the list scrolls: 40 rows of 20 pixels give a height of 16 * 20 + 6 = 326. An
    // empty list has no row to measure, hence the font-based height below.
    const int rows = std::min(m_list->count(), 16);
    const int rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0)
                                                         : fontMetrics().height() + 4;
    const int width = std::max(minWidth, m_list->sizeHintForColumn(0) + 30);
    resize(width, rows * rowHeight + 6);
    move(globalPos);
    show();
    m_list->setFocus();
}

GridCustomFilterDialog::GridCustomFilterDialog(const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("gridCustomFilter"));
    setWindowTitle(QStringLiteral("Özel Filtre"));
    auto *form = new QFormLayout;
    m_op = new QComboBox(this);
    m_op->setObjectName(QStringLiteral("operator"));
    // The operator travels as item data, so labels can be reordered or reworded without changing
    // the condition.
    m_op->addItem(QStringLiteral("içerir"), int(FilterCondition::Contains));
    m_op->addItem(QStringLiteral("ile başlar"), int(FilterCondition::BeginsWith));
    m_op->addItem(QStringLiteral("eşittir"), int(FilterCondition::Equals));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("value"));
    form->addRow(new QLabel(caption, this));
    form->addRow(QStringLiteral("Koşul:"), m_op);
    form->addRow(QStringLiteral("Değer:"), m_text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("İptal"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void GridCustomFilterDialog::setCondition(const FilterCondition &c)
{
    // An operator missing from the list leaves the current choice alone, though the text is still
    // replaced.
    const int i = m_op->findData(int(c.op));
    if (i >= 0)
        m_op->setCurrentIndex(i);
    m_text->setText(c.text);
}

FilterCondition GridCustomFilterDialog::condition() const
{
    FilterCondition c;
    c.op = FilterCondition::Op(m_op->currentData().toInt());
    c.text = m_text->text();
    return c;
}
