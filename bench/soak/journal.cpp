/*
 * Appends one tab-separated text record for each write and a second one for its outcome, and folds
 * such journals back into a list of writes. The sequence number that pending() returns ties the
 * two together, so it must be handed to committed() or failed(). The reader keeps a byte offset
 * and a sequence map for each file, so an outcome can arrive in a later refresh() than its write.
 */
#include "journal.h"

#include <ctime>

namespace soak {

namespace {

// Keeps tabs and newlines out of values, since they separate fields and records. Doubling
// backslashes also keeps the text \N, written as \\N, apart from the null marker.
QString escape(const QString &v)
{
    if (v.isNull())
        return QStringLiteral("\\N");
    QString out;
    for (QChar c : v) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString &v)
{
    if (v == QLatin1String("\\N"))
        return QString();
    QString out = QStringLiteral(""); // an empty value is not null
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[++i];
            // Any other escaped character stands for itself, which turns a doubled backslash back
            // into one.
            out += n == QLatin1Char('t') ? QChar('\t') : n == QLatin1Char('n') ? QChar('\n') : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

} // namespace

qint64 now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Journal values are matched to columns by position alone: EVRAKNO is values[2].
const QStringList &tripColumns()
{
    static const QStringList columns = {"TARIH", "SAAT",  "EVRAKNO", "SEMT",  "MAHALLE",   "CADDE",
                                        "SOKAK", "CINSI", "SERINO",  "PLAKA", "TONAJ",     "PLENT",
                                        "EKIP_BASI", "SEVK", "GECE_GUNDUZ", "PRIM"};
    return columns;
}

bool JournalWriter::open(const QString &path, const QString &client)
{
    m_client = client;
    m_file.setFileName(path);
    // Unbuffered hands each record to the system at once, so it outlives a killed client.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

void JournalWriter::line(const QString &text)
{
    // One write per line: a reader in another process never sees half of one.
    m_file.write((text + QLatin1Char('\n')).toUtf8());
}

int JournalWriter::pending(Kind kind, const QString &table, qint64 id, qint64 started, const QStringList &values)
{
    // The table name is not escaped, so it must hold no tab or newline.
    QStringList fields = {QStringLiteral("P"), QString::number(++m_seq), QString::number(int(kind)), table,
                          QString::number(id), QString::number(started)};
    for (const QString &v : values)
        fields << escape(v);
    line(fields.join(QLatin1Char('\t')));
    return m_seq;
}

void JournalWriter::committed(int seq)
{
    // The time is taken here, so call this as soon as the commit returns.
    line(QStringLiteral("C\t%1\t%2").arg(seq).arg(now()));
}

void JournalWriter::failed(int seq)
{
    line(QStringLiteral("F\t%1").arg(seq));
}

void JournalReader::addFile(const QString &path)
{
    Source s;
    s.path = path;
    s.client = path.section(QLatin1Char('/'), -1);
    m_sources.push_back(s);
}

void JournalReader::refresh()
{
    for (Source &s : m_sources) {
        QFile f(s.path);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(s.offset))
            continue;
        const QByteArray bytes = f.readAll();
        // Only whole lines: a line still being written is read next time.
        const qsizetype end = bytes.lastIndexOf('\n');
        if (end < 0)
            continue;
        // Counted in bytes, before decoding: after "ab\ncd" the offset moves by 3 and "cd" is read
        // again.
        s.offset += end + 1;
        for (const QByteArray &raw : bytes.left(end).split('\n')) {
            const QStringList f = QString::fromUtf8(raw).split(QLatin1Char('\t'));
            if (f.size() < 2)
                continue;
            const int seq = f[1].toInt();
            if (f[0] == QLatin1String("P") && f.size() >= 6) {
                Write w;
                w.client = s.client;
                w.seq = seq;
                w.kind = Kind(f[2].toInt());
                w.table = f[3];
                w.id = f[4].toLongLong();
                w.started = f[5].toLongLong();
                for (qsizetype i = 6; i < f.size(); ++i)
                    w.values << unescape(f[i]);
                // An index, not a pointer, because m_writes may move its elements as it grows.
                s.bySeq.insert(seq, m_writes.size());
                m_writes.push_back(w);
            } else if (s.bySeq.contains(seq)) {
                Write &w = m_writes[s.bySeq.value(seq)];
                if (f[0] == QLatin1String("C")) {
                    w.state = Write::State::Committed;
                    w.answered = f.value(2).toLongLong();
                } else {
                    w.state = Write::State::Failed;
                }
            }
        }
    }
}

} // namespace soak
