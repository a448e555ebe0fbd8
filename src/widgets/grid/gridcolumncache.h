#pragma once
// The grid model's per-column cache, shared by the model and the cache's own file.

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "widgets/grid/gridmodel.h"

inline const QCollator &turkishCollator()
{
    static const QCollator c(QLocale(QLocale::Turkish, QLocale::Turkey));
    return c;
}

// Per grid column: every source row's distinct-value id, the distinct displayed texts
// (plain and case folded), their Turkish collation rank, and numeric values for sorting
// and sums. Text columns are distinct by text, the others by value.
struct GridModel::ColumnCache
{
    bool valid = false;     // ids, texts and values
    bool hasValues = false; // values alone are enough for sums
    std::vector<int> id;        // per source row
    std::vector<double> values; // per source row; NaN for null (non-text columns only)
    QStringList texts;          // per id
    QStringList folded;         // per id
    std::vector<double> idValue; // per id (non-text columns)
    std::vector<int> uses;      // per id: how many rows hold it
    QHash<QString, int> byText;
    QHash<quint64, int> byValue;
    bool ranked = false;
    std::vector<int> rank;   // per id
    std::vector<int> byRank; // ids in collation order
    // Filter state: pass per id.
    bool filtered = false;
    FilterCondition condition;
    QString foldedCondition;
    std::vector<char> pass;

    void clear() { *this = ColumnCache(); }

    int addDistinct(const QString &text, double value)
    {
        const int n = int(texts.size());
        texts.append(text);
        folded.append(FilterCondition::fold(text));
        idValue.push_back(value);
        uses.push_back(0);
        if (ranked) {
            // Insert in collation order and shift the ranks after it.
            const auto &coll = turkishCollator();
            const auto it = std::lower_bound(byRank.begin(), byRank.end(), n, [&](int a, int) {
                return coll.compare(texts[a], text) < 0;
            });
            const int r = int(it - byRank.begin());
            byRank.insert(it, n);
            for (int &x : rank)
                if (x >= r)
                    ++x;
            rank.push_back(r);
        }
        if (filtered)
            pass.push_back(condition.matches(folded.back(), foldedCondition));
        return n;
    }

    void ensureRanked()
    {
        if (ranked)
            return;
        const auto &coll = turkishCollator();
        const int n = int(texts.size());
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (const QString &t : std::as_const(texts))
            keys.push_back(coll.sortKey(t));
        byRank.resize(n);
        std::iota(byRank.begin(), byRank.end(), 0);
        std::stable_sort(byRank.begin(), byRank.end(),
                         [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
        rank.assign(n, 0);
        for (int i = 0; i < n; ++i)
            rank[byRank[i]] = i;
        ranked = true;
    }

    void setFilter(const FilterCondition &c)
    {
        filtered = true;
        condition = c;
        foldedCondition = FilterCondition::fold(c.text);
        pass.resize(texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            pass[i] = c.matches(folded[i], foldedCondition);
    }
};
