/*
 * Editors that each hold one QVariant, and the factories that put them into grid cells.
 * ValueLineEdit keeps the stored value beside the text: setValue() loads it from outside without a
 * signal, while typed text goes from commit() through parsedText() to takeUserValue(), which emits
 * valueChanged() when the value differs. The derived editors supply textFor() and parse(), and
 * their pop-ups hand a choice straight to takeUserValue(). Text that does not convert is normally
 * kept and marked refused until it is corrected, reverted or replaced by another value. Editors in
 * grid cells show no message; the CellEditor functions valid and refusal answer for them.
 */
#include "widgets/editors/editors.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/fieldlink.h"
#include "data/formats.h"
#include "widgets/base/messages.h"

namespace editors {

QString dateNotConvertedText() { return QStringLiteral("Tarih bilgisi çevrilemiyor"); }
QString timeNotConvertedText() { return QStringLiteral("Saat bilgisi çevrilemiyor"); }
QString numberNotConvertedText() { return QStringLiteral("Numerik değer çevrilemiyor"); }
QString invalidInputText()
{
    return QStringLiteral("Geçersiz giriş. Değişikliklerin iptali için Escape tuşunu kullanın");
}
QString todayText() { return QStringLiteral("Bugün"); }
QString clearText() { return QStringLiteral("Temizle"); }
QString moneyPattern() { return QStringLiteral(",0.00 ;-,0.00 "); }

// The text itself picks the kind of box, so a caller must pass invalidInputText() unchanged to get
// the milder one.
void showRefusal(QWidget *parent, const QString &text)
{
    if (text == invalidInputText())
        messages::uyari(parent, text);
    else
        messages::errorBox(parent, text);
}

} // namespace editors

namespace {

// Null equals nothing but null: going from 0 or an empty text to no value is a change, and
// takeUserValue() signals it.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

bool hasDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

QString fold(const QString &s)
{
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toLower(s);
}

// A pop-up frame below its editor, kept on the editor's screen.
QFrame *makePopup(QWidget *editor)
{
    // The editor is the parent, so the pop-up is destroyed with it. As a Qt::Popup window it also
    // closes on a click outside.
    auto *popup = new QFrame(editor, Qt::Popup);
    popup->setFrameShape(QFrame::Box);
    // A separate window does not inherit font and palette from its parent; this attribute makes it
    // do so.
    popup->setAttribute(Qt::WA_WindowPropagation);
    return popup;
}

// A small dark triangle, like the drop-down of a combo box.
QIcon dropDownIcon()
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    const QPointF points[] = {{2.0, 4.0}, {10.0, 4.0}, {6.0, 9.0}};
    p.drawPolygon(points, 3);
    return QIcon(pm);
}

void placePopup(QFrame *popup, QWidget *editor)
{
    // The size must be settled first, as the fitting below works with the pop-up's height and
    // width.
    popup->adjustSize();
    QPoint at = editor->mapToGlobal(QPoint(0, editor->height()));
    if (QScreen *screen = editor->screen()) {
        const QRect area = screen->availableGeometry();
        // Without room below, the pop-up goes above the editor. An editor 20 high at y 1000 on a
        // screen ending at 1079 puts a pop-up of 160 at 1020 to 1180, so it moves to 1000 - 160 =
        // 840.
        if (at.y() + popup->height() > area.bottom())
            at.setY(editor->mapToGlobal(QPoint(0, 0)).y() - popup->height());
        // The inner max keeps the upper bound from falling under the lower one, which std::clamp
        // does not allow. A pop-up wider than the screen starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
}

} // namespace

// ---------------------------------------------------------------------------------------------

ValueLineEdit::ValueLineEdit(QWidget *parent) : QLineEdit(parent)
{
    // textEdited comes from the user's typing but not from setText(), so refreshing the text or
    // completing a lookup does not start an edit.
    connect(this, &QLineEdit::textEdited, this, &ValueLineEdit::beginEdit);
}

// The first keystroke puts a bound dataset row into edit state, as typing does in any
// data-aware editor; a row that refuses changes says so at once and the text goes back.
void ValueLineEdit::beginEdit()
{
    // Set before edit(): if the row's change of state loads the same value again, setValue() sees
    // the flag and leaves the typed text alone.
    m_typing = true;
    FieldLink *link = FieldLink::of(this);
    auto *dataset = link ? qobject_cast<Dataset *>(link->record()) : nullptr;
    // Nothing to start for an unbound editor, for a row already being edited or inserted, or when
    // there is no current row.
    if (!dataset || dataset->state() != DataState::Browse || !dataset->hasCurrent())
        return;
    try {
        dataset->edit();
    } catch (const std::exception &e) {
        m_typing = false;
        refreshText();
        DatasetModel::reportError(fb::messageOf(e));
    }
}

