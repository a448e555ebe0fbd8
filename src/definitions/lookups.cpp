#include "definitions/lookups.h"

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
