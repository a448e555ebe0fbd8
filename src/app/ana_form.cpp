/*
 * Builds the main window and connects its commands to the windows they open. The definitions menu
 * is made from the list of lookup tables, while the settings menu, the toolbar's other commands
 * and the launcher buttons use what the form file provides. Handlers run through the guard. The
 * first time the window is shown, FormShow() opens the settings table and derives the quantity
 * format from it.
 */
#include "ana_form.h"

#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "admin/firma_tanimlari.h"
#include "admin/kullanici.h"
#include "capslock.h"
#include "data/datamodules.h"
#include "data/formats.h"
#include "data/lookuptables.h"
#include "definitions/lookups.h"
#include "definitions/tanimlar.h"
#include "reports/aylikrapor.h"
#include "reports/aylikrapor2.h"
#include "reports/faaliyet.h"
#include "reports/icmal.h"
#include "trips/sefer.h"
#include "trips/seferler.h"
#include "hakkinda.h"
#include "ui_ana_form.h"
#include "widgets/base/guard.h"
#include "widgets/base/messages.h"
#include "widgets/base/openwindow.h"
#include "widgets/base/workarea.h"

QPointer<TFrm_Ana_Form> Frm_Ana_Form;

TFrm_Ana_Form::TFrm_Ana_Form(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TFrm_Ana_Form>())
{
    // Before any window shows a number or a date.
    QLocale::setDefault(formats::locale());

    ui->setupUi(this);
    setCentralWidget(ui->pnlLaunchers);

    QStyle *s = style();
    QList<QAction *> tanimlar;
    // Each action's handler keeps a reference to its entry and uses it at a later click, so the
    // list returned by lookupTables() has to outlive the window.
    for (const LookupTable &lookup : lookupTables()) {
        auto *action = new QAction(QString::fromUtf8(lookup.menuText), this);
        action->setObjectName(QLatin1String(lookup.menuAction));
        connect(action, &QAction::triggered, this, guarded(this, [&lookup] { openLookup(lookup); }));
        tanimlar << action;
    }
    QToolButton *btnTanimlar = dropDownButton("btnTanimlar", QStringLiteral("Tanımlar"),
                                              s->standardIcon(QStyle::SP_FileDialogNewFolder), tanimlar);
    // The null entry becomes a separator: general settings above it, users and company below.
    QToolButton *btnAyarlar =
        dropDownButton("btnAyarlar", QStringLiteral("Ayarlar"), s->standardIcon(QStyle::SP_FileDialogListView),
                       {ui->actGenelAyarlar, nullptr, ui->actKullanici, ui->actSirketim});
    ui->actHakkinda->setIcon(s->standardIcon(QStyle::SP_MessageBoxInformation));
    ui->actCikis->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));

    QToolBar *bar = ui->dxBarManager1Bar1;
    bar->addWidget(btnTanimlar);
    bar->addWidget(btnAyarlar);
    bar->addSeparator();
    bar->addAction(ui->actHakkinda);
    bar->addSeparator();
    // An empty widget that takes all the spare width pushes the exit command to the far end of the
    // bar.
    auto *stretch = new QWidget(bar);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(stretch);
    bar->addAction(ui->actCikis);
    // This action would otherwise let the user hide the bar from the window's context menu, and
    // with it the drop-down menus and the exit command.
    bar->toggleViewAction()->setEnabled(false);

    const struct
    {
        QToolButton *button;
        QStyle::StandardPixmap icon;
    } launchers[] = {{ui->cxButton1, QStyle::SP_FileIcon},         {ui->cxButton2, QStyle::SP_FileDialogInfoView},
                     {ui->cxButton3, QStyle::SP_FileDialogDetailedView}, {ui->cxButton4, QStyle::SP_FileDialogContentsView},
                     {ui->cxButton5, QStyle::SP_DialogSaveButton},      {ui->cxButton6, QStyle::SP_DirIcon}};
    for (const auto &l : launchers)
        l.button->setIcon(s->standardIcon(l.icon));

    connect(ui->actGenelAyarlar, &QAction::triggered, this, guarded(this, [] { openTanimlar(); }));
    connect(ui->actKullanici, &QAction::triggered, this, guarded(this, [] { openKullanici(); }));
    connect(ui->actSirketim, &QAction::triggered, this, guarded(this, [] { openFirma_Tanimlari(); }));
    connect(ui->cxButton1, &QToolButton::clicked, this, guarded(this, [this] { cxButton1Click(); }));
    // These launchers only open a window, so a plain function pointer is enough for each.
    // cxButton1 is connected on its own because it goes through a member that starts a new trip.
    const std::pair<QToolButton *, void (*)()> windows[] = {
        {ui->cxButton2, openFaaliyet}, {ui->cxButton3, openSeferler}, {ui->cxButton4, openIcmal},
        {ui->cxButton5, openAylikRapor}, {ui->cxButton6, openAylikRapor2}};
    // The pointer is copied into the handler, since the array is gone once the constructor
    // returns. The form open = open is needed because C++17 does not let a lambda capture a
    // structured binding by its bare name.
    for (const auto &[button, open] : windows)
        connect(button, &QToolButton::clicked, this, guarded(this, [open = open] { open(); }));

    connect(ui->actHakkinda, &QAction::triggered, this, guarded(this, [this] { HakkindaClick(); }));
    connect(ui->actCikis, &QAction::triggered, this, guarded(this, [this] { ProgramdanCikisClick(); }));

    // Fixes the frame, so it comes after everything that adds to the window's contents.
    workarea::fitFrame(this, workarea::Sizing::Fixed);
    // The result is not used: where the lock cannot be switched, the program starts all the same.
    capslock::switchOn();
}