QVariant ValueLineEdit::parsedText(bool *ok) const
{
    const QString t = text();
    *ok = true;
    // Text left as it was shown keeps the value as it is (a time's seconds, a number's
    // decimals beyond the format). The text shown is compared, not the current mode's: on
    // leaving, a number still shows its edit text while the mode is already the display one.
    if (t == m_shownText || t == textFor(m_value))
        return m_value;
    // This comes after the comparison with the shown text on purpose: a null amount shown as "0"
    // has already been returned as null and is not parsed into the number 0.
    if (isEmptyText(t))
        return QVariant();
    return parse(t, ok);
}

// Reads what is typed without storing it. Text that does not convert yet, such as a half-typed
// date, gives the last stored value.
QVariant ValueLineEdit::value() const
{
    bool ok = false;
    const QVariant v = parsedText(&ok);
    return ok ? v : m_value;
}

// Loads a value from outside, so valueChanged() is not emitted. A different value replaces
// whatever was being typed, refused text included.
void ValueLineEdit::setValue(const QVariant &v)
{
    const bool same = sameValue(v, m_value);
    // A null that still carries a type becomes a plain invalid QVariant, so m_value has one form
    // of "no value".
    m_value = v.isNull() ? QVariant() : v;
    // Loading the same value again (the row changed state) keeps what is being typed.
    if (same && m_typing)
        return;
    m_typing = false;
    refreshText();
}

bool ValueLineEdit::isInputValid() const
{
    bool ok = false;
    parsedText(&ok);
    return ok;
}

// Shows the stored value again and gives up any typed or refused text, so call it only once that
// text has been taken or may be lost.
void ValueLineEdit::refreshText()
{
    m_typing = false;
    m_refused = false;
    const QString t = textFor(m_value);
    // setText() clears the undo history and the selection and moves the cursor, so it is skipped
    // when the text is already right.
    if (t != text())
        setText(t);
    // Read back instead of copying t, because an input mask adds its own characters: an empty date
    // leaves "..", and parsedText() must recognise that as untouched.
    m_shownText = text();
}

// Takes the typed text as the value. True means nothing stands in the way of going on; false means
// the text was refused and is still in the editor.
bool ValueLineEdit::commit()
{
    // The message box below runs its own event loop, and a focus change during it can lead back
    // here. Such a call must not open a second box.
    if (m_committing)
        return true;
    bool ok = false;
    const QVariant v = parsedText(&ok);
    if (ok) {
        takeUserValue(v);
        return true;
    }
    // In a grid cell the text stays for the grid, which says so itself.
    if (!m_reportsErrors)
        return false;
    const QString message = notConvertedText();
    // With no message to give, the old text comes back and the caller may go on.
    if (message.isEmpty()) {
        refreshText();
        return true;
    }
    // Never dropped without a word: the clerk reads why, and finds the text selected in its
    // editor, ready to be typed over. Should the focus have gone on meanwhile (the editor was
    // left with the mouse), it comes back once the message is answered.
    m_refused = true;
    // The refusal is being said now, so a waiting sayRefusalWhenReleased() must not say it a
    // second time.
    m_refusalPending = false;
    m_committing = true;
    editors::showRefusal(window(), message);
    m_committing = false;
    if (hasFocus())
        selectAll();
    // Deferred to the event loop, since commit() may be running inside a focus change that has to
    // finish before the focus can be moved again.
    QTimer::singleShot(0, this, &ValueLineEdit::takeFocusBack);
    return false;
}

void ValueLineEdit::takeFocusBack()
{
    // Things may have changed before the timer ran: a refresh clears m_refused, the window's
    // closing switches the reports off, and a hidden or disabled editor cannot hold the focus.
    if (!m_refused || !m_reportsErrors || !isVisible() || !isEnabled())
        return;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    selectAll();
}

void ValueLineEdit::takeUserValue(const QVariant &v)
{
    // Compared before m_value is overwritten. The signal goes out last, so a slot that reads
    // value() or the text finds both already updated.
    const bool changed = !sameValue(v, m_value);
    m_value = v.isNull() ? QVariant() : v;
    refreshText();
    if (changed)
        emit valueChanged();
}

void ValueLineEdit::clearValue()
{
    takeUserValue(QVariant());
}

void ValueLineEdit::addDropDownButton()
{
    QAction *drop = addAction(dropDownIcon(), QLineEdit::TrailingPosition);
    connect(drop, &QAction::triggered, this, [this] {
        // The focus moves here first, so that the editor being left gets its focusOutEvent()
        // before the pop-up opens.
        setFocus(Qt::MouseFocusReason);
        showPopup();
    });
}

