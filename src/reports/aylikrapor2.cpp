/*
 * Defines the window's global pointer and opens it through openWindow.
 */
#include "reports/aylikrapor2.h"

#include "widgets/base/openwindow.h"

QPointer<TFrm_AylikRapor2> Frm_AylikRapor2;

void openAylikRapor2()
{
    openWindow(Frm_AylikRapor2);
}
