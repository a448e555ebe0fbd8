#include "reports/activitylayout.h"

#include <QLocale>

namespace activity {

namespace {

// A text key of the trips: its result column, the trip column it is read from, the width of
// that column, and how a trip without it shows.
struct TextKey
{
    const char *column;
    const char *stored;
    int width;
    const char *missing;
};

const TextKey textKeys[] = {
    {"PLAKA", "s.plaka", 20, "(Plakasız)"},
    {"PLENT", "s.plent", 100, "(Plentsiz)"},
    {"SEVK", "s.sevk", 50, "(Sevksiz)"},
    {"CINSI", "s.cinsi", 100, "(Cinssiz)"},
};

const TextKey *textKey(const QString &column)
{
    for (const TextKey &k : textKeys)
        if (column == QLatin1String(k.column))
            return &k;
    return nullptr;
}

// One key as two select items: grouped first over the trips on the stored text under the
// binary collation (cheap to sort), then turned into what the report shows under PXW_TURK,
// grouped again over the few rows of the first pass.
struct KeyItems
{
    QStringList inner; // over the trips `s`
    QStringList outer; // over the first pass `g`, as the result columns
};

void addKey(KeyItems &items, const QString &column)
{
    const auto inner = [&items] { return QStringLiteral("k%1").arg(items.inner.size() + 1); };
    if (column == QLatin1String("FORMEN")) {
        // Foremen and addresses exactly as the activity procedure makes them.
        const QStringList parts = {QStringLiteral("ekip_basi"), QStringLiteral("semt"), QStringLiteral("mahalle"),
                                   QStringLiteral("cadde"), QStringLiteral("sokak")};
        QStringList names;
        for (const QString &part : parts) {
            names << inner();
            items.inner << QStringLiteral("cast(s.%1 as varchar(100) character set win1254) collate win1254 as %2")
                               .arg(part, names.last());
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
    items.inner << QStringLiteral("cast(%1 as varchar(%2) character set win1254) collate win1254 as %3")
                       .arg(QLatin1String(key->stored))
                       .arg(key->width)
                       .arg(k);
    // NULL, empty and blank text: one group, shown under the key's own label.
    items.outer << QStringLiteral("cast(iif(coalesce(g.%1, '') = '', '', g.%1) as varchar(%2) character set win1254) "
                                  "collate pxw_turk as %3")
                       .arg(k)
                       .arg(key->width)
                       .arg(QLatin1String(key->column));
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

QString selectSql(const Layout &layout)
{
    if (layout.isDefault())
        return QStringLiteral("select * \nfrom SP_faaliyet(:p1,:p2)");
    QStringList keys = rowColumns(layout.rows);
    if (layout.columns != Columns::Yok)
        keys << columnColumn(layout.columns);
    KeyItems items;
    for (const QString &k : std::as_const(keys))
        if (k != QLatin1String("ADRES")) // comes with FORMEN
            addKey(items, k);
    QStringList result;
    for (const QString &k : std::as_const(keys))
        result << QStringLiteral("r.") + k;
    // The range on the bare date column, so that its index finds the trips.
    return QStringLiteral("select %1, sum(r.n) as SEFER, sum(r.t) as TONAJ, sum(r.p) as PRIM\n"
                          "from (select %2, g.n, g.t, g.p\n"
                          "  from (select %3, count(*) as n, coalesce(sum(s.tonaj), 0) as t, "
                          "coalesce(sum(s.prim), 0) as p\n"
                          "    from sefer s\n"
                          "    where s.tarih between coalesce(cast(:p1 as date), date '0001-01-01') "
                          "and coalesce(cast(:p2 as date), date '9999-12-31')\n"
                          "    group by %4) g) r\n"
                          "group by %5\n"
                          "order by %5")
        .arg(result.join(QStringLiteral(", ")), items.outer.join(QStringLiteral(", ")),
             items.inner.join(QStringLiteral(", ")), positions(items.inner.size()), positions(keys.size()));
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