void ValueLineEdit::keyPressEvent(QKeyEvent *e)
{
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Delete empties the whole value rather than one character. Editors that call
    // setDeleteEmpties(false) get the ordinary Delete.
    if (e->key() == Qt::Key_Delete && plain && m_deleteEmpties) {
        clearValue();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        showPopup();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The result is not used: Enter goes on to QLineEdit whether or not the text was taken.
        commit();
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Escape is used up only while there is text to revert. Pressed again, it finds the stored
    // text and passes on to the base class.
    if (e->key() == Qt::Key_Escape && text() != textFor(m_value)) {
        refreshText();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void ValueLineEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Refused text waits to be typed over; text typed before another window took the
    // activation is still the clerk's.
    if (m_refused) {
        selectAll();
        return;
    }
    // Coming back from a pop-up, or from another window in the middle of typing, must not wipe the
    // text.
    if (e->reason() == Qt::PopupFocusReason || (e->reason() == Qt::ActiveWindowFocusReason && m_typing))
        return;
    refreshText();
}

void ValueLineEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Opening one of our pop-ups is not leaving the editor.
    if (e->reason() == Qt::PopupFocusReason || QApplication::activePopupWidget())
        return;
    // Nor is another window (a message box among them) taking the activation: text that does
    // not convert is judged when the editor is really left.
    const bool valid = isInputValid();
    // Text that does convert is taken even when only the activation moves to another window.
    if (e->reason() == Qt::ActiveWindowFocusReason && !valid)
        return;
    if (!valid && m_reportsErrors && !notConvertedText().isEmpty()
        && QApplication::mouseButtons() != Qt::NoButton) {
        // Left with the mouse: said once the button is released, since a box shown from within
        // the press would leave a pressed button half pressed. A "Kaydet" clicked meanwhile
        // finds the text refused and says so itself.
        m_refused = true;
        m_refusalPending = true;
        sayRefusalWhenReleased();
        return;
    }
    // hasFocus() is already false here, so the refresh puts a number with a definition into its
    // display form.
    if (commit())
        refreshText();
}

// Looks again every 50 ms while a mouse button is down, then lets commit() show the message. It
// gives up if the text has been refreshed or the refusal said in the meantime. With the editor as
// context object, the timer dies with it.
void ValueLineEdit::sayRefusalWhenReleased()
{
    QTimer::singleShot(QApplication::mouseButtons() == Qt::NoButton ? 0 : 50, this, [this] {
        if (!m_refused || !m_refusalPending)
            return;
        if (QApplication::mouseButtons() != Qt::NoButton)
            sayRefusalWhenReleased();
        else
            commit();
    });
}

// ---------------------------------------------------------------------------------------------

DateEdit::DateEdit(QWidget *parent) : ValueLineEdit(parent)
{
    // In a Qt mask 9 is a digit that must be there, so hasAcceptableInput() is false until all
    // eight are typed.
    setInputMask(QStringLiteral("99.99.9999;_"));
    addDropDownButton();
    // Records the empty mask's text as the shown one, so an editor nobody touched still reads as
    // null.
    refreshText();
}

QString DateEdit::textFor(const QVariant &v) const
{
    return v.isNull() ? QString() : formats::date(v.toDate());
}

QVariant DateEdit::parse(const QString &text, bool *ok) const
{
    // Only what the mask allows, all of it: a half-typed date is no date.
    if (!hasAcceptableInput()) {
        *ok = false;
        return QVariant();
    }
    // The mask counts digits and knows no calendar: 31.02.2024 fits it, and the decision is left
    // to parseDate().
    const QDate d = formats::parseDate(text, ok);
    return *ok ? QVariant(d) : QVariant();
}

bool DateEdit::isEmptyText(const QString &text) const
{
    // The mask's dots are always part of the text, so an empty date reads ".." and not "". Having
    // no digit at all is what means null.
    return !hasDigit(text);
}

void DateEdit::showPopup()
{
    // Built on first use and kept; later calls only select the date and place the pop-up again.
    if (!m_popup) {
        m_popup = makePopup(this);
        m_popup->setObjectName(QStringLiteral("datePopup"));
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(2, 2, 2, 2);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(m_calendar);
        auto *buttons = new QHBoxLayout;
        auto *today = new QPushButton(editors::todayText(), m_popup);
        auto *clear = new QPushButton(editors::clearText(), m_popup);
        today->setObjectName(QStringLiteral("todayButton"));
        clear->setObjectName(QStringLiteral("clearButton"));
        buttons->addStretch();
        buttons->addWidget(today);
        buttons->addWidget(clear);
        buttons->addStretch();
        layout->addLayout(buttons);
        // Every choice in the pop-up ends here and skips parse(), as it is already a date or null.
        // The connections below copy the lambda, which holds nothing but this, so it may outlive
        // the call.
        auto choose = [this](const QVariant &v) {
            m_popup->hide();
            takeUserValue(v);
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, [choose](QDate d) { choose(d); });
        // A double click can report the same day through both signals. The second finds the value
        // unchanged and emits nothing.
        connect(m_calendar, &QCalendarWidget::activated, this, [choose](QDate d) { choose(d); });
        connect(today, &QPushButton::clicked, this, [choose] { choose(QDate::currentDate()); });
        connect(clear, &QPushButton::clicked, this, [choose] { choose(QVariant()); });
    }
    const QVariant v = value();
    // With no value the calendar opens on today, but that is just a selection: nothing is stored
    // until a day or button is pressed.
    m_calendar->setSelectedDate(v.isNull() ? QDate::currentDate() : v.toDate());
    placePopup(m_popup, this);
    // The pop-up reason tells focusOutEvent() that the editor is not being left, so half-typed
    // text is not judged now.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

// ---------------------------------------------------------------------------------------------

TimeEdit::TimeEdit(QWidget *parent) : ValueLineEdit(parent)
{
    // There is no place for seconds. A stored 07:30:45 left untouched still keeps them, because
    // parsedText() compares texts before it parses.
    setInputMask(QStringLiteral("99:99;_"));
    refreshText();
}

QString TimeEdit::textFor(const QVariant &v) const
{
    return v.isNull() ? QString() : formats::time(v.toTime(), false);
}

QVariant TimeEdit::parse(const QString &text, bool *ok) const
{
    // "00:3_" is not three minutes past midnight.
    if (!hasAcceptableInput()) {
        *ok = false;
        return QVariant();
    }
    const QTime t = formats::parseTime(text, ok);
    return *ok ? QVariant(t) : QVariant();
}

bool TimeEdit::isEmptyText(const QString &text) const
{
    return !hasDigit(text);
}

// ---------------------------------------------------------------------------------------------

NumberEdit::NumberEdit(QWidget *parent) : ValueLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Amounts are edited digit by digit; a stray Delete must not wipe a stored tonnage.
    setDeleteEmpties(false);
}

// A definition and a pattern exclude each other, so setting one drops the other. With null and no
// pattern, numbers use the plain format.
void NumberEdit::setDefinition(NumberDefinition *definition)
{
    // Without this the former definition would go on refreshing the editor, losing what is being
    // typed.
    if (m_definition)
        disconnect(m_definition, nullptr, this, nullptr);
    m_definition = definition;
    m_pattern.clear();
    if (definition)
        connect(definition, &NumberDefinition::changed, this, &NumberEdit::refreshText);
    refreshText();
}

void NumberEdit::setPattern(const QString &pattern, const QString &emptyText)
{
    // Must come before the assignment below, as setDefinition() clears m_pattern.
    setDefinition(nullptr);
    m_pattern = pattern;
    m_emptyText = emptyText;
    refreshText();
}

void NumberEdit::setMoney()
{
    // A null amount is shown as "0" yet stays null as long as the text is left as shown.
    setPattern(editors::moneyPattern(), QStringLiteral("0"));
}

QString NumberEdit::textFor(const QVariant &v) const
{
    if (v.isNull())
        return m_emptyText;
    const double d = v.toDouble();
    // Only a definition has two forms, one to type in and one to read. A pattern looks the same
    // with and without the focus.
    if (m_definition)
        return hasFocus() ? m_definition->edit(d) : m_definition->display(d);
    if (!m_pattern.isEmpty())
        return formats::pattern(d, m_pattern);
    return formats::number(d, -1);
}

QVariant NumberEdit::parse(const QString &text, bool *ok) const
{
    double d = 0;
    *ok = formats::parseNumber(text, &d);
    return *ok ? QVariant(d) : QVariant();
}

bool NumberEdit::isEmptyText(const QString &text) const
{
    // A field wiped clean means no value, not zero.
    return text.trimmed().isEmpty();
}

// ---------------------------------------------------------------------------------------------

LookupEdit::LookupEdit(QWidget *parent) : ValueLineEdit(parent)
{
    addDropDownButton();
    // Connected after the base class's beginEdit(), and Qt calls slots in that order, so the row
    // is asked to go into edit state before the text is completed.
    connect(this, &QLineEdit::textEdited, this, &LookupEdit::search);
}

// Replaces the list together with its model. A pop-up view that exists is switched over at once;
// otherwise showPopup() hands it the model when it builds the view.
void LookupEdit::setList(Dataset *dataset, const QString &field)
{
    delete m_model;
    m_model = new DatasetModel(dataset, this);
    m_model->setFields({field});
    if (m_view)
        m_view->setModel(m_model);
}

Dataset *LookupEdit::listDataset() const
{
    return m_model ? m_model->dataset() : nullptr;
}

// Needs a model and a row within it, which the callers make sure of first.
QString LookupEdit::itemText(int row) const
{
    return m_model->index(row, 0).data(Qt::EditRole).toString();
}

// The first row whose folded text passes, fetching on as far as needed: a value not fetched
// yet is still listed. A fetch that fails is reported by the model and ends the search.
int LookupEdit::findRow(const std::function<bool(const QString &folded)> &matches) const
{
    if (!m_model)
        return -1;
    for (int r = 0;; ++r) {
        if (r >= m_model->rowCount()) {
            if (!m_model->canFetchMore({}))
                return -1;
            m_model->fetchMore({});
            // A fetch that brought no row ends the search here; going on would read a row beyond
            // the end.
            if (r >= m_model->rowCount())
                return -1;
        }
        if (matches(fold(itemText(r))))
            return r;
    }
}

QString LookupEdit::textFor(const QVariant &v) const
{
    return v.isNull() ? QString() : v.toString();
}

int LookupEdit::findExact(const QString &text) const
{
    const QString wanted = fold(text);
    return findRow([&](const QString &item) { return item == wanted; });
}

// An empty prefix matches the first row. Text that matches nothing makes findRow() fetch the list
// to its end.
int LookupEdit::findPrefix(const QString &typed) const
{
    const QString wanted = fold(typed);
    return findRow([&](const QString &item) { return item.startsWith(wanted); });
}

// The whole text must equal an item, ignoring case; a beginning is not enough. The item's own
// spelling becomes the value: typing "demir" stores "DEMİR".
QVariant LookupEdit::parse(const QString &text, bool *ok) const
{
    const int row = findExact(text);
    *ok = row >= 0;
    return *ok ? QVariant(itemText(row)) : QVariant();
}

void LookupEdit::search(const QString &typed)
{
    if (typed.isEmpty() || m_deleting)
        return;
    const int row = findPrefix(typed);
    if (row < 0)
        return;
    const QString item = itemText(row);
    setText(item);
    // Selects the completed part backwards, leaving the cursor after the typed letters. For "dem"
    // completed to "DEMİR" the call is setSelection(5, -2): "İR" is selected, the cursor stands at
    // 3, and the next key types over the rest.
    setSelection(int(item.size()), -int(item.size() - typed.size()));
    if (m_view)
        m_view->setCurrentIndex(m_model->index(row, 0));
}

// A row of -1, as from a list without a current item, just closes the pop-up.
void LookupEdit::pick(int row)
{
    if (m_popup)
        m_popup->hide();
    if (row >= 0 && m_model && row < m_model->rowCount())
        takeUserValue(itemText(row));
}

void LookupEdit::keyPressEvent(QKeyEvent *e)
{
    // Backspace takes back the completed part instead of completing it again.
    m_deleting = e->key() == Qt::Key_Backspace;
    ValueLineEdit::keyPressEvent(e);
    // textEdited is emitted within the call above, so search() has already seen the flag.
    m_deleting = false;
}

void LookupEdit::showPopup()
{
    if (!m_model)
        return;
    if (!m_popup) {
        m_popup = makePopup(this);
        m_popup->setObjectName(QStringLiteral("lookupPopup"));
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new QListView(m_popup);
        m_view->setObjectName(QStringLiteral("lookupList"));
        m_view->setModel(m_model);
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_view->setUniformItemSizes(true);
        m_view->setFrameShape(QFrame::NoFrame);
        // Read once, when the view is built, so setItemLines() has to be called before the first
        // showPopup().
        if (m_itemLines)
            m_view->setStyleSheet(QStringLiteral("QListView::item { border-bottom: 1px solid palette(mid); }"));
        layout->addWidget(m_view);
        m_view->installEventFilter(this);
        connect(m_view, &QListView::clicked, this, [this](const QModelIndex &i) { pick(i.row()); });
    }
    // An empty list has no row to measure and hints -1, so the font's height steps in.
    const int rowHeight = std::max(m_view->sizeHintForRow(0), fontMetrics().height() + 2);
    // Counts the rows fetched so far and keeps to between 1 and 8: three rows of 20 pixels give a
    // pop-up 64 high, and a longer list scrolls.
    const int rows = std::clamp(m_model->rowCount(), 1, 8);
    m_popup->setFixedSize(std::max(width(), 120), rowHeight * rows + 4);
    int current = findPrefix(text());
    if (text().isEmpty())
        current = -1;
    // When nothing matches, the first row becomes current, so Enter picks that one.
    m_view->setCurrentIndex(current >= 0 ? m_model->index(current, 0) : m_model->index(0, 0));
    placePopup(m_popup, this);
    m_view->setFocus(Qt::PopupFocusReason);
}

// The list has the focus while the pop-up is open, so its keys are sorted here: Enter picks,
// Escape closes without a choice, movement stays with the list, and typing goes to the editor.
bool LookupEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick(m_view->currentIndex().row());
            return true;
        case Qt::Key_Escape:
            m_popup->hide();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return false;
        default:
            // Typing goes on in the editor, whose search moves the list along.
            if (!k->text().isEmpty() || k->key() == Qt::Key_Backspace) {
                keyPressEvent(k);
                return true;
            }
            return false;
        }
    }
    return ValueLineEdit::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