TFrm_Ana_Form::~TFrm_Ana_Form() = default;

// Makes a toolbar button with a menu of the given actions in their order, a null standing for a
// separator. The menu only shows the actions; they keep their own parent and are not deleted with
// it. The menu itself belongs to the button and is named after it: "btnAyarlar" gives
// "btnAyarlarMenu".
QToolButton *TFrm_Ana_Form::dropDownButton(const char *name, const QString &caption, const QIcon &icon,
                                           const QList<QAction *> &entries)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(caption);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Face and arrow both drop the menu down.
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    menu->setObjectName(QLatin1String(name) + QStringLiteral("Menu"));
    for (QAction *a : entries) {
        if (a)
            menu->addAction(a);
        else
            menu->addSeparator();
    }
    button->setMenu(menu);
    return button;
}

void TFrm_Ana_Form::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for instance when the window is restored after being minimised; the
    // start-up work belongs to the first one only.
    if (m_shown)
        return;
    // Set before the call, so that a further show event during FormShow() cannot start it a second
    // time, and a failure there is not repeated at each later show.
    m_shown = true;
    runGuarded(this, [this] { FormShow(); });
}

// Takes the number of decimals for quantities from the current settings row. With no row an
// invalid QVariant is passed, and the choice is left to applyQuantityFormat().
void TFrm_Ana_Form::FormShow()
{
    Dataset *tanimlar = Frm_DataModule->Tbl_Tanimlar;
    if (!tanimlar->isOpen())
        tanimlar->open();
    formats::applyQuantityFormat(*Frm_DataModule->miktar_ondalik_format,
                                 tanimlar->hasCurrent() ? tanimlar->value(QStringLiteral("MIKTAR_ONDALIK"))
                                                        : QVariant());
}

// "Sefer Giriş ": a new trip, posted uncommitted, then the trip entry form.
void TFrm_Ana_Form::cxButton1Click()
{
    trips::startNewTrip();
}

void TFrm_Ana_Form::HakkindaClick()
{
    openWindow(FRMHAKKINDA);
}

void TFrm_Ana_Form::ProgramdanCikisClick()
{
    if (!messages::bilgiSor(this, QStringLiteral("Programdan çıkmak istiyor musunuz?")))
        return;
    // The connection is closed ahead of the window. If that throws, close() is not reached and the
    // window stays open.
    Frm_DataModule->IBDatabase->close();
    close();
}
