#include "reports/activitylayout.h"

#include <QLocale>

#include <ibase.h>

#include <algorithm>

#include "data/fb.h"
#include "data/lookuptables.h"

namespace activity {

namespace {

// A text key of the trips: its result column, also the trip column it is read from, the
// width of that column, and how a trip without it shows.
struct TextKey
{
    const char *column;
    int width;
    const char *missing;
};

const TextKey textKeys[] = {
    {"PLAKA", 20, "(Plakasız)"},
    {"PLENT", 100, "(Plentsiz)"},
    {"SEVK", 50, "(Sevksiz)"},
    {"CINSI", 100, "(Cinssiz)"},
};

const TextKey *textKey(const QString &column)
{
    for (const TextKey &k : textKeys)
        if (column == QLatin1String(k.column))
            return &k;
    return nullptr;
}

// The trip's text columns the foreman and address keys are made of, all VARCHAR(100).
const char *const formenParts[] = {"EKIP_BASI", "SEMT", "MAHALLE", "CADDE", "SOKAK"};
const int formenPartWidth = 100;

// The stored text as the first grouping sorts it: at the width given for its column, or its
// declared one; under the binary collation, cheap to compare.
QString narrowText(const Widths &widths, const QString &stored, int declared)
{
    const int width = std::clamp(widths.value(stored, declared), 1, declared);
    return QStringLiteral("cast(s.%1 as varchar(%2) character set win1254) collate win1254")
        .arg(stored.toLower())
        .arg(width);
}

// One key as two select items: grouped first over the trips on the stored text under the
// binary collation (cheap to sort), then turned into what the report shows under PXW_TURK,
// grouped again over the few rows of the first pass.
struct KeyItems
{
    QStringList inner; // over the trips `s`
    QStringList outer; // over the first pass `g`, as the result columns
};

void addKey(KeyItems &items, const QString &column, const Widths &widths)
{
    const auto inner = [&items] { return QStringLiteral("k%1").arg(items.inner.size() + 1); };
    if (column == QLatin1String("FORMEN")) {
        // Foremen and addresses exactly as the activity procedure makes them.
        QStringList names;
        for (const char *part : formenParts) {
            names << inner();
            items.inner << QStringLiteral("%1 as %2").arg(narrowText(widths, QLatin1String(part), formenPartWidth),
                                                          names.last());
        }
        items.outer << QStringLiteral("cast(coalesce(g.%1, '') as varchar(100) character set win1254) collate pxw_turk as FORMEN")
                           .arg(names[0]);
        items.outer << QStringLiteral("cast(substring(coalesce(', ' || nullif(trim(g.%1), ''), '') "
                                      "|| coalesce(', ' || nullif(trim(g.%2), ''), '') "
                                      "|| coalesce(', ' || nullif(trim(g.%3), ''), '') "
                                      "|| coalesce(', ' || nullif(trim(g.%4), ''), '') from 3) "
                                      "as varchar(410) character set win1254) collate pxw_turk as ADRES")
                           .arg(names[1], names[2], names[3], names[4]);
        return;
    }
    if (column == QLatin1String("AY")) {
        const QString k = inner();
        items.inner << QStringLiteral("extract(year from s.tarih) * 100 + extract(month from s.tarih) as %1").arg(k);
        items.outer << QStringLiteral("cast(lpad(g.%1 / 100, 4, '0') || '-' || lpad(mod(g.%1, 100), 2, '0') "
                                      "as varchar(7) character set win1254) as AY")
                           .arg(k);
        return;
    }
    const TextKey *key = textKey(column);
    Q_ASSERT(key);
    const QString k = inner();
    items.inner << QStringLiteral("%1 as %2").arg(narrowText(widths, QLatin1String(key->column), key->width), k);
    // NULL, empty and blank text: one group, shown under the key's own label.
    items.outer << QStringLiteral("cast(iif(coalesce(g.%1, '') = '', '', g.%1) as varchar(%2) character set win1254) "
                                  "collate pxw_turk as %3")
                       .arg(k)
                       .arg(key->width)
                       .arg(QLatin1String(key->column));
}

QString innerNames(qsizetype count)
{
    QStringList n;
    for (qsizetype i = 1; i <= count; ++i)
        n << QStringLiteral("u.k%1").arg(i);
    return n.join(QStringLiteral(", "));
}

QString positions(qsizetype count)
{
    QStringList p;
    for (qsizetype i = 1; i <= count; ++i)
        p << QString::number(i);
    return p.join(QStringLiteral(", "));
}

} // namespace

const QList<Rows> &rowChoices()
{
    static const QList<Rows> choices = {Rows::FormenAdres, Rows::Plaka, Rows::Plent, Rows::Sevk, Rows::Cinsi};
    return choices;
}

const QList<Columns> &columnChoices()
{
    static const QList<Columns> choices = {Columns::Cinsi, Columns::Ay, Columns::Plent, Columns::Yok};
    return choices;
}

QString caption(Rows rows)
{
    switch (rows) {
    case Rows::FormenAdres:
        return QStringLiteral("Formen ve Adres");
    case Rows::Plaka:
        return QStringLiteral("Plaka");
    case Rows::Plent:
        return QStringLiteral("Plent");
    case Rows::Sevk:
        return QStringLiteral("Sevk");
    case Rows::Cinsi:
        break;
    }
    return QStringLiteral("Cinsi");
}

QString caption(Columns columns)
{
    switch (columns) {
    case Columns::Cinsi:
        return QStringLiteral("Cinsi");
    case Columns::Ay:
        return QStringLiteral("Ay");
    case Columns::Plent:
        return QStringLiteral("Plent");
    case Columns::Yok:
        break;
    }
    return QStringLiteral("Yok");
}

QString code(Rows rows)
{
    return rows == Rows::FormenAdres ? QStringLiteral("FORMEN_ADRES") : rowColumns(rows).constFirst();
}

QString code(Columns columns)
{
    return columns == Columns::Yok ? QStringLiteral("YOK") : columnColumn(columns);
}

std::optional<Rows> rowsFromCode(const QString &text)
{
    for (Rows r : rowChoices())
        if (code(r) == text)
            return r;
    return std::nullopt;
}

std::optional<Columns> columnsFromCode(const QString &text)
{
    for (Columns c : columnChoices())
        if (code(c) == text)
            return c;
    return std::nullopt;
}

bool sameKey(Rows rows, Columns columns)
{
    return rowColumns(rows).contains(columnColumn(columns));
}

QString titleSuffix(const Layout &layout)
{
    if (layout.isDefault())
        return QString();
    QString s = QStringLiteral(" — ") + caption(layout.rows);
    if (layout.columns != Columns::Yok)
        s += QStringLiteral(" × ") + caption(layout.columns);
    return s;
}

QStringList rowColumns(Rows rows)
{
    switch (rows) {
    case Rows::FormenAdres:
        return {QStringLiteral("FORMEN"), QStringLiteral("ADRES")};
    case Rows::Plaka:
        return {QStringLiteral("PLAKA")};
    case Rows::Plent:
        return {QStringLiteral("PLENT")};
    case Rows::Sevk:
        return {QStringLiteral("SEVK")};
    case Rows::Cinsi:
        break;
    }
    return {QStringLiteral("CINSI")};
}

QString columnColumn(Columns columns)
{
    switch (columns) {
    case Columns::Cinsi:
        return QStringLiteral("CINSI");
    case Columns::Ay:
        return QStringLiteral("AY");
    case Columns::Plent:
        return QStringLiteral("PLENT");
    case Columns::Yok:
        break;
    }
    return QString();
}

Widths lookupWidths(fb::Connection *connection, fb::Transaction *transaction)
{
    // Table names from the program's own list; a database upgraded from an old one may lack
    // some of the tables, which then say nothing.
    QStringList tables;
    for (const LookupTable &l : lookupTables())
        tables << QStringLiteral("'%1'").arg(QLatin1String(l.table));
    fb::Statement s(connection,
                    QStringLiteral("execute block returns (t varchar(31), w integer) as\n"
                                   "begin\n"
                                   "  for select trim(rdb$relation_name) from rdb$relations\n"
                                   "      where rdb$relation_name in (%1) into :t do\n"
                                   "  begin\n"
                                   "    execute statement 'select max(char_length(' || t || ')) from ' || t into :w;\n"
                                   "    suspend;\n"
                                   "  end\n"
                                   "end")
                        .arg(tables.join(QStringLiteral(", "))),
                    fb::Statement::Parameters::None, transaction);
    s.openCursor(transaction);
    Widths widths;
    while (s.fetch()) {
        if (s.isNull(1))
            continue; // empty: its trips may hold anything
        for (const LookupTable &l : lookupTables())
            if (s.value(0).toString() == QLatin1String(l.table))
                widths.insert(QLatin1String(l.tripField), std::max(1, s.value(1).toInt()));
    }
    return widths;
}

bool isTextTooLong(const fb::Error &error)
{
    return error.has(isc_string_truncation);
}

QString selectSql(const Layout &layout, const Widths &widths)
{
    if (layout.isDefault())
        return QStringLiteral("select * \nfrom SP_faaliyet(:p1,:p2)");
    QStringList keys = rowColumns(layout.rows);
    if (layout.columns != Columns::Yok)
        keys << columnColumn(layout.columns);
    KeyItems items;
    for (const QString &k : std::as_const(keys))
        if (k != QLatin1String("ADRES")) // comes with FORMEN
            addKey(items, k, widths);
    QStringList result, nulls;
    for (const QString &k : std::as_const(keys))
        result << QStringLiteral("r.") + k;
    for (qsizetype i = 0; i < items.inner.size() + 2; ++i)
        nulls << QStringLiteral("null");
    // The range on the bare date column, so that its index finds the trips. What the first
    // grouping costs is mostly the width of its sort records: the UNION ALL with an empty branch
    // keeps the stored columns at their declared widths out of them, beside the narrow keys.
    return QStringLiteral("select %1, sum(r.n) as SEFER, sum(r.t) as TONAJ, sum(r.p) as PRIM\n"
                          "from (select %2, g.n, g.t, g.p\n"
                          "  from (select %3, count(*) as n, coalesce(sum(u.t), 0) as t, "
                          "coalesce(sum(u.p), 0) as p\n"
                          "    from (select %4, s.tonaj as t, s.prim as p\n"
                          "      from sefer s\n"
                          "      where s.tarih between coalesce(cast(:p1 as date), date '0001-01-01') "
                          "and coalesce(cast(:p2 as date), date '9999-12-31')\n"
                          "      union all\n"
                          "      select %5 from rdb$database where 1 = 0) u\n"
                          "    group by %6) g) r\n"
                          "group by %7\n"
                          "order by %7")
        .arg(result.join(QStringLiteral(", ")), items.outer.join(QStringLiteral(", ")), innerNames(items.inner.size()),
             items.inner.join(QStringLiteral(", ")), nulls.join(QStringLiteral(", ")), positions(items.inner.size()),
             positions(keys.size()));
}

QString missingText(const QString &column)
{
    const TextKey *key = textKey(column);
    return key ? QString::fromUtf8(key->missing) : QString();
}

QString monthText(const QVariant &key)
{
    const QString text = key.toString();
    bool yearOk = false, monthOk = false;
    const int year = text.left(4).toInt(&yearOk);
    const int month = text.mid(5).toInt(&monthOk);
    if (text.size() != 7 || text[4] != QLatin1Char('-') || !yearOk || !monthOk || month < 1 || month > 12)
        return text;
    return QLocale(QLocale::Turkish, QLocale::Turkey).standaloneMonthName(month) + QLatin1Char(' ')
           + QString::number(year);
}

} // namespace activity
