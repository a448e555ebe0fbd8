#pragma once
// What each client of the soak run did, as it did it: every write it is about to commit with
// the values the clerk meant ("P"), and then whether the commit came back ("C") or failed
// ("F"). The coordinator judges the database against these files.

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace soak {

// Nanoseconds of the machine's monotonic clock: comparable between the clients' processes.
qint64 now();

enum class Kind { Insert, Update, Delete, LookupAdd, LookupDelete };

struct Write
{
    QString client;
    int seq = 0;
    Kind kind = Kind::Insert;
    QString table; // SEFER or a lookup table
    qint64 id = 0;
    qint64 started = 0;  // before the first statement that took the row
    qint64 answered = 0; // after the commit came back; 0 until then
    QStringList values;  // the trip's 16 columns after ID, or the lookup value
    enum class State { Pending, Committed, Failed } state = State::Pending;
};

// The 16 columns of SEFER after ID, in the catalogue's order.
const QStringList &tripColumns();

class JournalWriter
{
public:
    bool open(const QString &path, const QString &client);
    int pending(Kind kind, const QString &table, qint64 id, qint64 started, const QStringList &values);
    void committed(int seq);
    void failed(int seq);

private:
    void line(const QString &text);
    QFile m_file;
    QString m_client;
    int m_seq = 0;
};

// Reads journals, as often as asked, picking up where the last read ended.
class JournalReader
{
public:
    void addFile(const QString &path);
    void refresh();
    const std::vector<Write> &writes() const { return m_writes; }

private:
    struct Source
    {
        QString path;
        qint64 offset = 0;
        QString client;
        QHash<int, size_t> bySeq;
    };
    std::vector<Source> m_sources;
    std::vector<Write> m_writes;
};

} // namespace soak
