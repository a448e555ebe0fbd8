#pragma once
// Zip files made by hand (deflated members), so that a test or a fuzz target can put any part,
// broken or not, into a workbook.

#include <QByteArray>
#include <QList>
#include <QString>

struct Member
{
    QString name;
    QByteArray data;
};

QByteArray zip(const QList<Member> &members);
