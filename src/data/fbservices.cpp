/*
 * Backs up and restores databases through the server's services manager, with the backup itself
 * streamed through a QIODevice on the client's side. Each operation makes a Session, starts one
 * action on it, then polls with run() until the server has nothing more to say. During a backup
 * the data comes back in the answers; during a restore the server asks for a number of bytes and
 * the next query carries them. Errors from the client library go through errorOf(), so they also
 * reach the link-loss count and the server error observer.
 */
#include "fbservices.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace Firebird;

namespace fb {

namespace {

IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

// Appends the low byte first, the order getShort() reads back: 300 goes out as 0x2c, 0x01. Higher
// bits are dropped, so v must stay below 65536.
void putShort(std::vector<unsigned char> &out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

unsigned getShort(const unsigned char *&p)
{
    const unsigned v = unsigned(p[0]) | unsigned(p[1]) << 8;
    p += 2;
    return v;
}

unsigned getLong(const unsigned char *&p)
{
    const unsigned v = unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
    p += 4;
    return v;
}

// One attachment to the services manager running one action, detached when it goes.
class Session
{
public:
    Session(const QString &host, const Credentials &credentials)
        : m_status(master()->getStatus()), m_st(m_status)
    {
        const QByteArray user = credentials.user ? text::encode(*credentials.user) : QByteArray();
        const QByteArray password = credentials.password ? text::encode(*credentials.password) : QByteArray();
        IXpbBuilder *spb = master()->getUtilInterface()->getXpbBuilder(&m_st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        check();
        std::unique_ptr<IXpbBuilder, void (*)(IXpbBuilder *)> guard(spb, [](IXpbBuilder *b) { b->dispose(); });
        if (credentials.user)
            spb->insertString(&m_st, isc_spb_user_name, user.constData());
        if (credentials.password)
            spb->insertString(&m_st, isc_spb_password, password.constData());
        check();
        // Without a host the name means the local manager; host "srv" gives "srv:service_mgr".
        const QByteArray name = host.isEmpty() ? QByteArray("service_mgr")
                                               : QFile::encodeName(host) + QByteArray(":service_mgr");
        IProvider *provider = master()->getDispatcher();
        m_service = provider->attachServiceManager(&m_st, name.constData(), spb->getBufferLength(&m_st),
                                                   spb->getBuffer(&m_st));
        provider->release();
        check();
    }

    ~Session()
    {
        if (m_service) {
            // The status may still hold an earlier error, which must not be taken for a failed
            // detach. A successful detach gives up the interface itself, so release() is for the
            // failure case only.
            m_st.init();
            m_service->detach(&m_st);
            if (m_st.getState() & IStatus::STATE_ERRORS)
                m_service->release();
        }
        m_status->dispose();
    }

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // `build` adds the action and its parameters.
    template <class F> void start(F &&build)
    {
        IXpbBuilder *spb = master()->getUtilInterface()->getXpbBuilder(&m_st, IXpbBuilder::SPB_START, nullptr, 0);
        check();
        std::unique_ptr<IXpbBuilder, void (*)(IXpbBuilder *)> guard(spb, [](IXpbBuilder *b) { b->dispose(); });
        build(spb, &m_st);
        check();
        m_service->start(&m_st, spb->getBufferLength(&m_st), spb->getBuffer(&m_st));
        check();
    }

    // Polls the running action until it ends: `stdinData` answers the server's requests for
    // input (empty at the end of it), `output` takes what the action writes.
    void run(const std::vector<unsigned char> &receiveItems,
             const std::function<QByteArray(unsigned wanted)> &stdinData,
             const std::function<void(unsigned char item, const unsigned char *data, unsigned length)> &output)
    {
        // The engine answers at the latest after a second, so the loop never blocks for long.
        std::vector<unsigned char> timeout = {isc_info_svc_timeout};
        putShort(timeout, 4);
        for (unsigned char b : {1, 0, 0, 0})
            timeout.push_back(b);
        std::vector<unsigned char> buffer(32000);
        unsigned stdinRequest = 0;
        for (;;) {
            std::vector<unsigned char> send = timeout;
            if (stdinRequest > 0) {
                // A send block is at most 64 KiB with its tags and lengths.
                const unsigned room = 65535 - unsigned(send.size()) - 4;
                // The 4 covers the line tag, its two length bytes and the end tag; with the 7
                // timeout bytes, room is 65524. Empty data still goes out as a line of length 0,
                // which is how the server learns that the input has ended.
                const QByteArray data = stdinData(std::min(stdinRequest, room));
                send.push_back(isc_info_svc_line);
                putShort(send, unsigned(data.size()));
                send.insert(send.end(), data.begin(), data.end());
            }
            send.push_back(isc_info_end);
            m_service->query(&m_st, unsigned(send.size()), send.data(), unsigned(receiveItems.size()),
                             receiveItems.data(), unsigned(buffer.size()), buffer.data());
            check();

            // Stays false only when the answer brought no data, no input request and no sign of
            // waiting; that is how the end of the action is recognised.
            bool more = false;
            stdinRequest = 0;
            const unsigned char *p = buffer.data();
            const unsigned char *const end = p + buffer.size();
            while (p < end && *p != isc_info_end) {
                const unsigned char item = *p++;
                switch (item) {
                case isc_info_svc_line:
                case isc_info_svc_to_eof: {
                    const unsigned length = getShort(p);
                    if (length > unsigned(end - p))
                        throw Error(QStringLiteral("Sunucu hizmetinden bozuk yanıt alındı"));
                    if (length > 0) {
                        output(item, p, length);
                        more = true;
                    }
                    p += length;
                    break;
                }
                case isc_info_svc_stdin:
                    stdinRequest = getLong(p);
                    // Keeps a true set by a line earlier in the same answer. A request for 0 bytes
                    // does not by itself keep the polling going.
                    more = more || stdinRequest > 0;
                    break;
                case isc_info_truncated:
                case isc_info_svc_timeout:
                case isc_info_data_not_ready:
                    more = true;
                    break;
                default:
                    throw Error(QStringLiteral("Sunucu hizmetinden beklenmeyen yanıt: %1").arg(item));
                }
                // This break leaves the parsing loop, not the switch: the rest of the buffer is
                // ignored and the next query goes on from there.
                if (item == isc_info_truncated)
                    break;
            }
            if (!more)
                return;
        }
    }

private:
    void check()
    {
        if (m_st.getState() & IStatus::STATE_ERRORS) {
            Error e = errorOf(&m_st);
            m_st.init();
            throw e;
        }
    }

    // Declared before m_st, which is constructed on it, and disposed last in the destructor
    // because detach still reports through it.
    IStatus *m_status;
    CheckStatusWrapper m_st;
    IService *m_service = nullptr;
};

} // namespace

Services::Services(const QString &host, const Credentials &credentials)
    : m_host(host), m_credentials(credentials)
{
}

std::pair<QString, QString> Services::splitServerPath(const QString &path)
{
    // Two or more characters before the colon, so that "C:\..." stays a local path.
    static const QRegularExpression server(QStringLiteral("^([^/\\\\:]{2,}(?:/[^/\\\\:]+)?):(.*)$"));
    // "srv/3051:/db/a.fdb" gives "srv/3051" and "/db/a.fdb". The server part cannot hold a colon,
    // so "srv:C:\a.fdb" splits at the first one.
    const QRegularExpressionMatch m = server.match(path);
    if (!m.hasMatch())
        return {QString(), path};
    return {m.captured(1), m.captured(2)};
}

void Services::backup(const QString &database, QIODevice *out)
{
    ensureLockFolder();
    Session session(m_host, m_credentials);
    session.start([&](IXpbBuilder *spb, CheckStatusWrapper *st) {
        spb->insertTag(st, isc_action_svc_backup);
        spb->insertString(st, isc_spb_dbname, QFile::encodeName(database).constData());
        spb->insertString(st, isc_spb_bkp_file, "stdout");
    });
    QString failure;
    // The input callback can be empty because only isc_info_svc_to_eof is requested; asking for
    // stdin here would need a real one. After a failed write the remaining chunks are discarded,
    // but polling goes on to the end of the action and the first error is raised then.
    session.run({isc_info_svc_to_eof}, {},
                [&](unsigned char, const unsigned char *data, unsigned length) {
                    if (failure.isEmpty()
                        && out->write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length))
                        failure = out->errorString();
                });
    if (!failure.isEmpty())
        throw Error(QStringLiteral("Yedek yazılamadı: %1").arg(failure));
}

void Services::restore(QIODevice *in, const QString &database, Restore mode)
{
    ensureLockFolder();
    Session session(m_host, m_credentials);
    session.start([&](IXpbBuilder *spb, CheckStatusWrapper *st) {
        spb->insertTag(st, isc_action_svc_restore);
        spb->insertString(st, isc_spb_bkp_file, "stdin");
        spb->insertString(st, isc_spb_dbname, QFile::encodeName(database).constData());
        spb->insertInt(st, isc_spb_options, mode == Restore::Create ? isc_spb_res_create : isc_spb_res_replace);
    });
    QString failure;
    // The session is made and started outside this try, so a refused attach or start does not
    // reach the removal below.
    try {
        session.run({isc_info_svc_stdin, isc_info_svc_line},
                    [&](unsigned wanted) {
                        const QByteArray data = in->read(qint64(wanted));
                        // Empty data before the end of the device is a read error. It is kept for
                        // the report, while the empty block tells the server that no more input
                        // comes.
                        if (data.isEmpty() && !in->atEnd() && failure.isEmpty())
                            failure = in->errorString();
                        return data;
                    },
                    [](unsigned char, const unsigned char *, unsigned) {});
    } catch (const Error &e) {
        // A restore that stopped half-way leaves its database behind; one refused because the
        // file exists made nothing, and what is there is not ours to remove.
        if (mode == Restore::Create && e.code() != isc_gbak_db_exists) {
            // Removal is best effort: its own failure is swallowed so that the restore's error is
            // the one reported.
            try {
                Connection made;
                made.setCredentials(m_credentials);
                made.open(m_host.isEmpty() ? database : m_host + QLatin1Char(':') + database);
                made.drop();
            } catch (const Error &) {
            }
        }
        // A read failure is the cause of the server's complaint, so it takes its place; otherwise
        // the restore's error goes on with its codes intact.
        if (!failure.isEmpty())
            throw Error(QStringLiteral("Yedek okunamadı: %1").arg(failure));
        throw;
    }
}

} // namespace fb
