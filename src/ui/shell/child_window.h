#pragma once
// What every working window of the main window shares: it is a child of the main
// window's workspace, exists at most once, and remembers its size and position in
// the settings section named after its caption (in twips).

#include <QMdiSubWindow>
#include <QString>

// Set while a window restores its saved geometry, so that the resizes this causes
// are not stored again.
bool& Window_Loading();

// Twips (1440 per logical inch) to pixels of a widget's screen, and back.
int Twips_To_Px(int twips, const QWidget* w = nullptr);
int Px_To_Twips(int px, const QWidget* w = nullptr);

class ChildWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // caption is also the settings section; keepState: "WindowState" is restored and stored too;
    // keepGeometry false: a window that remembers nothing of its size and place.
    ChildWindow(const QString& caption, bool keepState, QWidget* parent = nullptr, bool keepGeometry = true);

    QString section() const { return m_section; }

    // Keeps the window wholly inside the workspace: no larger than it, and placed within it.
    void Fit_In_Workspace();

    // The load handler, run once the window is in the workspace and before it is shown.
    // It starts by restoring the geometry; windows add their own loading after that.
    virtual void Form_Load() { Restore_Geometry(); }

    // The control the keyboard starts in when the window opens (its list, grid or tree): what
    // is typed at once goes there, never nowhere. Empty: the first control that takes focus.
    virtual QWidget* Main_Control() const { return nullptr; }
    // Puts the keyboard in that control.
    void Focus_Main_Control();

protected:
    // The start of the load handler: "WindowState" (when kept), then Height, Width, Top, Left.
    void Restore_Geometry();
    // The end of the resize handler: stores the geometry unless it is being restored.
    void Store_Geometry();
    // Lays the window's controls out for its new size; each window has its own rule.
    virtual void Layout_Controls() {}
    // The window's content: shown whole where the window is large enough, and scrolled where
    // the workspace leaves less room than its least size.
    void Set_Body(QWidget* body);
    // The size the controls are laid out for: the window's own, or its least size where the
    // window is smaller and its content scrolls.
    int Layout_Width() const;
    int Layout_Height() const;
    // The size a window first opens at, and the least at which all its controls can be seen
    // (a stored geometry smaller than that is not used); in pixels. Empty: the size it has.
    virtual QSize Opening_Size() const { return {}; }
    virtual QSize Least_Size() const { return {}; }

    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Form_Resize();

    // The workspace's room for windows (empty outside one).
    QSize room() const;
    void Bound_Body();

    QString m_section;
    bool m_keepState;
    bool m_keepGeometry;
    QWidget* m_content = nullptr;
};
