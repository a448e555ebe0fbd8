#include "fbapi.h"

using namespace Firebird;

namespace fb {

void end(IAttachment *p)
{
    Status st;
    p->detach(&st);
    if (st.failed())
        p->release();
}

void end(ITransaction *p)
{
    Status st;
    p->rollback(&st);
    if (st.failed())
        p->release();
}

void end(IStatement *p)
{
    Status st;
    p->free(&st);
    if (st.failed())
        p->release();
}

void end(IResultSet *p)
{
    Status st;
    p->close(&st);
    if (st.failed())
        p->release();
}

// A blob still open at this point is an unfinished one: a new blob is dropped, not stored.
void end(IBlob *p)
{
    Status st;
    p->cancel(&st);
    if (st.failed())
        p->release();
}

void end(IMessageMetadata *p)
{
    p->release();
}

void end(IMetadataBuilder *p)
{
    p->release();
}

void end(IProvider *p)
{
    p->release();
}

void end(IXpbBuilder *p)
{
    p->dispose();
}

void end(IService *p)
{
    Status st;
    p->detach(&st);
    if (st.failed())
        p->release();
}

void shutdownClient()
{
    // A status of its own: this may run from an exit handler, after the thread's own status
    // is gone.
    IStatus *status = master()->getStatus();
    CheckStatusWrapper st(status);
    IProvider *dispatcher = master()->getDispatcher();
    dispatcher->shutdown(&st, 0, fb_shutrsn_app_stopped);
    dispatcher->release();
    status->dispose();
}

} // namespace fb
