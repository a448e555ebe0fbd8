/*
 * Holds the program-wide pointer of each lookup window and opens the window through it with
 * openWindow(). openLookup() gets to the same functions from a LookupTable, by comparing window
 * class names.
 */
#include "definitions/lookups.h"

#include "data/lookuptables.h"
#include "widgets/base/openwindow.h"

QPointer<TFrm_Cinsi> Frm_Cinsi;
void openCinsi()
{
    openWindow(Frm_Cinsi);
}

QPointer<TFrm_Semt> Frm_Semt;
void openSemt()
{
    openWindow(Frm_Semt);
}

QPointer<TFrm_Mahelle> Frm_Mahelle;
void openMahelle()
{
    openWindow(Frm_Mahelle);
}

QPointer<TFrm_Cadde> Frm_Cadde;
void openCadde()
{
    openWindow(Frm_Cadde);
}

QPointer<TFrm_Sokak> Frm_Sokak;
void openSokak()
{
    openWindow(Frm_Sokak);
}

QPointer<TFrm_Formen> Frm_Formen;
void openFormen()
{
    openWindow(Frm_Formen);
}

QPointer<TFrm_Plaka> Frm_Plaka;
void openPlaka()
{
    openWindow(Frm_Plaka);
}

QPointer<TFrm_Plent> Frm_Plent;
void openPlent()
{
    openWindow(Frm_Plent);
}

void openLookup(const LookupTable &table)
{
    // Each name must equal the string its class passes to LookupForm; a further lookup window
    // needs an entry here too.
    const std::pair<const char *, void (*)()> windows[] = {
        {"TFrm_Cinsi", openCinsi}, {"TFrm_Semt", openSemt},   {"TFrm_Mahelle", openMahelle},
        {"TFrm_Cadde", openCadde}, {"TFrm_Sokak", openSokak}, {"TFrm_Formen", openFormen},
        {"TFrm_Plaka", openPlaka}, {"TFrm_Plent", openPlent}};
    // For a windowClass() of "TFrm_Semt" the second entry matches and openSemt() runs; the assert
    // is reached only when no entry does.
    for (const auto &[className, open] : windows)
        if (table.windowClass() == QLatin1String(className))
            return open();
    Q_ASSERT_X(false, "openLookup", "a lookup table without its window class");
}
