#pragma once
// A fresh database made from the schema scripts in a temporary folder, for the data layer's
// own tests (windows use the full installation fixture).

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/fb.h"

// ctest names the folder for every test; the build keeps the checkout's path out of the code.
inline QString schemaDir()
{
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
