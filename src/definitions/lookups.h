/*
 * Declares window classes whose only code of their own is a constructor that hands their name to
 * LookupForm. That string decides which lookup table the window edits, and openLookup() compares
 * the same name with LookupTable::windowClass(). Class name, string and the entry in openLookup()
 * therefore have to change together.
 */
#pragma once
// The lookup windows: each its own class over the shared design, with its unit's
// program-wide reference (empty while no such window exists) and its open operation.

#include <QPointer>

#include "definitions/lookupform.h"

struct LookupTable;

class TFrm_Cinsi : public LookupForm
{
    Q_OBJECT
public:
    // LookupForm's constructor is protected, so a window can be created only through a subclass
    // like this one.
    explicit TFrm_Cinsi(QWidget *parent = nullptr) : LookupForm("TFrm_Cinsi", parent) {}
};
// A QPointer becomes null by itself when the window is destroyed, so it never dangles.
extern QPointer<TFrm_Cinsi> Frm_Cinsi;
void openCinsi();

// Q_OBJECT is repeated in each class so that its meta-object carries its own class name, not
// LookupForm's.
class TFrm_Semt : public LookupForm
{
    Q_OBJECT
public:
    explicit TFrm_Semt(QWidget *parent = nullptr) : LookupForm("TFrm_Semt", parent) {}
};
extern QPointer<TFrm_Semt> Frm_Semt;
void openSemt();

class TFrm_Mahelle : public LookupForm
{
    Q_OBJECT
public:
    explicit TFrm_Mahelle(QWidget *parent = nullptr) : LookupForm("TFrm_Mahelle", parent) {}
};
extern QPointer<TFrm_Mahelle> Frm_Mahelle;
void openMahelle();

class TFrm_Cadde : public LookupForm
{
    Q_OBJECT
public:
    explicit TFrm_Cadde(QWidget *parent = nullptr) : LookupForm("TFrm_Cadde", parent) {}
};
extern QPointer<TFrm_Cadde> Frm_Cadde;
void openCadde();

class TFrm_Sokak : public LookupForm
{
    Q_OBJECT
public:
    explicit TFrm_Sokak(QWidget *parent = nullptr) : LookupForm("TFrm_Sokak", parent) {}
};
extern QPointer<TFrm_Sokak> Frm_Sokak;
void openSokak();

class TFrm_Formen : public LookupForm
{
    Q_OBJECT
public:
    explicit TFrm_Formen(QWidget *parent = nullptr) : LookupForm("TFrm_Formen", parent) {}
};
extern QPointer<TFrm_Formen> Frm_Formen;
void openFormen();

class TFrm_Plaka : public LookupForm
{
    Q_OBJECT
public:
    explicit TFrm_Plaka(QWidget *parent = nullptr) : LookupForm("TFrm_Plaka", parent) {}
};
extern QPointer<TFrm_Plaka> Frm_Plaka;
void openPlaka();

class TFrm_Plent : public LookupForm
{
    Q_OBJECT
public:
    explicit TFrm_Plent(QWidget *parent = nullptr) : LookupForm("TFrm_Plent", parent) {}
};
extern QPointer<TFrm_Plent> Frm_Plent;
void openPlent();

// Opens the window of one of lookupTables().
void openLookup(const LookupTable &table);
