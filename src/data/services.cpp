#include "data/services.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

#include <ibase.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "fbapi.h"

using namespace Firebird;

namespace fb {

namespace {

// A service parameter block, built by the client library so its layout is the engine's.
class Spb
{
public:
    explicit Spb(unsigned kind)
    {
        Status st;
        m_builder.reset(util()->getXpbBuilder(&st, kind, nullptr, 0));
        st.check();
    }

    Spb &tag(unsigned char t) { return call([&](CheckStatusWrapper *st) { m_builder->insertTag(st, t); }); }
    Spb &text(unsigned char t, const QByteArray &value)
    {
        return call([&](CheckStatusWrapper *st) { m_builder->insertString(st, t, value.constData()); });
    }
    Spb &number(unsigned char t, int value)
    {
        return call([&](CheckStatusWrapper *st) { m_builder->insertInt(st, t, value); });
    }
    Spb &byte(unsigned char t, unsigned char value)
    {
        return call([&](CheckStatusWrapper *st) { m_builder->insertBytes(st, t, &value, 1); });
    }
    QByteArray bytes()
    {
        Status st;
        const unsigned char *b = m_builder->getBuffer(&st);
        st.check();
        const unsigned length = m_builder->getBufferLength(&st);
        st.check();
        return QByteArray(reinterpret_cast<const char *>(b), qsizetype(length));
    }

private:
    template<class F>
    Spb &call(F &&f)
    {
        Status st;
        f(&st);
        st.check();
        return *this;
    }
    Owned<IXpbBuilder> m_builder;
};

// File names go to the engine as the file system's bytes.
QByteArray fileName(const QString &path)
{
    return QFile::encodeName(path);
}

unsigned short twoBytes(const unsigned char *p)
{
    return static_cast<unsigned short>(p[0] | p[1] << 8);
}

// What one answer of the service manager held.
struct Answer
{
    QByteArray data;     // isc_info_svc_to_eof: bytes of the backup stream
    QStringList lines;   // isc_info_svc_line: text output
    unsigned stdinWanted = 0;
    bool more = false;   // the action has not ended yet
};

Answer parse(const unsigned char *p, const unsigned char *end)
{
    Answer a;
    while (p < end && *p != isc_info_end) {
        const unsigned char item = *p++;
        switch (item) {
        case isc_info_svc_to_eof:
        case isc_info_svc_line: {
            if (end - p < 2)
                throw Error(QStringLiteral("service manager: answer cut short"));
            const unsigned short length = twoBytes(p);
            p += 2;
            if (end - p < length)
                throw Error(QStringLiteral("service manager: answer cut short"));
            if (item == isc_info_svc_to_eof)
                a.data.append(reinterpret_cast<const char *>(p), length);
            else if (length > 0)
                a.lines << QString::fromLocal8Bit(reinterpret_cast<const char *>(p), length);
            a.more = a.more || length > 0;
            p += length;
            break;
        }
        case isc_info_svc_stdin:
            if (end - p < 4)
                throw Error(QStringLiteral("service manager: answer cut short"));
            a.stdinWanted = unsigned(p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24);
            a.more = a.more || a.stdinWanted > 0;
            p += 4;
            break;
        case isc_info_truncated:    // the buffer was full: there is more
        case isc_info_svc_timeout:  // nothing within the wait: still running
        case isc_info_data_not_ready:
            a.more = true;
            break;
        default:
            throw Error(QStringLiteral("service manager: unexpected answer item %1").arg(item));
        }
    }
    return a;
}

// An answer's items carry two-byte lengths: a little under 64 KiB is the most one can hold.
constexpr unsigned answerSize = 65000;
// How long one query waits for output before answering "still running", in seconds.
constexpr unsigned char queryWait = 1;

QByteArray waitItem()
{
    QByteArray send;
    send.append(char(isc_info_svc_timeout));
    send.append(char(4)).append(char(0));
    send.append(char(queryWait)).append(3, char(0));
    return send;
}

// Asks the service manager for the items in `receive`, sending `send` (the wait, and a piece of
// a restore's input with it); what its answer held. Errors of the running action arrive here.
Answer ask(IService *service, const QByteArray &send, std::initializer_list<unsigned char> receive)
{
    // A fresh, zeroed buffer for every answer: parsing must never meet a previous answer's
    // bytes after a shorter one.
    std::vector<unsigned char> buffer(answerSize);
    Status st;
    const auto *sendBytes = reinterpret_cast<const unsigned char *>(send.constData());
    service->query(&st, unsigned(send.size()), sendBytes, unsigned(receive.size()), receive.begin(),
                   unsigned(buffer.size()), buffer.data());
    st.check();
    return parse(buffer.data(), buffer.data() + buffer.size());
}

} // namespace

DatabaseLocation DatabaseLocation::of(const QString &database)
{
    // Two or more characters before the colon, so that "C:\..." stays a local path.
    static const QRegularExpression server(QStringLiteral("^([^/\\\\:]{2,}(?:/[^/\\\\:]+)?):(.*)$"));
    const QRegularExpressionMatch m = server.match(database);
    if (m.hasMatch())
        return {m.captured(1), m.captured(2)};
    return {QString(), database};
}

Services::Services(const QString &server, const Credentials &credentials)
{
    ensureLockFolder();
    Spb spb(IXpbBuilder::SPB_ATTACH);
    // Without a name the embedded engine acts as the user running this process (and owns
    // what a restore makes as that user), and a client takes ISC_USER.
    if (credentials.user)
        spb.text(isc_spb_user_name, text::encode(*credentials.user));
    if (credentials.password)
        spb.text(isc_spb_password, text::encode(*credentials.password));
    const QByteArray name = fileName(server.isEmpty() ? QStringLiteral("service_mgr")
                                                      : server + QStringLiteral(":service_mgr"));
    const QByteArray bytes = spb.bytes();
    Status st;
    Owned<IProvider> provider(master()->getDispatcher());
    Owned<IService> service(provider->attachServiceManager(
        &st, name.constData(), unsigned(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData())));
    st.check();
    m_service = std::move(service);
}

void Services::start(const QByteArray &spb)
{
    Status st;
    m_service->start(&st, unsigned(spb.size()), reinterpret_cast<const unsigned char *>(spb.constData()));
    st.check();
}

QStringList Services::readLines()
{
    const QByteArray send = waitItem();
    QStringList lines;
    for (;;) {
        const Answer a = ask(m_service.get(), send, {isc_info_svc_line});
        lines << a.lines;
        if (!a.more)
            return lines;
    }
}

void Services::backup(const QString &database, QIODevice *out, const ServiceProgress &progress)
{
    start(Spb(IXpbBuilder::SPB_START)
              .tag(isc_action_svc_backup)
              .text(isc_spb_dbname, fileName(database))
              .text(isc_spb_bkp_file, "stdout")
              .bytes());
    const QByteArray send = waitItem();
    qint64 written = 0;
    for (;;) {
        const Answer a = ask(m_service.get(), send, {isc_info_svc_to_eof});
        if (!a.data.isEmpty()) {
            if (out->write(a.data) != a.data.size())
                throw std::runtime_error(out->errorString().toStdString());
            written += a.data.size();
            if (progress)
                progress(written, 0);
        }
        if (!a.more)
            return;
    }
}

void Services::backupToFile(const QString &database, const QString &file,
                            const ServiceProgress &progress)
{
    start(Spb(IXpbBuilder::SPB_START)
              .tag(isc_action_svc_backup)
              .text(isc_spb_dbname, fileName(database))
              .text(isc_spb_bkp_file, fileName(file))
              .tag(isc_spb_verbose)
              .bytes());
    const QByteArray send = waitItem();
    for (;;) {
        const Answer a = ask(m_service.get(), send, {isc_info_svc_line});
        if (progress && !a.lines.isEmpty())
            progress(QFileInfo(file).size(), 0);
        if (!a.more)
            return;
    }
}

void Services::restore(QIODevice *in, const QString &database, const ServiceProgress &progress)
{
    start(Spb(IXpbBuilder::SPB_START)
              .tag(isc_action_svc_restore)
              .text(isc_spb_bkp_file, "stdin")
              .text(isc_spb_dbname, fileName(database))
              .number(isc_spb_options, isc_spb_res_create)
              .bytes());
    const qint64 total = in->isSequential() ? 0 : in->size();
    const QByteArray wait = waitItem();
    QByteArray send = wait;
    qint64 sent = 0;
    for (;;) {
        const Answer a = ask(m_service.get(), send, {isc_info_svc_stdin, isc_info_svc_line});
        send = wait;
        if (a.stdinWanted > 0) {
            // Never more than asked for: the engine refuses a larger piece.
            const qint64 room = answerSize - send.size() - 4;
            const QByteArray piece = in->read(std::min<qint64>(a.stdinWanted, room));
            if (piece.isEmpty() && !in->atEnd())
                throw std::runtime_error(in->errorString().toStdString());
            send.append(char(isc_info_svc_line));
            send.append(char(piece.size() & 0xff)).append(char(piece.size() >> 8 & 0xff));
            send.append(piece);
            sent += piece.size();
            if (progress)
                progress(sent, total);
        }
        if (!a.more)
            return;
    }
}

void Services::shutdown(const QString &database)
{
    start(Spb(IXpbBuilder::SPB_START)
              .tag(isc_action_svc_properties)
              .text(isc_spb_dbname, fileName(database))
              .byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_full)
              .number(isc_spb_prp_attachments_shutdown, 0)
              .bytes());
    readLines();
}

void Services::bringOnline(const QString &database)
{
    start(Spb(IXpbBuilder::SPB_START)
              .tag(isc_action_svc_properties)
              .text(isc_spb_dbname, fileName(database))
              .byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal)
              .bytes());
    readLines();
}

QString Services::serverVersion()
{
    const unsigned char receive[] = {isc_info_svc_server_version};
    std::vector<unsigned char> buffer(1024);
    Status st;
    m_service->query(&st, 0, nullptr, sizeof receive, receive, unsigned(buffer.size()), buffer.data());
    st.check();
    const unsigned char *p = buffer.data();
    if (p[0] != isc_info_svc_server_version)
        return QString();
    const unsigned short length = twoBytes(p + 1);
    return QString::fromLatin1(reinterpret_cast<const char *>(p + 3), std::min<int>(length, 1000));
}

} // namespace fb
