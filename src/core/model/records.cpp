/*
 * Lookup, insertion and removal for two ordered collections, and the lazy creation of the objects
 * their holders share. A collection keeps elements and text keys in two parallel vectors, so Add
 * appends to both and Remove erases the same place in both. Item and Remove turn a position or a
 * key into an index through placeOf and act on that index.
 */
#include "core/model/records.h"

#include "core/app/prompts.h"

// Makes the record on the first request and keeps it, so this pointer and the reference from
// prods() lead to the same object.
std::shared_ptr<clsProds> clsBludo::prodsRef()
{
    if (!m_prods) m_prods = std::make_shared<clsProds>();
    return m_prods;
}

// The key is stored as given, without looking for a duplicate. placeOf stops at the first match,
// so a second element under the same key is reached by position or by iteration.
BludoRef colBludo::Add(const QString& sKey)
{
    auto b = std::make_shared<clsBludo>();
    m_items.push_back(b);
    m_keys.push_back(sKey);
    return b;
}

namespace {
// The 0-based place of a 1-based position (a number) or of a key (a text); -1 when missing.
int placeOf(const QVariant& indexOrKey, const std::vector<QString>& keys, size_t count)
{
    // The type decides, not the content: the text "2" is looked up as a key, the number 2 is the
    // second element.
    if (indexOrKey.typeId() == QMetaType::QString) {
        const QString key = indexOrKey.toString();
        // Elements added without a key store an empty one, so an empty search must not match the
        // first of them.
        if (key.isEmpty()) return -1;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return int(i);
        return -1;
    }
    bool ok = false;
    const qlonglong pos = indexOrKey.toLongLong(&ok);
    // The range is tested in 64 bits before narrowing to int: of three elements, positions 1 to 3
    // give 0 to 2, while 0 and 4 give -1.
    if (!ok || pos < 1 || pos > qlonglong(count)) return -1;
    return int(pos - 1);
}
} // namespace

int colBludo::find(const QVariant& indexOrKey) const { return placeOf(indexOrKey, m_keys, m_items.size()); }

BludoRef colBludo::Item(const QVariant& indexOrKey) const
{
    const int i = find(indexOrKey);
    if (i < 0) {
        // What the collection said when asked for an element it does not have.
        const bool byKey = indexOrKey.typeId() == QMetaType::QString;
        const QString description = byKey ? QStringLiteral("Invalid procedure call or argument") : QStringLiteral("Subscript out of range");
        const int number = byKey ? 5 : 9;
        prompts::Err_Msg(QStringLiteral("Ошибка установки значения в colBludo") + QChar(13) + description + QStringLiteral(" (") +
                             QString::number(number) + QLatin1Char(')'),
                         QStringLiteral("colBludo"), QStringLiteral("Item"), 0);
        return nullptr;
    }
    return m_items[size_t(i)];
}

void colBludo::Remove(const QVariant& indexOrKey)
{
    const int i = find(indexOrKey);
    if (i < 0) return;
    // Both vectors lose the same place, or the later keys would lead to their neighbours.
    // Positions after it move down by one.
    m_items.erase(m_items.begin() + i);
    m_keys.erase(m_keys.begin() + i);
}

colBludo& colRation::bludo() { return *bludoRef(); }

ColBludoRef colRation::bludoRef()
{
    if (!m_col) m_col = std::make_shared<colBludo>();
    return m_col;
}

RationHolderRef colRation::Add(BludoRef b, const QString& sKey)
{
    auto h = std::make_shared<clsRation>();
    h->bludo = std::move(b);
    m_holders.push_back(h);
    m_keys.push_back(sKey);
    return h;
}

int colRation::find(const QVariant& indexOrKey) const { return placeOf(indexOrKey, m_keys, m_holders.size()); }

// A missing element gives null without a message here, unlike colBludo::Item.
RationHolderRef colRation::Item(const QVariant& indexOrKey) const
{
    const int i = find(indexOrKey);
    return i < 0 ? nullptr : m_holders[size_t(i)];
}

void colRation::Remove(const QVariant& indexOrKey)
{
    const int i = find(indexOrKey);
    if (i < 0) return;
    m_holders.erase(m_holders.begin() + i);
    m_keys.erase(m_keys.begin() + i);
}
