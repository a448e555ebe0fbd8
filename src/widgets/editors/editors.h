#pragma once
// Data-aware editors. Each keeps the raw value (null = empty) in its USER property `value`,
// whose notify signal fires only when the user changed it, so that one class serves a form
// (through FieldLink) and a grid cell (through CellEditor). Typed text is taken when the
// editor is left or Enter is pressed; text that does not convert is refused with the
// component's own message, and the editor keeps the focus with the refused text selected, so
// that the right value is typed over it at once (Escape brings the old value back). In a grid
// cell the grid asks `isInputValid()` and shows the editor's message itself.

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QTime>
#include <QVariant>

#include <functional>

#include "data/datasetmodel.h"
#include "widgets/columns/gridcolumn.h"

class Dataset;
class NumberDefinition;
class QCalendarWidget;
class QFrame;
class QListView;
class QPlainTextEdit;

namespace editors {
// The components' own texts.
QString dateNotConvertedText();   // "Tarih bilgisi çevrilemiyor"
QString timeNotConvertedText();   // "Saat bilgisi çevrilemiyor"
QString numberNotConvertedText(); // "Numerik değer çevrilemiyor"
// Text a list or a mask does not take.
QString invalidInputText();       // "Geçersiz giriş. Değişikliklerin iptali için Escape tuşunu kullanın"
QString todayText();              // "Bugün"
QString clearText();              // "Temizle"
// The money pattern: two decimals with thousands separators.
QString moneyPattern();           // ",0.00 ;-,0.00 "
// Refuses typed text with its message: a conversion text in the general error box, the
// invalid-input text captioned "Uyarı", as the grids show it.
void showRefusal(QWidget *parent, const QString &text);
} // namespace editors

// A line editor over a raw value: subclasses say how a value shows and how text converts.
class ValueLineEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit ValueLineEdit(QWidget *parent = nullptr);

    // What the editor holds now: the typed text converted when it converts, else the value
    // last taken.
    QVariant value() const;
    // A programmatic load: shows the value, emits nothing.
    void setValue(const QVariant &v);
    // The value last taken, whatever is typed.
    QVariant committedValue() const { return m_value; }

    // Whether the typed text converts (an empty text always does).
    bool isInputValid() const;
    // The message that refuses text which does not convert; empty: none.
    QString refusalText() const { return notConvertedText(); }
    // Text was refused and is still shown, waiting to be corrected or escaped.
    bool holdsRefusedText() const { return m_refused; }
    // In a grid cell the grid reports invalid input itself.
    void setReportsErrors(bool on) { m_reportsErrors = on; }
    // Delete empties the whole value (dates, times, lists, masks); where it is off, Delete
    // deletes a character as in any text box.
    void setDeleteEmpties(bool on) { m_deleteEmpties = on; }
    bool deleteEmpties() const { return m_deleteEmpties; }
    bool reportsErrors() const { return m_reportsErrors; }
    // Takes the typed text as the user's value; false when it does not convert. The editor
    // then says so, keeps the text and takes the focus back with the text selected; in a grid
    // cell the text stays for the grid to judge.
    bool commit();
    // The Delete key: empties the value as the user's change.
    void clearValue();
    // Drops what is typed: the editor shows its value again.
    void revert() { refreshText(); }

signals:
    void valueChanged();

protected:
    // The text showing a value, in the editor's current mode (focused or not).
    virtual QString textFor(const QVariant &v) const = 0;
    // The value of a typed text; `ok` false when it does not convert. Text counting as empty
    // (see isEmptyText) never gets here.
    virtual QVariant parse(const QString &text, bool *ok) const = 0;
    virtual bool isEmptyText(const QString &text) const { return text.trimmed().isEmpty(); }
    // The message shown when typed text does not convert; empty: revert silently.
    virtual QString notConvertedText() const { return QString(); }
    // The drop-down, when the editor has one.
    virtual void showPopup() {}
    void addDropDownButton();

    void refreshText();
    // Called with a value the user picked in a pop-up.
    void takeUserValue(const QVariant &v);

    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    QVariant parsedText(bool *ok) const;
    void beginEdit();
    void takeFocusBack();
    void sayRefusalWhenReleased();

    QVariant m_value;
    // The text as the editor itself last showed m_value: a number in the edit format while
    // focused, in the display format otherwise.
    QString m_shownText;
    bool m_typing = false;
    bool m_reportsErrors = true;
    bool m_deleteEmpties = true;
    bool m_committing = false;
    bool m_refused = false;
    bool m_refusalPending = false; // refused on leaving, not yet said
};

class DateEdit : public ValueLineEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    // The calendar pop-up (created when first shown).
    QFrame *popup() const { return m_popup; }
    void showPopup() override;

protected:
    QString textFor(const QVariant &v) const override;
    QVariant parse(const QString &text, bool *ok) const override;
    bool isEmptyText(const QString &text) const override;
    QString notConvertedText() const override { return editors::dateNotConvertedText(); }

private:
    QPointer<QFrame> m_popup;
    QCalendarWidget *m_calendar = nullptr;
};

class TimeEdit : public ValueLineEdit
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget *parent = nullptr);

protected:
    QString textFor(const QVariant &v) const override;
    QVariant parse(const QString &text, bool *ok) const override;
    bool isEmptyText(const QString &text) const override;
    QString notConvertedText() const override { return editors::timeNotConvertedText(); }
};

// A number shown through a shared definition (display format when not focused, edit format
// while focused, following the definition at once) or through a fixed pattern.
class NumberEdit : public ValueLineEdit
{
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);
    void setDefinition(NumberDefinition *definition);
    NumberDefinition *definition() const { return m_definition; }
    // A fixed pattern for both modes; `emptyText` is what an empty value shows.
    void setPattern(const QString &pattern, const QString &emptyText = QString());
    // Money: two decimals, thousands separators, an empty value shown as "0".
    void setMoney();

