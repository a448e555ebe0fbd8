#include "zipmaker.h"

#include <zlib.h>

namespace {

void le(QByteArray &out, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray zip(const QList<Member> &members)
{
    QByteArray out, central;
    for (const Member &m : members) {
        QByteArray packed(qsizetype(compressBound(uLong(m.data.size()))) + 64, Qt::Uninitialized);
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m.data.constData()));
        z.avail_in = uInt(m.data.size());
        z.next_out = reinterpret_cast<Bytef *>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(qsizetype(z.total_out));
        deflateEnd(&z);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(m.data.constData()), uInt(m.data.size())));
        const QByteArray name = m.name.toUtf8();
        auto header = [&](QByteArray &h, bool isCentral) {
            le(h, isCentral ? 0x02014b50 : 0x04034b50, 4);
            if (isCentral)
                le(h, 20, 2); // made by
            le(h, 20, 2);     // needed
            le(h, 0, 2);      // flags
            le(h, 8, 2);      // deflated
            le(h, 0, 2);      // time
            le(h, 0x21, 2);   // 1 January 1980
            le(h, crc, 4);
            le(h, quint32(packed.size()), 4);
            le(h, quint32(m.data.size()), 4);
            le(h, quint32(name.size()), 2);
            le(h, 0, 2); // extra
            if (isCentral) {
                le(h, 0, 2); // comment
                le(h, 0, 2); // disk
                le(h, 0, 2); // internal attributes
                le(h, 0, 4); // external attributes
                le(h, quint32(out.size()), 4);
            }
            h += name;
        };
        header(central, true);
        header(out, false);
        out += packed;
    }
    const quint32 at = quint32(out.size());
    out += central;
    le(out, 0x06054b50, 4);
    le(out, 0, 4);
    le(out, quint32(members.size()), 2);
    le(out, quint32(members.size()), 2);
    le(out, quint32(central.size()), 4);
    le(out, at, 4);
    le(out, 0, 2);
    return out;
}
