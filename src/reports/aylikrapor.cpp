/*
 * Defines the window's global pointer and opens it through openWindow.
 */
#include "reports/aylikrapor.h"

#include "widgets/base/openwindow.h"

QPointer<TFrm_AylikRapor> Frm_AylikRapor;

void openAylikRapor()
{
    openWindow(Frm_AylikRapor);
}