MaskEdit::MaskEdit(QWidget *parent) : ValueLineEdit(parent) {}

// Translates an edit mask of the form "mask;save literals;blank" into Qt's. With blank "_",
// "!(999) 000 00 00;1;_" becomes "(000) 999 99 99;_": the "!" goes, the optional and required
// digits swap signs, and the brackets and spaces stay as literals.
QString MaskEdit::qtMask(const QString &editMask)
{
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QString mask = parts.value(0);
    const QString blank = parts.size() > 2 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral("_");
    static const QString qtSpecials = QStringLiteral("AaNnXx90Dd#HhBb><!\\");
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // A literal that Qt would read as a mask character gets a backslash: a plain D comes out
        // as \D.
        auto literal = [&](QChar l) {
            if (qtSpecials.contains(l))
                out += QLatin1Char('\\');
            out += l;
        };
        switch (c.unicode()) {
        // Dropped, because in a Qt mask "!" has another meaning: it ends case conversion.
        case '!': break;
        // 0 and 9 trade places: here 0 is the digit that must be typed and 9 the optional one, and
        // in Qt it is the reverse.
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '#': out += QLatin1Char('#'); break;
        case '>': out += QLatin1Char('>'); break;
        case '<':
            // "<>" together ends case conversion, for which Qt has the single sign "!". Both
            // characters are used up.
            if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++i;
            } else {
                out += QLatin1Char('<');
            }
            break;
        case '\\':
            // The next character is taken literally whatever it is. A backslash at the very end
            // has nothing to escape and is left out.
            if (i + 1 < mask.size())
                literal(mask[++i]);
            break;
        case '/': literal(QLatin1Char('.')); break;
        case '_': literal(QLatin1Char(' ')); break;
        default: literal(c); break;
        }
    }
    return out + QLatin1Char(';') + blank;
}

