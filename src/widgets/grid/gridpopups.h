#pragma once

#include <QDialog>
#include <QFrame>

#include "widgets/grid/gridfilter.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// A small list that pops up under a header: the header filter's values, or the column
// chooser's check list. Closes itself when clicked outside.
class GridListPopup : public QFrame
{
    Q_OBJECT
public:
    explicit GridListPopup(QWidget *parent);
    QListWidget *list() const { return m_list; }
    void popup(const QPoint &globalPos, int minWidth);

private:
    QListWidget *m_list;
};

// Asks for a custom condition on one column: contains, begins with or equals a text.
class GridCustomFilterDialog : public QDialog
{
    Q_OBJECT
public:
    GridCustomFilterDialog(const QString &caption, QWidget *parent);
    void setCondition(const FilterCondition &c);
    FilterCondition condition() const;

private:
    QComboBox *m_op;
    QLineEdit *m_text;
};
