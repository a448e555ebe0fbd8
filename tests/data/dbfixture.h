#pragma once
// A fresh database made from the schema scripts in a temporary folder, for the data layer's
// own tests (windows use the full installation fixture).

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/dataset.h"
#include "data/fb.h"

inline QString schemaDir()
{
    // ctest gives every test the folder (kalvora_test); no path is compiled in.
    const QString dir = qEnvironmentVariable("KALVORA_SCHEMA_DIR");
    if (dir.isEmpty())
        qFatal("KALVORA_SCHEMA_DIR is not set (run the test through ctest)");
    return dir;
}

inline QString schemaScript(const QString &name)
{
    QFile f(schemaDir() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("schema script %s missing", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

struct FreshDatabase
{
    QTemporaryDir dir;
    QString file;
    explicit FreshDatabase(const QString &script, const QString &name = QStringLiteral("DATA.FDB"))
    {
        file = dir.filePath(name);
        fb::Connection c;
        c.create(file);
        c.runScript(schemaScript(script), schemaDir());
        c.close();
    }
};

// The lookup table "cinsi" as a dataset in `t`, not yet open: every statement, the key from
// its generator; the rows in key order when `byKey`.
inline void configureCinsi(Dataset &ds, fb::Transaction *t, bool byKey = false)
{
    ds.setTransaction(t);
    ds.setSelectSql(byKey ? QStringLiteral("select * from cinsi order by ID") : QStringLiteral("select * from cinsi"));
    ds.setInsertSql(QStringLiteral("insert into cinsi (ID, CINSI) values (:ID, :CINSI)"));
    ds.setUpdateSql(QStringLiteral("update cinsi set ID = :ID, CINSI = :CINSI where ID = :OLD_ID"));
    ds.setDeleteSql(QStringLiteral("delete from cinsi where ID = :OLD_ID"));
    ds.setRefreshSql(QStringLiteral("select * from cinsi where CINSI.ID = :OLD_ID"));
    ds.setGenerator(QStringLiteral("GEN_CINSI_ID"));
}

// Rows 1..count of "cinsi", named "v1", "v2", ...; with `advanceGenerator` the generator
// moves past them.
inline void seedCinsi(fb::Connection &c, int count, bool advanceGenerator = false)
{
    c.executeImmediate(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                      "i = i + 1; insert into cinsi values (:i, 'v' || :i); end end")
                           .arg(count));
    if (advanceGenerator)
        c.executeImmediate(QStringLiteral("set generator gen_cinsi_id to %1").arg(count));
}
