/*
 * Runs the login window, then the event loop if a login made the main window, and takes the parts
 * down in order.
 */
#include "app.h"

#include <QApplication>

#include "ana_form.h"
#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "giris.h"
#include "termination.h"
#include "widgets/base/messages.h"

int app::run(QApplication &application)
{
    DatasetModel::setErrorHandler([](const QString &message) { messages::errorBox(nullptr, message); });
    termination::install();

    auto *giris = new TFrm_Giris();
    giris->exec();
    delete giris;

    int code = 0;
    if (Frm_Ana_Form)
        code = application.exec();

    // The modules' destructors commit what is still active and close their connections.
    delete Frm_Ana_Form.data();
    // The modules go after the main window, because it works on their datasets.
    delete Frm_DataModule;
    delete Frm_DataModule_Firma;
    return code;
}
