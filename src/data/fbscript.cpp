/*
 * Runs an SQL script against an open connection, one statement after another. The whole text is
 * first cut into statements in a single pass, and the list is then run in order through one
 * transaction. COMMIT and INPUT are handled here instead of being sent to the server, and INPUT
 * calls the runner again with the named file's text.
 */
#include "fb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace fb {

namespace {

// Splits a script into statements: SET TERM changes the terminator; comments and quoted
// text never end a statement.
QStringList splitScript(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString cur;
    const int n = int(script.size());
    int i = 0;
    // Takes the text gathered so far as one statement. Blank text yields nothing, so ";;" adds no
    // empty entry, and SET TERM changes only the splitter's own state.
    auto flush = [&] {
        const QString s = cur.trimmed();
        cur.clear();
        if (s.isEmpty())
            return;
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << s;
    };
    while (i < n) {
        const QChar c = script.at(i);
        if (c == '-' && i + 1 < n && script.at(i + 1) == '-') {
            while (i < n && script.at(i) != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && script.at(i + 1) == '*') {
            const int end = int(script.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 2;
            cur += ' ';
            continue;
        }
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    // A doubled quote is an escaped one: in 'it''s' the scan jumps over the pair
                    // and stops at the last quote.
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            cur += script.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (script.mid(i, term.size()) == term) {
            // "SET TERM ^ ;" ends with the old terminator; the new one takes effect after.
            flush();
            i += int(term.size());
            continue;
        }
        cur += c;
        ++i;
    }
    flush();
    return out;
}

} // namespace

void Connection::runScript(const QString &script, const QString &baseDir)
{
    static const QRegularExpression input(QStringLiteral("^INPUT\\s+'([^']+)'$"),
                                          QRegularExpression::CaseInsensitiveOption);
    Transaction t(this);
    for (const QString &s : splitScript(script)) {
        if (s.compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive) == 0
            || s.compare(QStringLiteral("COMMIT WORK"), Qt::CaseInsensitive) == 0) {
            if (t.isActive())
                t.commit();
            continue;
        }
        // The included script runs in a transaction of its own, so pending work is committed
        // first; otherwise it could not be seen there.
        if (const auto m = input.match(s); m.hasMatch()) {
            if (t.isActive())
                t.commit();
            QFile f(QDir(baseDir).filePath(m.captured(1)));
            if (!f.open(QIODevice::ReadOnly))
                throw Error(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
            // Nested names resolve against the included file's own folder: from /a, INPUT
            // 'b/c.sql' makes /a/b the base for c.sql.
            runScript(QString::fromUtf8(f.readAll()), QFileInfo(f).absolutePath());
            continue;
        }
        Statement stmt(this, s, Statement::Parameters::None, &t);
        try {
            stmt.execute(&t);
        } catch (const Error &e) {
            throw Error(e.message() + QStringLiteral("\n") + s.left(200), e.code());
        }
    }
    if (t.isActive())
        t.commit();
}

} // namespace fb
