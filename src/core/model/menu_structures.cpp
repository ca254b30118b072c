#include "core/model/menu_structures.h"

QStringList& Menu_Names()
{
    static QStringList names;
    return names;
}

colRation& MenuArray::ration(int i)
{
    if (i < 1) i = 1;
    while (int(m_rations.size()) < i) m_rations.push_back(nullptr);
    RationRef& r = m_rations[size_t(i - 1)];
    if (!r) r = std::make_shared<colRation>();
    return *r;
}

void MenuArray::reset(int count)
{
    m_rations.clear();
    m_rations.resize(size_t(qMax(count, 0)));
}

ColBludoRef LinesArray::ref(int k)
{
    if (k < 1) k = 1;
    while (int(m_lines.size()) < k) m_lines.push_back(nullptr);
    ColBludoRef& c = m_lines[size_t(k - 1)];
    if (!c) c = std::make_shared<colBludo>();
    return c;
}

colBludo& LinesArray::at(int k) { return *ref(k); }

bool LinesArray::isFresh() const { return m_lines.size() == 1 && (!m_lines[0] || m_lines[0]->Count() == 0); }

void LinesArray::makeFresh()
{
    m_lines.clear();
    m_lines.push_back(std::make_shared<colBludo>());
}

int LinesArray::grow()
{
    m_lines.push_back(std::make_shared<colBludo>());
    return int(m_lines.size());
}

void LinesArray::shrink()
{
    if (m_lines.size() <= 1) makeFresh();
    else m_lines.pop_back();
}

void LinesArray::removeAt(int k)
{
    if (k < 1 || k > int(m_lines.size())) return;
    m_lines.erase(m_lines.begin() + (k - 1));
    if (m_lines.empty()) makeFresh();
}

Menu::Menu() { reset(); }

void Menu::reset() { reset(Menu_Names()); }

void Menu::reset(const QStringList& names)
{
    variants.names = names;
    variants.numbers.clear();
    for (int i = 1; i <= names.size(); ++i) variants.numbers.append(QString::number(i));
    rations.reset(int(names.size()));
    lines.makeFresh();
}
