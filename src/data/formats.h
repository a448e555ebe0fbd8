#pragma once

#include <QDate>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTime>
#include <QVariant>

#include <memory>

// The program shows dates, times and numbers in its own fixed formats, whatever the
// user's locale: group separator ".", decimal separator ",", dates dd.MM.yyyy, 24-hour times.
namespace formats {

QLocale locale();

QString date(const QDate &d);
QDate parseDate(const QString &text, bool *ok);
QString time(const QTime &t, bool withSeconds);
QTime parseTime(const QString &text, bool *ok);
// Dates and times as other programs write them, for reading their files: the program's own
// forms, dd/MM/yyyy, ISO yyyy-MM-dd, hh.mm, and a date with its time after a blank or a 'T'
// ("31.12.2026 08:15", "2026-12-31T08:15:00"), of which the first takes the date and the
// second the time. Minutes and seconds have two digits. Invalid when the text is none of these.
QDate parseForeignDate(QStringView text);
QTime parseForeignTime(QStringView text);

QString number(double v, int decimals);

// A numeric display pattern, parsed once: sections "positive;negative;zero"; in a section
// '0' is a digit always shown, '#' a digit shown when significant, '.' the decimal separator,
// ',' in the integer part asks for thousands separators, text in quotes or after '\' and
// any other character are shown as they stand. Rounds half away from zero.
class Pattern
{
public:
    explicit Pattern(const QString &pattern);
    ~Pattern();
    Pattern(const Pattern &);
    Pattern &operator=(const Pattern &);

    QString format(double v) const;
    const QString &text() const { return m_text; }

    struct Parsed; // the parsed sections, private to formats.cpp

private:
    QString m_text;
    std::shared_ptr<const Parsed> m_parsed;
};

// Same as Pattern(pattern).format(v); parsed patterns are cached per thread.
QString pattern(double v, const QString &pattern);

bool parseNumber(QStringView text, double *v);

// v rounded half away from zero to `places` decimals as a whole number of 10^-places: the
// rounding the patterns show with, so that a number is stored as it was shown. False when v
// is not finite or does not fit in 64 bits.
bool toScaled(double v, int places, qint64 *out);

} // namespace formats

// One of the program's two shared numeric editor definitions (money, quantity): editors and
// grid columns bound to it follow it when it changes.
class NumberDefinition : public QObject
{
    Q_OBJECT
public:
    NumberDefinition(const QString &objectName, int initialDecimals, QObject *parent = nullptr);

    int decimalPlaces() const { return m_decimalPlaces; }
    QString displayFormat() const { return m_displayFormat; }
    QString editFormat() const { return m_editFormat; }

    void setDecimalPlaces(int places);
    void setDisplayFormat(const QString &format);
    void setEditFormat(const QString &format);

    QString display(double v) const;
    QString edit(double v) const;

signals:
    void changed();

private:
    int m_decimalPlaces;
    QString m_displayFormat;
    QString m_editFormat;
};

namespace formats {

// paraOndalik / miktarOndalik: the stored number of decimals; null or empty reads as 0.
// A value that is not a whole number in the definition's range changes nothing.
void applyMoneyFormat(NumberDefinition &money, const QVariant &paraOndalik);
void applyQuantityFormat(NumberDefinition &quantity, const QVariant &miktarOndalik);

} // namespace formats