void MaskEdit::setEditMask(const QString &mask)
{
    m_editMask = mask;
    const QStringList parts = mask.split(QLatin1Char(';'));
    // Only a second part of "0" stores the bare characters. If the part is missing or anything
    // else, the literals are stored too.
    m_saveLiterals = parts.size() < 2 || parts[1].trimmed() != QLatin1String("0");
    setInputMask(qtMask(mask));
    // Lays the stored value out again under the new mask.
    refreshText();
}

// The characters the user typed, in order, without the mask's literals and blanks.
QString MaskEdit::userCharacters(const QString &text) const
{
    if (inputMask().isEmpty())
        return text;
    // Mask and text are walked side by side, so the text must have a character for every place, as
    // filledText() gives. Mask "(000) 999" with "(  5) 321" yields "5321".
    const QString mask = inputMask().section(QLatin1Char(';'), 0, 0);
    QString out;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < mask.size() && pos < text.size(); ++i) {
        const QChar m = mask[i];
        // Case signs take no place in the text, so pos must not move for them.
        if (m == QLatin1Char('>') || m == QLatin1Char('<') || m == QLatin1Char('!'))
            continue;
        const bool literal = m == QLatin1Char('\\') || !QStringLiteral("AaNnXx90Dd#HhBb").contains(m);
        // An escaped literal is two characters in the mask but one in the text.
        if (m == QLatin1Char('\\'))
            ++i;
        const QChar c = text[pos++];
        if (!literal && c != QLatin1Char(' '))
            out += c;
    }
    return out;
}

