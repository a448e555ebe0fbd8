/*
 * Builds a frameless box of fixed size, filled once in the constructor and centred again at each
 * show. Escape and the button both end in close().
 */
#include "hakkinda.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include "maker.h"
#include "ui_hakkinda.h"
#include "widgets/base/openwindow.h"

QPointer<TFRMHAKKINDA> FRMHAKKINDA;

TFRMHAKKINDA::TFRMHAKKINDA(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TFRMHAKKINDA>())
{
    ui->setupUi(this);

    // The font is a copy, so it has to be set back on the label. It must be sized in points:
    // pointSizeF gives -1 for a font sized in pixels.
    QFont banner = ui->Image1->font();
    banner.setPointSizeF(banner.pointSizeF() * 2.4);
    banner.setBold(true);
    ui->Image1->setFont(banner);

    const QString particulars[][2] = {
        {QStringLiteral("Ürün Adı"), QStringLiteral("Nivra Kalvora Programı")},
        {QStringLiteral("Ürün Sürümü"), QStringLiteral("1.0.2")},
        {QStringLiteral("Telif Hakkı"), QString::fromUtf8(maker::name)},
        {QStringLiteral("E-Mail"), QString::fromUtf8(maker::email)},
        {QStringLiteral("Web Adresi"), QString::fromUtf8(maker::web)},
        {QStringLiteral("Gsm No"), QString::fromUtf8(maker::gsm)},
        {QStringLiteral("Telefon"), QString::fromUtf8(maker::phone)}};
    QTableWidget *grid = ui->cxVerticalGrid1;
    grid->setColumnCount(2);
    grid->setRowCount(int(std::size(particulars)));
    grid->setColumnWidth(0, 89);
    // Row height goes first because length() below adds it up: at a font height of 16, seven rows
    // of 22 make 154, and the grid is fixed at 158.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    for (int row = 0; row < grid->rowCount(); ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(particulars[row][0]));
        grid->setItem(row, 1, new QTableWidgetItem(QStringLiteral(": ") + particulars[row][1]));
    }
    grid->setFixedHeight(grid->verticalHeader()->length() + 4);

    connect(ui->cxButton1, &QPushButton::clicked, this, &QDialog::close);

    // The window sees every key before its controls do.
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    // adjustSize works from the minimum width and the grid's height, so the size is frozen only
    // after all three.
    setMinimumWidth(380);
    adjustSize();
    setFixedSize(size());
}

TFRMHAKKINDA::~TFRMHAKKINDA() = default;

void TFRMHAKKINDA::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // With neither a main window nor a parent the box stays where it was placed.
    if (QWidget *over = openwindow::mainWindow() ? openwindow::mainWindow().data() : parentWidget())
        move(over->frameGeometry().center() - rect().center());
}

bool TFRMHAKKINDA::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps Escape from the control that had the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
