/*
 * Pins down how numbers, dates and times become text and are read back, with a dot for grouping
 * and a comma for decimals, and how a stored number of decimals sets up a NumberDefinition.
 * Table-driven slots take their rows from the _data slot of the same name and run once per row.
 * initTestCase changes the process-wide default locale first, so the expectations also prove
 * independence from it. The slots on NumberDefinition build their own objects, so no state passes
 * between them.
 */
#include "data/formats.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

class FormatsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once, ahead of the other slots. US English swaps the two separators, so
    // code that fell back on the default locale would give 1,234.50 where 1.234,50 is expected.
    void initTestCase()
    {
        // Whatever the user's locale, the program keeps its own formats.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // A pattern holds up to three sections split by semicolons: positive, negative and zero. In
    // the pattern the comma asks for grouping and the dot marks the decimals; the output has them
    // the other way round. Blanks are literal, so the trailing one in money2 shows up in the
    // result.
    void pattern_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        const QString money2 = ",0.00 ;-,0.00 ";
        QTest::newRow("positive") << 1234.5 << money2 << "1.234,50 ";
        QTest::newRow("negative section") << -1234.5 << money2 << "-1.234,50 ";
        QTest::newRow("rounds up to whole") << 1234.6 << ",0 ;-,0 " << "1.235 ";
        QTest::newRow("zero") << 0.0 << money2 << "0,00 ";
        QTest::newRow("hash grouping") << 1234.5 << "#,##0.00" << "1.234,50";
        // The section is chosen after rounding: -0.001 becomes 0.00 at two decimals, so it takes
        // the first section and shows no minus.
        QTest::newRow("tiny negative is zero") << -0.001 << money2 << "0,00 ";
        QTest::newRow("negative zero") << -0.0 << money2 << "0,00 ";
        QTest::newRow("half away from zero") << 2.5 << ",0 ;-,0 " << "3 ";
        QTest::newRow("negative half away") << -2.5 << ",0 ;-,0 " << "-3 ";
        // The double nearest to 1.005 lies just below it, and rounding that binary value would
        // give 1,00. Getting 1,01 means rounding the decimal digits as typed.
        QTest::newRow("decimal half as typed") << 1.005 << "0.00" << "1,01";
        QTest::newRow("decimal half below the double") << 0.285 << "0.00" << "0,29";
        // Rounding carries into a seventh digit, so the grouping has to be worked out from the
        // rounded digits.
        QTest::newRow("carry into new digit") << 999999.996 << money2 << "1.000.000,00 ";
        QTest::newRow("millions") << 1234567.0 << ",0;-,0" << "1.234.567";
        QTest::newRow("no grouping") << 1234567.891 << "0.00" << "1234567,89";
        QTest::newRow("one section negative") << -1234.5 << "#,##0.00" << "-1.234,50";
        QTest::newRow("one section tiny negative") << -0.004 << "0.00" << "0,00";
        QTest::newRow("third section zero") << 0.0 << "0.00;-0.00;\"yok\"" << "yok";
        QTest::newRow("third section rounded zero") << 0.001 << "0.00;-0.00;\"yok\"" << "yok";
        QTest::newRow("third section ignored") << 5.0 << "0.00;-0.00;\"yok\"" << "5,00";
        // An explicit negative section gets the absolute value and brings its own sign, here the
        // parentheses. When that section is empty, as in the next row, the first one is used with
        // a minus in front.
        QTest::newRow("negative in parens") << -12.0 << "0;(0)" << "(12)";
        QTest::newRow("empty negative section") << -12.0 << "0;;z" << "-12";
        // A # shows a digit only where it is significant, even before the comma: 0.5 loses its
        // leading zero. In 0.0# one decimal is forced and the second is optional.
        QTest::newRow("hash drops insignificant") << 0.5 << "#.##" << ",5";
        QTest::newRow("hash fraction trimmed") << 12.0 << "0.##" << "12";
        QTest::newRow("hash fraction partly") << 12.1 << "0.0#" << "12,1";
        QTest::newRow("leading zeros forced") << 7.0 << "000" << "007";
        QTest::newRow("quoted text") << 3.0 << "0 \"TL\"" << "3 TL";
        QTest::newRow("quoted separators") << 3.0 << "0 ';.,0#'" << "3 ;.,0#";
        QTest::newRow("escaped char") << 3.0 << "\\#0" << "#3";
        // Literals may stand between decimal placeholders: 1.25 keeps two places, and its digits 2
        // and 5 fall on either side of the x.
        QTest::newRow("fraction literal") << 1.25 << "0.0 \"x\" 0" << "1,2 x 5";
        QTest::newRow("large") << 12345678901234.0 << ",0" << "12.345.678.901.234";
        QTest::newRow("no integer placeholder") << 12.5 << ".00" << "12,50";
    }
    void pattern()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(formats::pattern(value, pattern), expected);
        QCOMPARE(formats::Pattern(pattern).format(value), expected);
    }

    // Infinity and NaN bypass the pattern and come out as plain words. The largest double is about
    // 1.8e308, which takes 309 integer digits; the smallest positive one rounds to zero.
    void patternSpecialValues()
    {
        QCOMPARE(formats::pattern(std::numeric_limits<double>::infinity(), "0.00"), "INF");
        QCOMPARE(formats::pattern(std::numeric_limits<double>::quiet_NaN(), "0.00"), "NAN");
        // The largest double still formats in full.
        const QString max = formats::pattern(std::numeric_limits<double>::max(), "0");
        QCOMPARE(max.size(), 309);
        QVERIFY(max.startsWith("1797693134862315"));
        QCOMPARE(formats::pattern(std::numeric_limits<double>::denorm_min(), "0.00"), "0,00");
    }

    void numberAndDate()
    {
        QCOMPARE(formats::number(1234567.5, 1), "1.234.567,5");
        QCOMPARE(formats::number(1234.5, 2), "1.234,50");
        QCOMPARE(formats::number(-1234.5, 0), "-1.235");
        QCOMPARE(formats::number(-0.001, 2), "0,00");
        QCOMPARE(formats::number(0.5, 3), "0,500");
        QCOMPARE(formats::date(QDate(2024, 12, 31)), "31.12.2024");
        QCOMPARE(formats::date(QDate(2024, 1, 5)), "05.01.2024");
        // A null date or time gives empty text, not zeros.
        QCOMPARE(formats::date(QDate()), QString());
        QCOMPARE(formats::time(QTime(9, 5, 7), false), "09:05");
        QCOMPARE(formats::time(QTime(9, 5, 7), true), "09:05:07");
        QCOMPARE(formats::time(QTime(23, 59), true), "23:59:00");
        QCOMPARE(formats::time(QTime(), true), QString());
        const QLocale l = formats::locale();
        QCOMPARE(l.groupSeparator(), ".");
        QCOMPARE(l.decimalPoint(), ",");
        QCOMPARE(l.negativeSign(), "-");
        QCOMPARE(l.toString(-1234.5, 'f', 2), "-1.234,50");
    }

    // Day and month may have one or two digits, the year needs four, and the dot is the separator.
    // Blanks around the text are dropped, but trailing text refuses it. 29.02 passes in 2024 and
    // fails in 2023, so the calendar is checked too.
    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // null: must be refused
        QTest::newRow("full") << "31.12.2024" << QDate(2024, 12, 31);
        QTest::newRow("short day and month") << "1.2.2024" << QDate(2024, 2, 1);
        QTest::newRow("blanks around") << " 05.01.2024 " << QDate(2024, 1, 5);
        QTest::newRow("leap day") << "29.02.2024" << QDate(2024, 2, 29);
        QTest::newRow("not a leap year") << "29.02.2023" << QDate();
        QTest::newRow("month 13") << "01.13.2024" << QDate();
        QTest::newRow("day 0") << "00.01.2024" << QDate();
        QTest::newRow("two-digit year") << "31.12.24" << QDate();
        QTest::newRow("iso") << "2024-12-31" << QDate();
        QTest::newRow("slashes") << "31/12/2024" << QDate();
        QTest::newRow("trailing text") << "31.12.2024x" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("three-digit day") << "031.12.2024" << QDate();
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        // ok starts as the opposite of what is expected, so the parser has to write it on success
        // and on failure. For 31.12.2024 it starts false and must turn true; for month 13 it
        // starts true and must turn false.
        bool ok = !expected.isValid();
        QCOMPARE(formats::parseDate(text, &ok), expected);
        QCOMPARE(ok, expected.isValid());
    }

    void parseTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("short hour") << "9:05" << QTime(9, 5);
        QTest::newRow("hh:mm") << "09:05" << QTime(9, 5);
        QTest::newRow("with seconds") << "09:05:07" << QTime(9, 5, 7);
        QTest::newRow("last minute") << "23:59:59" << QTime(23, 59, 59);
        // Midnight is a valid QTime, unlike the null QTime() that stands for refusal below.
        QTest::newRow("midnight") << "00:00" << QTime(0, 0);
        QTest::newRow("hour 24") << "24:00" << QTime();
        QTest::newRow("minute 60") << "10:60" << QTime();
        QTest::newRow("seconds 60") << "10:00:60" << QTime();
        QTest::newRow("no minutes") << "10" << QTime();
        // Seconds are optional, but a second colon must be followed by them.
        QTest::newRow("dangling colon") << "10:00:" << QTime();
        QTest::newRow("text") << "ab:cd" << QTime();
        QTest::newRow("empty") << "" << QTime();
    }
    void parseTime()
    {
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        bool ok = !expected.isValid();
        QCOMPARE(formats::parseTime(text, &ok), expected);
        QCOMPARE(ok, expected.isValid());
    }

    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("expected");
        QTest::newRow("grouped") << "1.234,5" << true << 1234.5;
        QTest::newRow("plain") << "1234,5" << true << 1234.5;
        QTest::newRow("negative") << "-12" << true << -12.0;
        QTest::newRow("blanks") << " 12 " << true << 12.0;
        QTest::newRow("millions") << "1.234.567" << true << 1234567.0;
        QTest::newRow("fraction only") << ",25" << true << 0.25;
        QTest::newRow("plus") << "+3" << true << 3.0;
        QTest::newRow("garbage") << "abc" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        // Dots count only as proper thousands marks: one to three digits first, then groups of
        // exactly three, all before the comma. Thus 1.234.567 is read, while 12.34 is refused
        // instead of becoming 1234.
        QTest::newRow("bad grouping") << "12.34" << false << 0.0;
        QTest::newRow("group after long run") << "1234.567" << false << 0.0;
        QTest::newRow("group after comma") << "1,234.5" << false << 0.0;
        QTest::newRow("trailing text") << "12 TL" << false << 0.0;
        QTest::newRow("inner blank") << "1 234" << false << 0.0;
    }
    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, expected);
        // The marker shows whether the output was touched: a refused text must leave -999 in
        // place.
        double v = -999;
        QCOMPARE(formats::parseNumber(text, &v), valid);
        if (valid)
            QCOMPARE(v, expected);
        else
            QCOMPARE(v, -999.0);
    }

    // The formats fall back in steps. With neither set, the number of decimals decides, so 3 gives
    // 1.234,500; with only a display format, edit uses it as well, trailing blank included; once
    // an edit format is set, edit follows that.
    void definitionDefaults()
    {
        NumberDefinition money("para_ondalik_format", 3);
        QCOMPARE(money.objectName(), "para_ondalik_format");
        QCOMPARE(money.decimalPlaces(), 3);
        QCOMPARE(money.displayFormat(), QString());
        QCOMPARE(money.editFormat(), QString());
        QCOMPARE(money.display(1234.5), "1.234,500");
        QCOMPARE(money.edit(1234.5), "1.234,500");
        money.setDisplayFormat(",0.0 ;-,0.0 ");
        QCOMPARE(money.display(-1234.56), "-1.234,6 ");
        QCOMPARE(money.edit(-1234.56), "-1.234,6 ");
        money.setEditFormat("0.00");
        QCOMPARE(money.edit(-1234.56), "-1234,56");
    }

    // The stored setting may arrive as a number or as text; null and empty text count as 0. With 0
    // decimals the edit format lacks the trailing blank of the display format; from 1 upwards the
    // two are equal.
    void applyTable_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("edit");
        QTest::newRow("0") << QVariant(0) << 0 << ",0 ;-,0 " << ",0;-,0";
        QTest::newRow("1") << QVariant(1) << 1 << ",0.0 ;-,0.0 " << ",0.0 ;-,0.0 ";
        QTest::newRow("2") << QVariant(2) << 2 << ",0.00 ;-,0.00 " << ",0.00 ;-,0.00 ";
        QTest::newRow("3") << QVariant(3) << 3 << ",0.000 ;-,0.000 " << ",0.000 ;-,0.000 ";
        QTest::newRow("4") << QVariant(4) << 4 << ",0.0000 ;-,0.0000 " << ",0.0000 ;-,0.0000 ";
        QTest::newRow("5") << QVariant(5) << 5 << ",0.00000 ;-,0.00000 "
                           << ",0.00000 ;-,0.00000 ";
        QTest::newRow("6") << QVariant(6) << 6 << ",0.000000 ;-,0.000000 "
                           << ",0.000000 ;-,0.000000 ";
        QTest::newRow("null") << QVariant() << 0 << ",0 ;-,0 " << ",0;-,0";
        QTest::newRow("empty text") << QVariant(QString()) << 0 << ",0 ;-,0 " << ",0;-,0";
        QTest::newRow("text 2") << QVariant(QString("2")) << 2 << ",0.00 ;-,0.00 "
                                << ",0.00 ;-,0.00 ";
        QTest::newRow("whole double") << QVariant(4.0) << 4 << ",0.0000 ;-,0.0000 "
                                      << ",0.0000 ;-,0.0000 ";
    }
    void applyTable()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, decimals);
        QFETCH(QString, display);
        QFETCH(QString, edit);
        NumberDefinition money("para_ondalik_format", 3);
        formats::applyMoneyFormat(money, stored);
        QCOMPARE(money.decimalPlaces(), decimals);
        QCOMPARE(money.displayFormat(), display);
        QCOMPARE(money.editFormat(), edit);
        // Quantities accept 0 to 4 decimals, so the rows for 5 and 6 go to money alone. The start
        // format x makes sure that old text is really replaced.
        if (decimals <= 4) {
            NumberDefinition quantity("miktar_ondalik_format", 0);
            quantity.setDisplayFormat("x");
            formats::applyQuantityFormat(quantity, stored);
            QCOMPARE(quantity.decimalPlaces(), decimals);
            QCOMPARE(quantity.displayFormat(), display);
            QCOMPARE(quantity.editFormat(), edit);
        }
    }

    // Money goes up to 6 decimals and quantity stops at 4, so 5 and 6 separate the two. Negative
    // values, fractions and non-numeric text are refused by both.
    void applyOutOfRange_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("moneyTakes");
        QTest::newRow("5") << QVariant(5) << true;
        QTest::newRow("6") << QVariant(6) << true;
        QTest::newRow("-1") << QVariant(-1) << false;
        QTest::newRow("7") << QVariant(7) << false;
        QTest::newRow("abc") << QVariant(QString("abc")) << false;
        QTest::newRow("fraction") << QVariant(2.5) << false;
        QTest::newRow("fraction text") << QVariant(QString("2,5")) << false;
    }
    void applyOutOfRange()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, moneyTakes);
        NumberDefinition quantity("miktar_ondalik_format", 0);
        QSignalSpy quantitySpy(&quantity, &NumberDefinition::changed);
        formats::applyQuantityFormat(quantity, stored);
        QCOMPARE(quantity.decimalPlaces(), 0);
        QCOMPARE(quantity.displayFormat(), QString());
        QCOMPARE(quantity.editFormat(), QString());
        // A refusal is silent as well: no changed signal.
        QCOMPARE(quantitySpy.count(), 0);

        NumberDefinition money("para_ondalik_format", 3);
        formats::applyMoneyFormat(money, stored);
        QCOMPARE(money.decimalPlaces(), moneyTakes ? stored.toInt() : 3);
    }

    void changedOncePerEffectiveChange()
    {
        NumberDefinition money("para_ondalik_format", 3);
        QSignalSpy spy(&money, &NumberDefinition::changed);
        money.setDecimalPlaces(3);
        QCOMPARE(spy.count(), 0);
        money.setDecimalPlaces(2);
        QCOMPARE(spy.count(), 1);
        money.setDisplayFormat("0");
        money.setDisplayFormat("0");
        QCOMPARE(spy.count(), 2);
        money.setEditFormat("0");
        QCOMPARE(spy.count(), 3);

        // Decimals 3 from the initial state change three values; applying it again, none.
        NumberDefinition other("para_ondalik_format", 3);
        QSignalSpy otherSpy(&other, &NumberDefinition::changed);
        formats::applyMoneyFormat(other, 3);
        // The decimals are 3 already, so only the display and edit formats change, which makes two
        // signals.
        QCOMPARE(otherSpy.count(), 2);
        formats::applyMoneyFormat(other, 3);
        QCOMPARE(otherSpy.count(), 2);
        formats::applyMoneyFormat(other, 0);
        // Going to 0 changes the decimals and both formats: 2 + 3 = 5.
        QCOMPARE(otherSpy.count(), 5);
    }
};

QTEST_GUILESS_MAIN(FormatsTest)
#include "formats_test.moc"
