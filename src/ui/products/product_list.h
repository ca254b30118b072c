#pragma once
// The product list of the product window: every product's full name in table order,
// found by typing part of it; a choice makes that product the current one. It closes as
// soon as it loses the focus.

#include <QWidget>

class QLabel;
class QListWidget;
class frmProdNew;

class ProductList : public QWidget {
    Q_OBJECT
public:
    explicit ProductList(frmProdNew* owner);

    // Loads the list and shows the window at a point of the screen.
    void Open_At(const QPoint& global);
    void Form_Load();

    QListWidget* cboProd;
    QLabel* lblBuff;
    QString Search_Text;

    void Choose(int index);        // the product at list index (from 0) made current, then closed
    void Search_Key(int key, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;

private:
    void matchFrom(int from, int step);
    void leave();
    frmProdNew* m_owner;
    bool m_closing = false;
};
