#pragma once
// What every report window shares: a modal window with only the close box, placed on the
// desktop's work area and one pixel wider and taller than it, that sees keys before its
// controls and closes on Escape; FormShow runs at the first showing and FormClose once, on
// whichever way the window goes ("Kapat", Escape, the close box).

#include <QDialog>

class ReportWindow : public QDialog
{
    Q_OBJECT
public:
    ~ReportWindow() override;
    void done(int r) override;

protected:
    explicit ReportWindow(QWidget *parent);

    virtual void FormShow() {}
    virtual void FormClose() {}
    // Text still being typed into the focused editor goes into its field (a button pressed by
    // a shortcut or by click() does not take the focus); false when it does not convert.
    bool commitTypedText();

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_shown = false;
    bool m_closed = false;
};
