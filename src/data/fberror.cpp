#include "fbapi.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace fb {

namespace {

void (*g_serverErrorObserver)(const Error &) = nullptr;

// Errors that say the link to the server is gone; each one raised makes every connection
// check its own link at the next action.
constexpr long linkLostCodes[] = {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost,
                                  isc_lost_db_connection, isc_att_shutdown, isc_shutdown};
unsigned g_linkLosses = 0;

} // namespace

Error linkLostError(const QString &text)
{
    return Error(text, isc_network_error, {isc_network_error});
}

unsigned linkLosses()
{
    return g_linkLosses;
}

Error errorOf(IStatus *status)
{
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, status);
    std::vector<long> codes, systemErrors;
    for (const intptr_t *v = status->getErrors(); v && *v != isc_arg_end;) {
        const intptr_t kind = *v++;
        if (kind == isc_arg_gds)
            codes.push_back(long(*v));
        else if (kind == isc_arg_unix)
            systemErrors.push_back(long(*v));
        // Every argument is one word but a counted string, which is two.
        v += kind == isc_arg_cstring ? 2 : 1;
    }
    const long code = codes.empty() ? 0 : codes.front();
    // The server's text is in the connection's character set.
    Error e(text::decode(buf, int(std::strlen(buf))).trimmed(), code, std::move(codes),
            std::move(systemErrors));
    if (isLinkLost(e))
        ++g_linkLosses;
    if (g_serverErrorObserver)
        g_serverErrorObserver(e);
    return e;
}

Error::Error(const QString &message, long code, std::vector<long> codes, std::vector<long> systemErrors)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code),
      m_codes(std::move(codes)), m_systemErrors(std::move(systemErrors))
{
}

bool Error::hasSystemError(long error) const
{
    return std::find(m_systemErrors.begin(), m_systemErrors.end(), error) != m_systemErrors.end();
}

bool Error::has(long code) const
{
    return m_code == code || std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

QString messageOf(const std::exception &e)
{
    if (const auto *fe = dynamic_cast<const Error *>(&e))
        return fe->message();
    return QString::fromUtf8(e.what()); // our own texts are made with toStdString()
}

void setServerErrorObserver(void (*observer)(const Error &))
{
    g_serverErrorObserver = observer;
}

bool isLinkLost(const Error &e)
{
    return std::any_of(std::begin(linkLostCodes), std::end(linkLostCodes), [&](long c) { return e.has(c); });
}

} // namespace fb
