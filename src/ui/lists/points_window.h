#pragma once
// The points of sale, kept in the costing base.

#include "ui/lists/name_list_window.h"

#include "core/model/reference_lists.h"

class fReal : public NameListWindow {
    Q_OBJECT
public:
    explicit fReal(QWidget* parent = nullptr);
    void Form_Load() override;

protected:
    void Rename(int row) override;
    void Remove(int row) override;
    void Insert() override;

private:
    void Lists_Changed();
    QList<lists::Point> m_points; // as the list shows them, row by row
    bool m_asking = false;
};
