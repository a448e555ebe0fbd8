/*
 * Gives a grid or pivot view the commands to print, save as PDF and save as xlsx, through its
 * context menu and Ctrl+P. A Commands object knows the view only through two functions, one that
 * makes a sheet of the table and one that gives the title, so the same code serves both kinds of
 * view. The attach functions supply the sheet function and tie the object's life to the view
 * through a Holder.
 */
#include "widgets/commands/tablecommands.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <memory>

#include "widgets/grid/gridsheet.h"
#include "widgets/grid/gridview.h"
#include "widgets/base/guard.h"
#include "widgets/pivot/pivotgrid.h"
#include "widgets/pivot/pivotsheet.h"
#include "widgets/output/tablexlsx.h"

namespace tablecommands {

QString printText()
{
    return QStringLiteral("Yazdır...");
}

QString pdfText()
{
    return QStringLiteral("PDF olarak kaydet...");
}

QString xlsxText()
{
    return QStringLiteral("Excel 2007+ (.xlsx) olarak kaydet...");
}

Commands::Commands(QWidget *area, QWidget *window, tableprint::SheetFactory sheet, TitleProvider title)
    : m_window(window), m_sheet(std::move(sheet)), m_title(std::move(title))
{
    m_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), area);
    m_shortcut->setObjectName(QStringLiteral("printShortcut"));
    // Ctrl+P works only while the focus is in the area or its children, so several tables in one
    // window can each have their own.
    m_shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(m_shortcut, &QShortcut::activated, m_shortcut, guarded(window, [this] { print(); }));
}

Commands::~Commands()
{
    // The shortcut is a child of the area and its handler captures this, so it must not outlive
    // the commands.
    delete m_shortcut;
}

// The entries capture this while their connections end with the menu, so the commands must live at
// least as long as the menu.
void Commands::addTo(QMenu *menu) const
{
    if (!menu->isEmpty())
        menu->addSeparator();
    QAction *print = menu->addAction(printText());
    print->setObjectName(QStringLiteral("printAction"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QObject::connect(print, &QAction::triggered, menu, guarded(m_window, [this] { this->print(); }));
    QAction *pdf = menu->addAction(pdfText());
    pdf->setObjectName(QStringLiteral("pdfAction"));
    QObject::connect(pdf, &QAction::triggered, menu, guarded(m_window, [this] { savePdf(); }));
    QAction *xlsx = menu->addAction(xlsxText());
    xlsx->setObjectName(QStringLiteral("xlsxAction"));
    QObject::connect(xlsx, &QAction::triggered, menu, guarded(m_window, [this] { saveXlsx(); }));
}

// Sheet function and title are handed over at each call, so a caption changed since attach is
// used.
void Commands::print() const
{
    tableprint::printWithPreview(m_sheet, m_title(), m_window);
}

void Commands::savePdf() const
{
    const tableprint::Title title = m_title();
    const QString path = tableprint::askPdfName(m_window, title.caption + QStringLiteral(".pdf"));
    // An empty path means that no name was chosen, and nothing is written.
    if (!path.isEmpty())
        savePdfTo(path);
}

void Commands::saveXlsx() const
{
    const QString path = tablexlsx::askFileName(m_window, m_title().caption + QStringLiteral(".xlsx"));
    if (!path.isEmpty())
        saveXlsxTo(path);
}

// Writes without asking for a name. The sheet is made anew for each call and is released when the
// method ends.
void Commands::savePdfTo(const QString &path) const
{
    std::unique_ptr<TableSheet> sheet = m_sheet();
    tableprint::savePdf(*sheet, m_title(), path);
}

bool Commands::saveXlsxTo(const QString &path) const
{
    std::unique_ptr<TableSheet> sheet = m_sheet();
    return tablexlsx::writeWithProgress(*sheet, path, m_window);
}

namespace {

// Keeps the commands as long as the view lives.
class Holder : public QObject
{
public:
    Holder(QWidget *view, std::unique_ptr<Commands> commands) : QObject(view), m_commands(std::move(commands)) {}
    Commands *commands() const { return m_commands.get(); }

private:
    std::unique_ptr<Commands> m_commands;
};

} // namespace

// Call it once per view: each call adds another holder and connection, and the menu would list the
// commands twice. The returned pointer is not owned by the caller and is valid only while the view
// lives.
Commands *attach(GridView *view, QWidget *window, TitleProvider title)
{
    QPointer<GridView> v(view);
    auto commands = std::make_unique<Commands>(
        view, window, [v]() -> std::unique_ptr<TableSheet> { return std::make_unique<GridSheet>(v.data()); },
        std::move(title));
    // Taken before the move below, which leaves the unique_ptr empty.
    Commands *c = commands.get();
    auto *holder = new Holder(view, std::move(commands));
    holder->setObjectName(QStringLiteral("tableCommands"));
    // The holder is the context object, so the connection ends together with the commands that c
    // points to.
    QObject::connect(view, &GridView::contextMenuAboutToShow, holder, [c](QMenu *menu) { c->addTo(menu); });
    return c;
}

// Same wiring as for the grid view, with a PivotSheet as the sheet; the rules on ownership and on
// calling it once hold here too.
Commands *attach(PivotGrid *grid, QWidget *window, TitleProvider title)
{
    QPointer<PivotGrid> g(grid);
    auto commands = std::make_unique<Commands>(
        grid, window, [g]() -> std::unique_ptr<TableSheet> { return std::make_unique<PivotSheet>(g.data()); },
        std::move(title));
    Commands *c = commands.get();
    auto *holder = new Holder(grid, std::move(commands));
    holder->setObjectName(QStringLiteral("tableCommands"));
    QObject::connect(grid, &PivotGrid::contextMenuAboutToShow, holder, [c](QMenu *menu) { c->addTo(menu); });
    return c;
}

} // namespace tablecommands