QString MaskEdit::textFor(const QVariant &v) const
{
    return v.isNull() ? QString() : v.toString();
}

// Every place of the mask, unfilled ones as blanks (QLineEdit::text() drops them).
QString MaskEdit::filledText() const
{
    QString full = displayText();
    const QString blank = inputMask().section(QLatin1Char(';'), 1, 1);
    // If the mask names no blank there is nothing to replace, and blank.at(0) would have no
    // character to read.
    if (!blank.isEmpty())
        full.replace(blank.at(0), QLatin1Char(' '));
    return full;
}

QVariant MaskEdit::parse(const QString &text, bool *ok) const
{
    *ok = true;
    if (inputMask().isEmpty())
        return text;
    // Every required place filled, or the text is refused: a telephone number without its
    // last digits is no number.
    if (!hasAcceptableInput()) {
        *ok = false;
        return QVariant();
    }
    // For "(  5) 321" the first form keeps brackets and spaces as they stand, and the second
    // stores "5321".
    return m_saveLiterals ? filledText() : userCharacters(filledText());
}

bool MaskEdit::isEmptyText(const QString &text) const
{
    if (inputMask().isEmpty())
        return text.isEmpty();
    // Literals do not count as input: a mask showing just its brackets and blanks is empty and
    // becomes null.
    return userCharacters(filledText()).trimmed().isEmpty();
}

