#pragma once
// A CSV file read one record at a time (RFC 4180: quoted fields with doubled quotes, delimiters
// and line breaks inside quotes, CRLF, LF or CR line ends), through a fixed-size buffer.

#include "tablereader.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

namespace import {

class CsvReader : public TableReader
{
public:
    CsvReader(const QString &path, const CsvOptions &options);
    // False (error() says why) when the file cannot be opened.
    bool open();

    bool next(Row *row) override;
    QString error() const override { return m_error; }
    qint64 rowNumber() const override { return m_record; }
    qint64 progress() const override;
    qint64 progressTotal() const override { return m_size; }

private:
    int get();
    int peek();
    bool refill();
    bool readRecord(Row *row);
    bool endField(Row *row);
    bool fail(const QString &message);

    QFile m_file;
    CsvOptions m_options;
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qsizetype m_end = 0;
    qint64 m_size = 0;
    QByteArray m_field;
    qint64 m_record = 0;
    bool m_done = false;
    QString m_error;
};

} // namespace import
