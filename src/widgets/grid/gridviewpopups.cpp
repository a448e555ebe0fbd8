/*
 * Fills the grid's two pop-up lists and turns a choice in them into a change of the view. A click
 * in the header filter list passes the entry's text to applyHeaderFilterEntry, which ends in
 * setFilter, by way of a dialog for the custom entry. The column chooser works without that step:
 * ticking a box changes the column's visibility at once, while the list stays in use.
 */
#include "widgets/grid/gridview.h"

// The header filter drop-down and the column chooser.

#include <QListWidget>
#include <QToolButton>

#include "widgets/grid/gridheader.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridpopups.h"

namespace {

// These texts are both shown and compared: headerFilterEntries lists them and
// applyHeaderFilterEntry recognises them by equality.
const QString kAll = QStringLiteral("(Tümü)");
const QString kCustom = QStringLiteral("(Özel...)");
const QString kBlanks = QStringLiteral("(Boş Olanlar)");
const QString kNonBlanks = QStringLiteral("(Boş Olmayanlar)");

} // namespace

QStringList GridView::headerFilterEntries(GridColumn *column) const
{
    if (!column)
        return {};
    QStringList out{kAll, kCustom, kBlanks, kNonBlanks};
    out << m_model->distinctTexts(column->index());
    return out;
}

void GridView::applyHeaderFilterEntry(GridColumn *column, const QString &entry)
{
    if (!column)
        return;
    if (entry == kAll) {
        setFilter(column, std::nullopt);
    } else if (entry == kBlanks) {
        setFilter(column, FilterCondition{FilterCondition::Blank, {}});
    } else if (entry == kNonBlanks) {
        setFilter(column, FilterCondition{FilterCondition::NonBlank, {}});
    } else if (entry == kCustom) {
        GridCustomFilterDialog dialog(column->caption(), this);
        // The dialog starts from the filter in force; cancelling it leaves that filter as it was.
        if (const auto cond = filter(column))
            dialog.setCondition(*cond);
        if (dialog.exec() == QDialog::Accepted) {
            const FilterCondition c = dialog.condition();
            // Accepting with an empty text removes the column's filter.
            setFilter(column, c.text.isEmpty() ? std::nullopt : std::optional(c));
        }
    } else {
        // Whatever is not a fixed entry is a cell text, so "Ankara" becomes Equals "Ankara".
        setFilter(column, FilterCondition{FilterCondition::Equals, entry});
    }
}

void GridView::showHeaderFilter(int column, GridHeader *header)
{
    GridColumn *col = m_columns.value(column);
    if (!col)
        return;
    auto *popup = new GridListPopup(this);
    popup->setObjectName(QStringLiteral("headerFilterPopup"));
    popup->list()->addItems(headerFilterEntries(col));
    connect(popup->list(), &QListWidget::itemClicked, this, [this, col, popup](QListWidgetItem *item) {
        // The text is copied out first, so nothing after close() depends on the item or its list.
        const QString entry = item->text();
        popup->close();
        applyHeaderFilterEntry(col, entry);
    });
    const QPoint at = header->mapToGlobal(
        QPoint(header->sectionViewportPosition(column), header->sectionsHeight()));
    popup->popup(at, header->sectionSize(column));
}

void GridView::showColumnChooser()
{
    auto *popup = new GridListPopup(this);
    popup->setObjectName(QStringLiteral("columnChooserPopup"));
    QListWidget *list = popup->list();
    // Hidden columns are listed too, in view order, so a list row is also the position that
    // setColumnVisibleAt expects.
    for (GridColumn *c : std::as_const(m_viewOrder)) {
        auto *item = new QListWidgetItem(c->caption().isEmpty() ? c->name() : c->caption(), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(c->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    // Connected after the list is filled, because setCheckState on an item already in the list
    // emits itemChanged as well.
    connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem *item) {
        setColumnVisibleAt(list->row(item), item->checkState() == Qt::Checked);
    });
    const QPoint at = m_chooserButton->mapToGlobal(QPoint(0, m_chooserButton->height()));
    popup->popup(at, 160);
}
