#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

// A set of texts that keeps insertion order (preset choices and the like). Lookups go through a hash, so
// building a set of n texts costs O(n) even for the hundreds of thousands a profile may carry.
class OrderedStringSet {
public:
    OrderedStringSet() = default;
    OrderedStringSet(std::initializer_list<QString> values) {
        for (const QString& value : values)
            insert(value);
    }
    static OrderedStringSet fromList(const QStringList& values) {
        OrderedStringSet set;
        for (const QString& value : values)
            set.insert(value);
        return set;
    }

    bool insert(const QString& value) {
        if (m_index.contains(value))
            return false;
        m_index.insert(value);
        m_values.append(value);
        return true;
    }
    bool remove(const QString& value) {
        if (!m_index.remove(value))
            return false;
        m_values.removeOne(value);
        return true;
    }
    bool contains(const QString& value) const { return m_index.contains(value); }
    bool isEmpty() const { return m_values.isEmpty(); }
    qsizetype size() const { return m_values.size(); }
    void clear() {
        m_values.clear();
        m_index.clear();
    }

    // Elements in insertion order.
    const QStringList& values() const { return m_values; }
    // Elements in plain character order.
    QStringList sorted() const {
        QStringList copy = m_values;
        std::sort(copy.begin(), copy.end());
        return copy;
    }
    // This set without the elements of other, keeping this set's order.
    OrderedStringSet minus(const OrderedStringSet& other) const {
        OrderedStringSet rest;
        for (const QString& value : m_values)
            if (!other.contains(value))
                rest.insert(value);
        return rest;
    }

    auto begin() const { return m_values.begin(); }
    auto end() const { return m_values.end(); }

    // Same elements, whatever their order.
    friend bool operator==(const OrderedStringSet& a, const OrderedStringSet& b) {
        return a.size() == b.size() &&
               std::all_of(a.begin(), a.end(), [&](const QString& value) { return b.contains(value); });
    }

private:
    QStringList m_values;
    QSet<QString> m_index;
};
