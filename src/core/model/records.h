#pragma once
// The records of a composed menu: a product line or a dish entry (clsProds), its holder
// (clsBludo) and the ordered collections of holders (colBludo, colRation). They hold
// data only. Holders and collections are shared: what Item and Add hand out is the
// element itself, not a copy.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// One record with named properties; see the menu window for the two roles it plays.
struct clsProds {
    QString ShortName;
    QString FullName;
    QVariant Kod; // keeps the type it was given: the text read from a recipe, a number from a saved menu
    qint32 Num_In_Base = 0; // register numbers, wider than the old 16 bits
    double Brutto = 0;
    double Netto = 0;
    double SV = 0;
    double En = 0;
    QString out;
    QString Num_Norm;
    qint32 ID_MB = 0;
    QString Oform;
    QString ID_Price;
    QString NameND;
    QString ID;
    QString ID_Prod;
    // The unit the recipe counts the line in ("кг", "шт", "л"); empty: kilograms. Read for
    // what the line gives to eat; prices are per the same unit.
    QString Unit;
    // Of a dish entry: the portions planned for it; -1 while none were given (a menu saved
    // before portions were kept reads so).
    qint32 Portions = -1;
};

// Holds exactly one clsProds; reading it when none is held yet makes an empty one.
class clsBludo {
public:
    clsProds& prods()
    {
        if (!m_prods) m_prods = std::make_shared<clsProds>();
        return *m_prods;
    }
    std::shared_ptr<clsProds> prodsRef();
    void setProds(std::shared_ptr<clsProds> p) { m_prods = std::move(p); }

private:
    std::shared_ptr<clsProds> m_prods;
};
using BludoRef = std::shared_ptr<clsBludo>;

// An ordered collection of holders, positions from 1, with optional unique text keys.
class colBludo {
public:
    BludoRef Add(const QString& sKey = {});
    // By 1-based position (a number) or by key (a text). A missing element shows the
    // common error box and gives nothing.
    BludoRef Item(const QVariant& indexOrKey) const;
    int Count() const { return int(m_items.size()); }
    void Remove(const QVariant& indexOrKey);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // A dish's lines read back with a saved menu carry what the dish gave to eat when it was
    // saved (the nutrition module's values, in its order, and the products without a
    // composition then); empty for a dish costed now.
    std::vector<double> keptNutrients;
    QStringList keptMissing;

private:
    int find(const QVariant& indexOrKey) const; // 0-based, -1 when missing
    std::vector<BludoRef> m_items;
    std::vector<QString> m_keys;
};
using ColBludoRef = std::shared_ptr<colBludo>;

// A holder of one dish entry, the element of colRation's second collection.
struct clsRation {
    BludoRef bludo;
};
using RationHolderRef = std::shared_ptr<clsRation>;

// The dish entries of one menu variant. It also declares an ordered collection of
// clsRation holders that nothing in the program fills or reads; it is kept with the
// record all the same, positions from 1 and optional keys like colBludo's.
class colRation {
public:
    colBludo& bludo();
    ColBludoRef bludoRef();
    void setBludo(ColBludoRef c) { m_col = std::move(c); }

    RationHolderRef Add(BludoRef b, const QString& sKey = {});
    RationHolderRef Item(const QVariant& indexOrKey) const;
    int Count() const { return int(m_holders.size()); }
    void Remove(const QVariant& indexOrKey);
    auto begin() const { return m_holders.begin(); }
    auto end() const { return m_holders.end(); }

private:
    int find(const QVariant& indexOrKey) const;
    ColBludoRef m_col;
    std::vector<RationHolderRef> m_holders;
    std::vector<QString> m_keys;
};
using RationRef = std::shared_ptr<colRation>;
