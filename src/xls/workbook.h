#pragma once

#include "sheet.h"
#include "style.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace xls {

namespace detail {
// Shared strings are looked up once per text cell; Qt's string hash costs more than the rest
// of writing the cell, so the table uses a plain multiplicative hash of its own.
struct StringKey
{
    QString text;
    bool operator==(const StringKey &) const = default;
};
size_t qHash(const StringKey &key, size_t seed) noexcept;
} // namespace detail

// An Excel 97-2003 workbook (.xls): sheets of typed cells, a few styles, saved as BIFF8
// records in the "Workbook" stream of an OLE2 compound file.
//
//     xls::Workbook book;
//     xls::Sheet &sheet = book.addSheet("Seferler");
//     sheet.writeText(0, 0, "Tarih", book.style({.bold = true}));
//     sheet.writeDate(1, 0, QDate(2024, 5, 17));
//     book.save(path);
class Workbook
{
public:
    // Called as the file is written; returning false cancels the save.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    Workbook();
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // The id of a style, registered on first use.
    StyleId style(const Style &style);
    // What a registered style looks like; the natural style reads as General.
    Style styleOf(StyleId id) const;

    // Characters Excel does not allow in sheet names become '_', and names are cut to 31
    // characters. A name that is already taken throws xls::Error.
    Sheet &addSheet(const QString &name);
    int sheetCount() const { return int(m_sheets.size()); }
    Sheet &sheet(int index) { return *m_sheets.at(index); }

    // Writes the workbook beside `path` and moves it over `path` only when complete, so a
    // failure or a cancel leaves any old file as it was and no temporary file behind.
    // Returns false when `progress` cancelled. Throws xls::Error with "Export edilecek dosya
    // oluşturulamıyor" when the file cannot be created and "XLS dosyayı kaydederken hata"
    // when writing it fails.
    bool save(const QString &path, const Progress &progress = {});

    // The XF records every workbook carries: General, then the natural date, time and
    // date-and-time styles.
    static constexpr quint16 GeneralXf = 15;
    static constexpr quint16 DateXf = 16;
    static constexpr quint16 TimeXf = 17;
    static constexpr quint16 DateTimeXf = 18;

private:
    friend class Sheet;

    quint32 sharedString(const QString &text);
    quint16 formatIndex(const QString &code);
    QByteArray globals(std::vector<qsizetype> &sheetOffsetAt) const;

    std::vector<std::unique_ptr<Sheet>> m_sheets;
    QList<Style> m_styles;        // cell XF 15 + i
    QList<QString> m_formats;     // FORMAT 164 + i
    QList<QString> m_strings;     // shared string table, in index order
    QHash<detail::StringKey, quint32> m_stringIndex;
    quint32 m_stringReferences = 0;
};

} // namespace xls
