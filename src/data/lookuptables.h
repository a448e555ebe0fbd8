#pragma once
// The lookup tables a trip takes its values from, one row each, in the order of the "Tanımlar"
// menu. Whatever tells one from another (its table, the trip column holding its value, the
// data module's members, the words of its window and menus) stands in its row, so that the
// data module, the lookup windows, the trip windows, the main menu and the demo data all
// follow this one list.

#include <QString>

#include <span>

class Dataset;
class DataSource;
class TFrm_DataModule;

struct LookupTable
{
    const char *table;     // also its value column
    const char *tripField; // the SEFER column that holds one of its values
    const char *name;      // the data module's Tbl_<name> and Ds_<name>
    const char *window;    // the window's class TFrm_<window> and reference Frm_<window>
    Dataset *TFrm_DataModule::*dataset;
    DataSource *TFrm_DataModule::*source;
    const char *caption;       // the window's title (UTF-8, as the other texts)
    const char *columnCaption; // its grid's one column
    const char *menuAction;    // the "Tanımlar" menu's entry
    const char *menuText;
    const char *entryMenuItem; // the bulk entry's drop-down entry that opens the window

    QString windowClass() const;
    QString windowObject() const;
    QString generator() const;
    // Finds trips holding the value given as p1.
    QString inUseSql() const;
};

std::span<const LookupTable> lookupTables();
// The row whose trip field or window class is the one given; nullptr when none.
const LookupTable *lookupByTripField(const QString &field);
const LookupTable *lookupByWindowClass(const QString &className);
