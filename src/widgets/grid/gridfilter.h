#pragma once

#include <QLocale>
#include <QString>

// A condition on one column's displayed text. Matching folds case the Turkish way
// (İ/i, I/ı), once per distinct value.
struct FilterCondition
{
    enum Op { Contains, BeginsWith, Equals, Blank, NonBlank };
    Op op = Contains;
    QString text;

    bool operator==(const FilterCondition &) const = default;

    // `foldedValue` is the displayed text already folded with fold().
    bool matches(const QString &foldedValue, const QString &foldedText) const
    {
        switch (op) {
        case Contains:
            return foldedValue.contains(foldedText);
        case BeginsWith:
            return foldedValue.startsWith(foldedText);
        case Equals:
            return foldedValue == foldedText;
        case Blank:
            return foldedValue.isEmpty();
        case NonBlank:
            return !foldedValue.isEmpty();
        }
        return true;
    }

    static QString fold(const QString &s)
    {
        static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        return turkish.toLower(s);
    }
};