// ---------------------------------------------------------------------------------------------

MemoEdit::MemoEdit(QWidget *parent) : ValueLineEdit(parent)
{
    // The line shows no more than the beginning of the text, so editing is done in the pop-up.
    setReadOnly(true);
    addDropDownButton();
}

QString MemoEdit::textFor(const QVariant &v) const
{
    if (v.isNull())
        return QString();
    const QString s = v.toString();
    const qsizetype nl = s.indexOf(QLatin1Char('\n'));
    // "a\r\nb" is shown as "a …"; the carriage return before the break is removed as well.
    return nl < 0 ? s : s.left(nl).remove(QLatin1Char('\r')) + QStringLiteral(" …");
}

QVariant MemoEdit::parse(const QString &, bool *ok) const
{
    *ok = true;
    // The shown line may be shortened, so it is not used as a value; storing it would cut the memo
    // down to its first line.
    return committedValue();
}

void MemoEdit::showPopup()
{
    if (!m_popup) {
        m_popup = makePopup(this);
        m_popup->setObjectName(QStringLiteral("memoPopup"));
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(2, 2, 2, 2);
        m_text = new QPlainTextEdit(m_popup);
        // Tab moves on to the buttons instead of going into the text.
        m_text->setTabChangesFocus(true);
        layout->addWidget(m_text);
        auto *buttons = new QHBoxLayout;
        auto *ok = new QPushButton(QStringLiteral("Tamam"), m_popup);
        auto *cancel = new QPushButton(QStringLiteral("İptal"), m_popup);
        ok->setObjectName(QStringLiteral("okButton"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, [this] {
            m_popup->hide();
            const QString t = m_text->toPlainText();
            // An emptied memo is stored as null, not as an empty text.
            takeUserValue(t.isEmpty() ? QVariant() : QVariant(t));
        });
        connect(cancel, &QPushButton::clicked, m_popup, &QWidget::hide);
    }
    // Filled from the stored value at each opening, so text left behind by a cancel or a click
    // outside does not come back.
    m_text->setPlainText(committedValue().toString());
    m_popup->setFixedSize(std::max(width(), 240), 160);
    placePopup(m_popup, this);
    m_text->setFocus(Qt::PopupFocusReason);
}

// ---------------------------------------------------------------------------------------------

TextEdit::TextEdit(QWidget *parent) : ValueLineEdit(parent)
{
    // Delete removes a character, as in any text field, instead of emptying the value.
    setDeleteEmpties(false);
}

QString TextEdit::textFor(const QVariant &v) const
{
    return v.isNull() ? QString() : v.toString();
}

QVariant TextEdit::parse(const QString &text, bool *ok) const
{
    *ok = true;
    return text;
}

// ---------------------------------------------------------------------------------------------

PasswordEdit::PasswordEdit(QWidget *parent) : ValueLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setDeleteEmpties(false);
}

QString PasswordEdit::textFor(const QVariant &v) const
{
    // Characters nobody types, so that the stand-in is never taken for a password.
    return v.isNull() || hasFocus() ? QString() : QString(8, QChar(0x2022));
}

QVariant PasswordEdit::parse(const QString &text, bool *ok) const
{
    *ok = true;
    return text;
}

// ---------------------------------------------------------------------------------------------

namespace {

QIcon shiftIcon(bool night)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (night) {
        p.setBrush(QColor(0x3a, 0x4a, 0x8a));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        // Erases a second, shifted circle from the first, which leaves a crescent on the
        // transparent ground.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(QRectF(6, 0, 11, 11));
    } else {
        p.setBrush(QColor(0xf2, 0xb1, 0x1b));
        p.drawEllipse(QRectF(3, 3, 10, 10));
    }
    return QIcon(pm);
}

} // namespace

ImageComboEdit::ImageComboEdit(QWidget *parent) : QComboBox(parent)
{
    // activated reports the user's choices but not setCurrentIndex(), so setValue() raises no
    // signal.
    connect(this, &QComboBox::activated, this, [this] { emit valueChanged(); });
}

void ImageComboEdit::addValueItem(const QIcon &icon, const QString &text, const QVariant &stored)
{
    // QComboBox selects the first item added to an empty box. Putting the value back keeps a null
    // shown as no selection.
    const QVariant keep = value();
    addItem(icon, text, stored);
    setValue(keep);
}

