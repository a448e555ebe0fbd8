/*
 * Turns one static table of trip fields into the column specs of two grids, so a field added or
 * changed here reaches both. tripColumnSpecs walks the table, takes the place meant for the
 * requested grid and, for bulk entry, gets an in-place editor from entryEditor. lookupTripColumns
 * filters the same table by the lookup tables and sorts it by screen position. Number formats and
 * lookup datasets come through Frm_DataModule, which must exist before specs are built.
 */
#include "trips/tripcolumns.h"

#include <algorithm>

#include "data/datamodules.h"
#include "data/lookuptables.h"
#include "widgets/editors/editors.h"

namespace {

// Places count within one band, so a number may recur in another band. TONAJ and PRIM swap: the
// list shows PRIM (0) before TONAJ (1), the bulk entry the reverse.
const TripColumn columns[] = {
    {"EVRAKNO", "Evrak No", Band::Middle, 0, 0, 85, ColumnKind::Text, Summary::None},
    {"TARIH", "Tarih", Band::Left, 0, 0, 85, ColumnKind::Date, Summary::Count},
    {"SEMT", "Semt", Band::Middle, 2, 2, 175, ColumnKind::Text, Summary::None},
    {"TONAJ", "Tonaj", Band::Right, 1, 0, 85, ColumnKind::Number, Summary::Sum},
    {"MAHALLE", "Mahalle", Band::Middle, 3, 3, 175, ColumnKind::Text, Summary::None},
    {"SOKAK", "Sokak", Band::Middle, 5, 5, 175, ColumnKind::Text, Summary::None},
    {"CINSI", "Cinsi", Band::Middle, 6, 6, 150, ColumnKind::Text, Summary::None},
    {"SERINO", "Seri No", Band::Middle, 7, 7, 85, ColumnKind::Text, Summary::None},
    {"PLAKA", "Plaka", Band::Middle, 8, 8, 95, ColumnKind::Text, Summary::None},
    {"CADDE", "Cadde", Band::Middle, 4, 4, 175, ColumnKind::Text, Summary::None},
    {"PLENT", "Plent", Band::Middle, 9, 9, 175, ColumnKind::Text, Summary::None},
    {"EKIP_BASI", "Ekip Başı (Şoför)", Band::Middle, 10, 10, 150, ColumnKind::Text, Summary::None},
    {"SEVK", "Sevk", Band::Middle, 11, 11, 200, ColumnKind::Text, Summary::None},
    {"SAAT", "Saat", Band::Middle, 1, 1, 65, ColumnKind::Time, Summary::None},
    {"ID", "", Band::Left, -1, 1, 60, ColumnKind::PlainNumber, Summary::None},
    {"PRIM", "Prim Miktarı", Band::Right, 0, 1, 85, ColumnKind::NumberPattern, Summary::Sum},
};

// Free text is as wide as its column in the table.
constexpr int kTextLength = 50;

CellEditor entryEditor(const TripColumn &c)
{
    TFrm_DataModule *dm = Frm_DataModule;
    // Tested before the kind, because a lookup field marked Text would otherwise get a plain text
    // editor.
    if (const LookupTable *lookup = lookupByTripField(QLatin1String(c.field))) {
        // The plants' drop-down draws a line under each plant.
        const bool itemLines = qstrcmp(lookup->table, "PLENT") == 0;
        // The lookup holds a pointer to member, which picks its dataset out of the data module.
        return editors::lookupCell(dm->*lookup->dataset, QLatin1String(lookup->table), itemLines);
    }
    switch (c.kind) {
    case ColumnKind::Text:
        return editors::textCell(kTextLength);
    case ColumnKind::Date:
        return editors::dateCell();
    case ColumnKind::Time:
        return editors::timeCell();
    case ColumnKind::Number:
        return editors::numberCell(dm->miktar_ondalik_format);
    case ColumnKind::NumberPattern:
        return editors::moneyCell();
    // The key's PlainNumber ends here with an empty editor; tripColumnSpecs makes that column
    // read-only.
    default:
        return {};
    }
}

} // namespace

std::span<const TripColumn> tripColumns()
{
    return columns;
}

QList<ColumnSpec> tripColumnSpecs(TripGrid grid, const QString &view)
{
    const bool entry = grid == TripGrid::BulkEntry;
    QList<ColumnSpec> specs;
    for (const TripColumn &c : columns) {
        const int place = entry ? c.entryPlace : c.listPlace;
        // ID has list place -1, so the list skips it, while the bulk entry keeps it at place 1.
        if (place < 0)
            continue;
        ColumnSpec s;
        // The bulk entry window finds its EVRAKNO column by this same view-plus-field name, so
        // both must change together.
        s.name = view + QLatin1String(c.field);
        s.caption = QString::fromUtf8(c.caption);
        s.field = QLatin1String(c.field);
        s.kind = c.kind;
        s.band = c.band;
        s.position = place;
        s.width = c.width;
        s.summary = c.summary;
        // Each total in its column's format (the count as a whole number); the premium in the
        // money format the trip form shows it in.
        if (c.kind == ColumnKind::Number)
            s.numberDefinition = Frm_DataModule->miktar_ondalik_format;
        if (c.kind == ColumnKind::NumberPattern)
            s.pattern = editors::moneyPattern();
        if (entry) {
            s.editor = entryEditor(c);
            s.headerFilter = false;
            if (c.kind == ColumnKind::NumberPattern)
                s.nullText = QStringLiteral("0");
            // The key: hidden, and the rows come in its order from the dataset itself.
            if (s.field == QLatin1String("ID")) {
                s.visible = false;
                s.editable = false;
                s.decimals = 0;
            }
        } else {
            s.editable = false;
        }
        specs << s;
    }
    return specs;
}

QList<const TripColumn *> lookupTripColumns()
{
    // The pointers lead into the static table and stay valid after the return.
    QList<const TripColumn *> out;
    for (const TripColumn &c : columns)
        if (lookupByTripField(QLatin1String(c.field)))
            out << &c;
    // Band decides first, then place: CADDE (4) comes before SOKAK (5) although the table lists it
    // later.
    std::sort(out.begin(), out.end(), [](const TripColumn *a, const TripColumn *b) {
        return std::pair(a->band, a->entryPlace) < std::pair(b->band, b->entryPlace);
    });
    return out;
}
