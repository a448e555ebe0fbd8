#pragma once
// The layouts the activity report lists a range in: foremen and addresses against kinds (the
// report as it always was, and the default), or trips summed by truck, plant, dispatch or
// kind against kinds, months, plants or nothing but totals.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace fb {
class Connection;
class Error;
class Transaction;
} // namespace fb

namespace activity {

enum class Rows { FormenAdres, Plaka, Plent, Sevk, Cinsi };
enum class Columns { Cinsi, Ay, Plent, Yok };

struct Layout
{
    Rows rows = Rows::FormenAdres;
    Columns columns = Columns::Cinsi;

    bool isDefault() const { return *this == Layout{}; }
    bool operator==(const Layout &) const = default;
};

// The choices in the order the menus offer them, with their menu texts ("Plaka", "Ay") and
// the codes they are remembered by.
const QList<Rows> &rowChoices();
const QList<Columns> &columnChoices();
QString caption(Rows rows);
QString caption(Columns columns);
QString code(Rows rows);
QString code(Columns columns);
std::optional<Rows> rowsFromCode(const QString &code);
std::optional<Columns> columnsFromCode(const QString &code);

// Which key stands on both sides, when a layout would put one there: such a layout is not
// offered.
bool sameKey(Rows rows, Columns columns);

// What the window's caption is followed by: nothing for the default layout, otherwise
// " — Plaka × Ay" (" — Plaka" when the columns show totals only).
QString titleSuffix(const Layout &layout);

// The result columns the rows are keyed by, outer first, and the column key's; "" for none.
QStringList rowColumns(Rows rows);
QString columnColumn(Columns columns);

// How wide the first grouping takes the trips' texts, by trip column ("EKIP_BASI"): the length
// of the longest value in its lookup table, which is where the trips' texts come from. A column
// not here (no lookup table, or an empty one) is taken at its declared width.
using Widths = QHash<QString, int>;
Widths lookupWidths(fb::Connection *connection, fb::Transaction *transaction);

// The statement that lists the first (P1) and last (P2, NULL for no end) date's trips in the
// layout: the activity procedure for the default; otherwise one grouped pass over the range's
// trips, keyed only by the fixed expressions of this unit, with the result columns above and
// SEFER, TONAJ, PRIM. A missing text comes back as empty text, blank or NULL alike; a month
// as "2026-03". A trip text longer than its width in `widths` fails the statement before
// any row comes (isTextTooLong); the statement without widths lists every range.
QString selectSql(const Layout &layout, const Widths &widths = {});
bool isTextTooLong(const fb::Error &error);

// How a row or column value with no text shows: "(Plakasız)" for PLAKA; "" for a column
// that has no such label.
QString missingText(const QString &column);
// "Mart 2026" for "2026-03"; the text itself when it is no month.
QString monthText(const QVariant &key);

} // namespace activity
