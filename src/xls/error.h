#pragma once

#include <QString>

#include <stdexcept>

namespace xls {

// Every failure of the writer: a format limit the data does not fit, or a file that cannot be
// created or written. message() is the text to show the user; detail() holds the system's
// reason where there is one, for logs.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message, const QString &detail = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail)
    {
    }

    QString message() const { return m_message; }
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

// The two texts the user sees when the file itself is the problem.
inline QString cannotCreateMessage() { return QStringLiteral("Export edilecek dosya oluşturulamıyor"); }
inline QString cannotWriteMessage() { return QStringLiteral("XLS dosyayı kaydederken hata"); }

} // namespace xls
