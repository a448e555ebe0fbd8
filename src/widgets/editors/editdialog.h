#pragma once
// The base of the editing windows: a modal dialog whose work is a UnitOfWork and which is left
// only through its own buttons.
//
// - "Kaydet" takes what was typed first, however it was pressed (mouse, key, or a tool that
//   presses the button without moving the focus): save() stores an open cell editor's text and
//   the focused editor's text, then saves the work; cancel() drops that text, then cancels.
// - Every other close (the window manager's close box, done(), accept() or reject() called
//   from elsewhere) runs closeRequested(): the "İptal" steps unless the window says otherwise.
//   Escape closes nothing.
// - Once the window goes, its editors are unbound, so that text left in them cannot reach a row
//   after the work has ended.
//
//   TFrm_X::TFrm_X(QWidget *parent)
//       : EditDialog({Frm_DataModule->Tr_Edit, {Frm_DataModule->Tbl_Sefer}}, parent) { ... }
//   void TFrm_X::btn_kaydetClick() { if (save()) leave(QDialog::Accepted); }
//   void TFrm_X::cxButton2Click() { cancel(); leave(QDialog::Rejected); }
//
// A window that checks the row before saving runs takeTypedText(), its checks, then
// work().save(). A window that stays open after "Kaydet" and "Vazgeç" calls save() and cancel()
// without leave(), and overrides closeRequested() to run its "Kapat" (which calls leave(), or
// does not, to stay open). closing() runs once as the window goes (the window's FormClose).

#include <QDialog>

#include "data/unitofwork.h"

class QAbstractButton;
class QKeySequence;

class EditDialog : public QDialog
{
    Q_OBJECT
public:
    ~EditDialog() override;

    UnitOfWork &work() { return m_work; }
    // Closes the window only when it is leaving through one of its ways out; otherwise runs
    // closeRequested().
    void done(int result) override;

protected:
    // Without buttons in the title bar, as the editing windows are.
    static constexpr Qt::WindowFlags editWindowFlags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

    EditDialog(UnitOfWork work, QWidget *parent, Qt::WindowFlags flags = editWindowFlags);

    // Stores what is typed but not yet taken: the open cell editors of the window's grids (any
    // widget offering invokable commitOpenEditor() and discardOpenEditor()), then the focused
    // editor. False when the text does not convert (the editor or grid says so).
    bool takeTypedText();
    // Drops it: open cell editors close without storing their text.
    void dropTypedText();
    // "Kaydet": takeTypedText(), then work().save(how). False when the typed text was refused.
    bool save(UnitOfWork::Reread how = UnitOfWork::Reread::Full);
    // "İptal", "Vazgeç": dropTypedText(), then work().cancel(how).
    void cancel(UnitOfWork::Reread how = UnitOfWork::Reread::Full);
    // Closes the window as one of its ways out.
    void leave(int result);

    // The window is being closed other than through its buttons. By default the "İptal" steps:
    // cancel(), then leave(Rejected). Not calling leave() keeps the window open; an error
    // thrown here is shown and keeps it open too.
    virtual void closeRequested();
    // Runs once as the window goes, before its editors are unbound.
    virtual void closing() {}

    // Entry windows: Enter is turned into Tab before any control sees it (the next editor, or
    // in a grid the next cell).
    void setEnterAsTab(bool on);
    // `key` presses `button` as click() does (nothing while it is disabled); its tooltip names
    // the key, "Sefer Ekle (Ctrl+N)".
    void addButtonShortcut(QAbstractButton *button, const QKeySequence &key);
    // Ctrl+S for "Kaydet".
    void addSaveShortcut(QAbstractButton *button);

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void unbindEditors();

    UnitOfWork m_work;
    bool m_leaving = false;
    bool m_closed = false;
    bool m_enterAsTab = false;
};
