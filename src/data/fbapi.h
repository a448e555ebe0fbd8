#pragma once
// The Firebird client library as the fb layer's own files (and the service manager) use it:
// the master interface, a call's status, and the link-lost bookkeeping. Nothing above the data
// layer includes this.

#include <firebird/Interface.h>

#include "fb.h"

namespace fb {

inline Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

inline Firebird::IUtil *util()
{
    return master()->getUtilInterface();
}

// The status vector of a call; one per thread is reused, cleared at each use, since the
// fetch loop makes a call per row.
class Status
{
public:
    Status() : m_status(threadStatus()), m_wrapper(m_status) { m_wrapper.init(); }
    Firebird::CheckStatusWrapper *operator&() { return &m_wrapper; }
    bool failed() { return m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS; }
    void check()
    {
        if (failed())
            throw toError();
    }
    // The result of a call made with this status, once checked: st.checked(m->getCount(&st)).
    template <class T> T checked(T result)
    {
        check();
        return result;
    }
    Error toError() { return errorOf(&m_wrapper); }

private:
    static Firebird::IStatus *threadStatus()
    {
        thread_local struct Holder {
            Firebird::IStatus *s = master()->getStatus();
            ~Holder() { s->dispose(); }
        } holder;
        return holder.s;
    }
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// The error this layer raises itself when the link to the server is gone.
Error linkLostError(const QString &text);

// How many errors saying the link is gone were raised so far: a connection that has seen fewer
// checks its own link at the next action.
unsigned linkLosses();

} // namespace fb
