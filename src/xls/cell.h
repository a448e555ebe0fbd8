#pragma once

#include "style.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <variant>

namespace xls {

// One value to write, in its own type, with an optional style. Used by rows of a
// TableWriter and by Sheet::write; converts implicitly from the value types.
class Cell
{
public:
    using Value = std::variant<std::monostate, QString, double, QDate, QTime, QDateTime>;

    Cell() = default;
    Cell(const QString &text, StyleId style = {}) : m_value(text), m_style(style) {}
    Cell(const char *text, StyleId style = {}) : m_value(QString::fromUtf8(text)), m_style(style) {}
    Cell(double number, StyleId style = {}) : m_value(number), m_style(style) {}
    Cell(int number, StyleId style = {}) : m_value(double(number)), m_style(style) {}
    Cell(qint64 number, StyleId style = {}) : m_value(double(number)), m_style(style) {}
    Cell(QDate date, StyleId style = {}) : m_value(date), m_style(style) {}
    Cell(QTime time, StyleId style = {}) : m_value(time), m_style(style) {}
    Cell(const QDateTime &dateTime, StyleId style = {}) : m_value(dateTime), m_style(style) {}

    // A grid's cell data: numbers, dates, times and text keep their type; null is empty.
    static Cell fromVariant(const QVariant &value, StyleId style = {});

    const Value &value() const { return m_value; }
    StyleId style() const { return m_style; }
    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }

    Cell withStyle(StyleId style) const
    {
        Cell c = *this;
        c.m_style = style;
        return c;
    }

private:
    Value m_value;
    StyleId m_style;
};

} // namespace xls
