#pragma once
// The commands every read-only table offers in its context menu: "Yazdır..." (also Ctrl+P,
// Qt's print dialog with a preview), "PDF olarak kaydet..." and "Excel 2007+ (.xlsx) olarak
// kaydet...". A window attaches them to its grid with the title block of its pages.

#include <QPointer>
#include <QShortcut>
#include <QString>

#include <functional>

#include "widgets/output/tableprint.h"

class GridView;
class PivotGrid;
class QMenu;
class QWidget;

namespace tablecommands {

using TitleProvider = std::function<tableprint::Title()>;

QString printText(); // "Yazdır..."
QString pdfText();   // "PDF olarak kaydet..."
QString xlsxText();  // "Excel 2007+ (.xlsx) olarak kaydet..."

// The three commands on any table: `area` is the widget whose context menu they join and
// under which Ctrl+P prints; `window` parents the dialogs and shows errors. Call
// addTo(menu) from the area's contextMenuAboutToShow.
class Commands
{
public:
    Commands(QWidget *area, QWidget *window, tableprint::SheetFactory sheet, TitleProvider title);
    ~Commands();
    Commands(const Commands &) = delete;
    Commands &operator=(const Commands &) = delete;

    void addTo(QMenu *menu) const;
    void print() const;
    // Asks for the file, then writes it; the *To forms write without asking.
    void savePdf() const;
    void saveXlsx() const;
    void savePdfTo(const QString &path) const;
    bool saveXlsxTo(const QString &path) const;
    // The title block the pages carry now: what the window last listed.
    tableprint::Title title() const { return m_title(); }

private:
    QPointer<QShortcut> m_shortcut;
    QWidget *m_window;
    tableprint::SheetFactory m_sheet;
    TitleProvider m_title;
};

// The commands on a grid view, in its context menu and under Ctrl+P. The object lives as long
// as the view.
Commands *attach(GridView *view, QWidget *window, TitleProvider title);
// The same on a pivot grid: the pivot as laid out, every group expanded.
Commands *attach(PivotGrid *grid, QWidget *window, TitleProvider title);

} // namespace tablecommands
