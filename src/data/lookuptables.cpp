/*
 * Holds one constant table of lookup definitions and derives window names, generator names and SQL
 * from a row's texts. Callers walk the table through a span or find a row by trip column or window
 * class; the pointers they get stay valid for the whole run.
 */
#include "lookuptables.h"

#include "datamodules.h"

namespace {

using DM = TFrm_DataModule;

// The fourth text builds the window's class and object names, so "Mahelle" gives TFrm_Mahelle,
// though the data module members are spelled Mahalle.
const LookupTable tables[] = {
    {"CINSI", "CINSI", "Cinsi", "Cinsi", &DM::Tbl_Cinsi, &DM::Ds_Cinsi, "Cinsi Tanım", "Cinsi", "actCinsi",
     "Cinsi Tanımla", "Cinsi1"},
    {"SEMT", "SEMT", "Semt", "Semt", &DM::Tbl_Semt, &DM::Ds_Semt, "Semt Tanım", "Semt", "actSemt",
     "Semt Tanımla", "Semt1"},
    {"MAHALLE", "MAHALLE", "Mahalle", "Mahelle", &DM::Tbl_Mahalle, &DM::Ds_Mahalle, "Mahalle Tanım",
     "Mahalle", "actMahalle", "Mahalle Tanımla", "Mahalle1"},
    {"CADDE", "CADDE", "Cadde", "Cadde", &DM::Tbl_Cadde, &DM::Ds_Cadde, "Cadde Tanım", "Cadde", "actCadde",
     "Cadde Tanımla", "Cadde1"},
    {"SOKAK", "SOKAK", "Sokak", "Sokak", &DM::Tbl_Sokak, &DM::Ds_Sokak, "Sokak Tanım", "Sokak", "actSokak",
     "Sokak Tanımla", "Sokak1"},
    // A trip names its driver, a foreman, in EKIP_BASI.
    {"FORMEN", "EKIP_BASI", "Formen", "Formen", &DM::Tbl_Formen, &DM::Ds_Formen, "FormenTanım (Şoför)",
     "Formen (Şoför)", "actFormen", "Formen Tanımla", "EkipBa1"},
    {"PLAKA", "PLAKA", "Plaka", "Plaka", &DM::Tbl_Plaka, &DM::Ds_Plaka, "Plaka Tanım", "Plaka", "actPlaka",
     "Plaka Tanımla", "Plaka1"},
    {"PLENT", "PLENT", "Plent", "Plent", &DM::Tbl_Plent, &DM::Ds_Plent, "Plent Tanım", "Plent", "actPlent",
     "Plent Tanımla", "Plent1"},
};

// Compares exactly, case included, and returns the first match.
template <typename Key> const LookupTable *find(const QString &key, Key key_of)
{
    for (const LookupTable &t : tables)
        if (key == key_of(t))
            return &t;
    return nullptr;
}

} // namespace

QString LookupTable::windowClass() const
{
    return QStringLiteral("TFrm_") + QLatin1String(window);
}

QString LookupTable::windowObject() const
{
    return QStringLiteral("Frm_") + QLatin1String(window);
}

QString LookupTable::generator() const
{
    return QStringLiteral("GEN_%1_ID").arg(QLatin1String(table));
}

QString LookupTable::inUseSql() const
{
    // A column name cannot be a query parameter, so it is put into the text from the constant
    // table. The FORMEN row gives "select ekip_basi from sefer where ekip_basi=:p1 ".
    const QString column = QString::fromLatin1(tripField).toLower();
    return QStringLiteral("select %1 from sefer where %1=:p1 ").arg(column);
}

std::span<const LookupTable> lookupTables()
{
    return tables;
}

const LookupTable *lookupByTripField(const QString &field)
{
    // Searches the trip column, not the table name: "EKIP_BASI" finds the FORMEN row, "FORMEN"
    // finds none.
    return find(field, [](const LookupTable &t) { return QLatin1String(t.tripField); });
}

const LookupTable *lookupByWindowClass(const QString &className)
{
    return find(className, [](const LookupTable &t) { return t.windowClass(); });
}