protected:
    QString textFor(const QVariant &v) const override;
    QVariant parse(const QString &text, bool *ok) const override;
    QString notConvertedText() const override { return editors::numberNotConvertedText(); }
    bool isEmptyText(const QString &text) const override;

private:
    QPointer<NumberDefinition> m_definition;
    QString m_pattern;
    QString m_emptyText;
};

// A drop-down bound to one text column of a dataset: the list follows the dataset, typing
// searches it incrementally, and only a listed value is taken.
class LookupEdit : public ValueLineEdit
{
    Q_OBJECT
public:
    explicit LookupEdit(QWidget *parent = nullptr);
    void setList(Dataset *dataset, const QString &field);
    Dataset *listDataset() const;
    // Horizontal lines between the list's items.
    void setItemLines(bool on) { m_itemLines = on; }
    DatasetModel *listModel() const { return m_model; }
    QListView *popupView() const { return m_view; }
    QFrame *popup() const { return m_popup; }
    void showPopup() override;

protected:
    QString textFor(const QVariant &v) const override;
    QVariant parse(const QString &text, bool *ok) const override;
    QString notConvertedText() const override { return editors::invalidInputText(); }
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(const QString &typed);
    void pick(int row);
    int findPrefix(const QString &typed) const;
    int findExact(const QString &text) const;
    int findRow(const std::function<bool(const QString &folded)> &matches) const;
    QString itemText(int row) const;

    DatasetModel *m_model = nullptr;
    QPointer<QFrame> m_popup;
    QListView *m_view = nullptr;
    bool m_deleting = false;
    bool m_itemLines = false;
};

// Text through an edit mask written as "mask;saveLiterals;blank" ("!\(999\)000-0000;1;_"):
// '0' a digit required, '9' a digit optional, 'L'/'l' a letter, 'A'/'a' a letter or digit,
// 'C'/'c' any character, '#' a digit or sign, '>' '<' case, '\' the next character as it
// stands. Delete clears the whole value. Text whose required places are not all filled is
// refused; a mask left entirely blank is no value.
class MaskEdit : public ValueLineEdit
{
    Q_OBJECT
public:
    explicit MaskEdit(QWidget *parent = nullptr);
    void setEditMask(const QString &mask);
    QString editMask() const { return m_editMask; }
    // The same mask in Qt's notation.
    static QString qtMask(const QString &editMask);

protected:
    QString textFor(const QVariant &v) const override;
    QVariant parse(const QString &text, bool *ok) const override;
    bool isEmptyText(const QString &text) const override;
    QString notConvertedText() const override { return editors::invalidInputText(); }

private:
    QString userCharacters(const QString &text) const;
    QString filledText() const;

    QString m_editMask;
    bool m_saveLiterals = true;
};

// Long text edited in a drop-down area; the line shows its first line.
class MemoEdit : public ValueLineEdit
{
    Q_OBJECT
public:
    explicit MemoEdit(QWidget *parent = nullptr);
    QFrame *popup() const { return m_popup; }
    QPlainTextEdit *popupText() const { return m_text; }
    void showPopup() override;

protected:
    QString textFor(const QVariant &v) const override;
    QVariant parse(const QString &text, bool *ok) const override;

private:
    QPointer<QFrame> m_popup;
    QPlainTextEdit *m_text = nullptr;
};

// Plain text; an empty text is no value. Delete deletes a character, as in any text box.
class TextEdit : public ValueLineEdit
{
    Q_OBJECT
public:
    explicit TextEdit(QWidget *parent = nullptr);

protected:
    QString textFor(const QVariant &v) const override;
    QVariant parse(const QString &text, bool *ok) const override;
};

// A password. What is typed shows as mask characters; a stored value (a hash, never to be
// shown) appears as a fixed row of them while the editor is not focused, and as an empty
// editor while it is: what is typed then replaces it, and nothing typed keeps it.
class PasswordEdit : public ValueLineEdit
{
    Q_OBJECT
public:
    explicit PasswordEdit(QWidget *parent = nullptr);

protected:
    QString textFor(const QVariant &v) const override;
    QVariant parse(const QString &text, bool *ok) const override;
    bool isEmptyText(const QString &text) const override { return text.isEmpty(); }
};

// A fixed list of items with images, each storing its own value; empty until chosen.
class ImageComboEdit : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit ImageComboEdit(QWidget *parent = nullptr);
    void addValueItem(const QIcon &icon, const QString &text, const QVariant &stored);
    // "GÜNDÜZ" stores "1", "GECE" stores "2".
    void setDayNightItems();

    QVariant value() const;
    void setValue(const QVariant &v);

signals:
    void valueChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

// A check box storing either the texts "True"/"False" or a bool; null shows unchecked.
class CheckEdit : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    enum class Storage { Text, Bool };
    explicit CheckEdit(QWidget *parent = nullptr);
    void setStorage(Storage s) { m_storage = s; }
    Storage storage() const { return m_storage; }

    QVariant value() const;
    void setValue(const QVariant &v);

signals:
    void valueChanged();

private:
    Storage m_storage = Storage::Text;
    QVariant m_value;
};

// The grid's in-place editors.
namespace editors {
// Free text of at most maxLength characters (the column's width).
CellEditor textCell(int maxLength);
CellEditor dateCell();
CellEditor timeCell();
CellEditor numberCell(NumberDefinition *definition);
CellEditor moneyCell();
CellEditor lookupCell(Dataset *dataset, const QString &field, bool itemLines = false);
CellEditor maskCell(const QString &editMask);
CellEditor checkCell(CheckEdit::Storage storage);
} // namespace editors