void ImageComboEdit::setDayNightItems()
{
    addValueItem(shiftIcon(false), QStringLiteral("GÜNDÜZ"), QStringLiteral("1"));
    addValueItem(shiftIcon(true), QStringLiteral("GECE"), QStringLiteral("2"));
}

QVariant ImageComboEdit::value() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void ImageComboEdit::setValue(const QVariant &v)
{
    // The value is looked up as trimmed text, so a number 1 or "1 " finds the item stored as "1".
    // Items therefore need text as their stored value. An unknown value selects nothing.
    setCurrentIndex(v.isNull() ? -1 : findData(v.toString().trimmed()));
}

void ImageComboEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Delete && currentIndex() >= 0) {
        setCurrentIndex(-1);
        // Emitted by hand, as setCurrentIndex() does not raise activated.
        emit valueChanged();
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------

CheckEdit::CheckEdit(QWidget *parent) : QCheckBox(parent)
{
    // clicked comes from the user and not from setChecked(), so loading a value raises no signal.
    // The click stores the value in the form the field keeps, text or bool.
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        m_value = m_storage == Storage::Text ? QVariant(on ? QStringLiteral("True") : QStringLiteral("False"))
                                             : QVariant(on);
        emit valueChanged();
    });
}

QVariant CheckEdit::value() const
{
    return m_value;
}

void CheckEdit::setValue(const QVariant &v)
{
    // The value is kept apart from the tick: a null looks unticked, yet value() returns null until
    // the box is clicked.
    m_value = v.isNull() ? QVariant() : v;
    bool on = false;
    if (v.typeId() == QMetaType::QString)
        on = v.toString().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    else if (!v.isNull())
        on = v.toBool();
    setChecked(on);
}

// ---------------------------------------------------------------------------------------------

namespace editors {

namespace {

// Builds the CellEditor for any ValueLineEdit type. The setup is copied into create and runs for
// each new editor, so whatever it captures must still hold when a cell is opened later.
template <class E, class Setup> CellEditor lineCell(Setup setup)
{
    CellEditor c;
    c.create = [setup](QWidget *parent) -> QWidget * {
        auto *e = new E(parent);
        e->setFrame(false);
        // In a cell, commit() then just returns false for text that does not convert, without a
        // box or a grab for the focus; valid and refusal below tell the caller why.
        e->setReportsErrors(false);
        setup(e);
        return e;
    };
    c.valid = [](const QWidget *w) {
        const auto *e = qobject_cast<const ValueLineEdit *>(w);
        return !e || e->isInputValid();
    };
    c.refusal = [](const QWidget *w) {
        const auto *e = qobject_cast<const ValueLineEdit *>(w);
        return e ? e->refusalText() : QString();
    };
    return c;
}

} // namespace

// A plain QLineEdit takes any text, so valid and refusal are not set here.
CellEditor textCell(int maxLength)
{
    CellEditor c;
    c.create = [maxLength](QWidget *parent) -> QWidget * {
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        e->setMaxLength(maxLength);
        return e;
    };
    return c;
}

CellEditor dateCell()
{
    return lineCell<DateEdit>([](DateEdit *) {});
}

CellEditor timeCell()
{
    return lineCell<TimeEdit>([](TimeEdit *) {});
}

CellEditor numberCell(NumberDefinition *definition)
{
    // A cell may be opened long after this call. If the definition is gone by then, the pointer is
    // null and the editor falls back to the plain number format.
    QPointer<NumberDefinition> def(definition);
    return lineCell<NumberEdit>([def](NumberEdit *e) { e->setDefinition(def); });
}

CellEditor moneyCell()
{
    return lineCell<NumberEdit>([](NumberEdit *e) { e->setMoney(); });
}

CellEditor lookupCell(Dataset *dataset, const QString &field, bool itemLines)
{
    QPointer<Dataset> ds(dataset);
    return lineCell<LookupEdit>([ds, field, itemLines](LookupEdit *e) {
        // If the dataset no longer exists the editor has no list: no completion, no pop-up, and
        // new text is not accepted.
        if (ds)
            e->setList(ds, field);
        e->setItemLines(itemLines);
    });
}

CellEditor maskCell(const QString &editMask)
{
    return lineCell<MaskEdit>([editMask](MaskEdit *e) { e->setEditMask(editMask); });
}

CellEditor checkCell(CheckEdit::Storage storage)
{
    CellEditor c;
    c.create = [storage](QWidget *parent) -> QWidget * {
        auto *e = new CheckEdit(parent);
        e->setStorage(storage);
        // A check box does not paint its background, so without this the cell drawn underneath
        // would show through.
        e->setAutoFillBackground(true);
        return e;
    };
    return c;
}

} // namespace editors
