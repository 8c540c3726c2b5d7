/*
 * Builds a modal Qt dialog from a DialogForm and keeps widgets and components in step. build
 * creates one widget per supported control and records it in bound_. The connections write user
 * input into the component and call edited, which runs the form's change handler; refresh then
 * copies every component back into its widget. refreshing_ stops the signals that refresh itself
 * emits from feeding back. Form calls that throw an Error end in fail, which records the message,
 * closes the form and rejects the dialog.
 */
#include "report/dialog/DialogWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace velkaro::report {

namespace {

// Date attributes are day counts from this day, so 1900-01-01 is 2. The qint64 conversion in
// refresh drops any fraction of a day.
const QDate kDayZero(1899, 12, 30);

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// Items.Text holds one item per line, and CR LF becomes LF before splitting. Empty text gives no
// items rather than one empty item, but "a\r\n" still gives "a" followed by an empty item.
QStringList itemsOf(const Component& component) {
    QString items = text(component.attribute("Items.Text"));
    items.replace("\r\n", "\n");
    return items.isEmpty() ? QStringList() : items.split('\n');
}

// The component's numbers are truncated toward zero to whole pixels.
QRect geometryOf(const Component& component) {
    return QRect(int(component.left()), int(component.top()), int(component.width()),
                 int(component.height()));
}

} // namespace

DialogWindow::DialogWindow(DialogForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setModal(true);
    // The form's name is used as the title when its caption is empty.
    setWindowTitle(text(form.caption().empty() ? form.name() : form.caption()));
    const Component& page = form.page();
    // ClientWidth and ClientHeight take precedence over Width and Height, with 300 × 200 when
    // neither is set. The fixed size is never below 50 × 30.
    const int width = int(page.number("ClientWidth", page.number("Width", 300)));
    const int height = int(page.number("ClientHeight", page.number("Height", 200)));
    setFixedSize(std::max(width, 50), std::max(height, 30));
    build();
}

void DialogWindow::build() {
    // Pairs each GroupBox or Panel component with its widget so later controls can find their
    // parent. A control whose container does not appear earlier in controls() is placed on the
    // dialog itself.
    std::vector<std::pair<const Component*, QWidget*>> containers;
    for (const DialogForm::Control& control : form_.controls()) {
        QWidget* parent = this;
        for (const auto& [component, widget] : containers) {
            if (component == control.container)
                parent = widget;
        }
        QWidget* widget = makeControl(control, parent);
        // Unsupported controls get no widget, so they are neither bound nor refreshed.
        if (!widget)
            continue;
        widget->setObjectName(text(control.component->name()));
        widget->setGeometry(geometryOf(*control.component));
        widget->setVisible(control.component->visible());
        widget->setEnabled(control.component->boolean("Enabled", true));
        if (control.kind == DialogControlKind::GroupBox || control.kind == DialogControlKind::Panel)
            containers.emplace_back(control.component, widget);
        // bound_.back() is only read while connecting. The lambdas capture the component pointer,
        // the name, or the Bound by value, never a reference into bound_, whose elements move as
        // it grows.
        bound_.push_back(Bound{control.component, control.kind, widget});
        connectControl(bound_.back());
    }
    // Widget contents such as texts, item lists, dates and check states are set only by refresh,
    // not at creation.
    refresh();
}

QWidget* DialogWindow::makeControl(const DialogForm::Control& control, QWidget* parent) {
    const QString caption = text(control.component->attribute("Caption"));
    switch (control.kind) {
    case DialogControlKind::Button:
        return new QPushButton(caption, parent);
    case DialogControlKind::Label:
        return new QLabel(caption, parent);
    case DialogControlKind::Edit:
        return new QLineEdit(parent);
    case DialogControlKind::Memo:
        return new QPlainTextEdit(parent);
    case DialogControlKind::DateEdit: {
        auto* edit = new QDateEdit(parent);
        edit->setCalendarPopup(true);
        return edit;
    }
    case DialogControlKind::ComboBox:
        return new QComboBox(parent);
    case DialogControlKind::ListBox:
    case DialogControlKind::CheckListBox:
        return new QListWidget(parent);
    case DialogControlKind::CheckBox:
        return new QCheckBox(caption, parent);
    case DialogControlKind::RadioButton:
        return new QRadioButton(caption, parent);
    case DialogControlKind::GroupBox:
        return new QGroupBox(caption, parent);
    case DialogControlKind::Panel: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::Panel);
        return frame;
    }
    case DialogControlKind::Unsupported:
        break;
    }
    return nullptr;
}

void DialogWindow::connectControl(const Bound& bound) {
    Component* component = bound.component;
    // The lambda holds a copy of the name, and press passes it to the form's click.
    const std::string name(component->name());
    switch (bound.kind) {
    case DialogControlKind::Button:
        connect(static_cast<QPushButton*>(bound.widget), &QPushButton::clicked, this,
                [this, name] { press(name); });
        break;
    case DialogControlKind::Edit:
        connect(static_cast<QLineEdit*>(bound.widget), &QLineEdit::textChanged, this,
                [this, component](const QString& value) {
                    // Every input handler returns while refreshing_ is set, because refresh's own
                    // setText, setDate, setCurrentIndex and setChecked calls emit these same
                    // signals.
                    if (refreshing_)
                        return;
                    component->setText(value.toStdString());
                    edited(*component);
                });
        break;
    case DialogControlKind::Memo: {
        auto* edit = static_cast<QPlainTextEdit*>(bound.widget);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, component, edit] {
            if (refreshing_)
                return;
            QString value = edit->toPlainText();
            // The widget works with LF while the component keeps CR LF, the reverse of the
            // conversion in refresh.
            value.replace("\n", "\r\n");
            component->setText(value.toStdString());
            edited(*component);
        });
        break;
    }
    case DialogControlKind::DateEdit:
        connect(static_cast<QDateEdit*>(bound.widget), &QDateEdit::dateChanged, this,
                [this, component](const QDate& date) {
                    if (refreshing_)
                        return;
                    // Example: choosing 1900-01-01 stores 2.
                    component->setNumber("Date", double(kDayZero.daysTo(date)));
                    edited(*component);
                });
        break;
    case DialogControlKind::ComboBox:
        connect(static_cast<QComboBox*>(bound.widget), &QComboBox::currentIndexChanged, this,
                [this, component, bound](int index) {
                    if (refreshing_)
                        return;
                    // A user's selection stores both the index and the shown text; an index of −1
                    // comes with empty text.
                    component->setInteger("ItemIndex", index);
                    component->setText(static_cast<QComboBox*>(bound.widget)->currentText().toStdString());
                    edited(*component);
                });
        break;
    case DialogControlKind::ListBox:
    case DialogControlKind::CheckListBox:
        connect(static_cast<QListWidget*>(bound.widget), &QListWidget::currentRowChanged, this,
                [this, component](int row) {
                    if (refreshing_)
                        return;
                    component->setInteger("ItemIndex", row);
                    edited(*component);
                });
        break;
    case DialogControlKind::CheckBox:
    case DialogControlKind::RadioButton:
        connect(static_cast<QAbstractButton*>(bound.widget), &QAbstractButton::toggled, this,
                [this, component](bool checked) {
                    if (refreshing_)
                        return;
                    component->setBoolean("Checked", checked);
                    edited(*component);
                });
        break;
    default:
        break;
    }
}

void DialogWindow::refresh() {
    // The flag covers the whole loop, so no widget update in it reaches the components or the
    // handlers.
    refreshing_ = true;
    for (const Bound& bound : bound_) {
        const Component& component = *bound.component;
        bound.widget->setVisible(component.visible());
        bound.widget->setEnabled(component.boolean("Enabled", true));
        switch (bound.kind) {
        case DialogControlKind::Label:
            static_cast<QLabel*>(bound.widget)->setText(text(component.attribute("Caption")));
            break;
        case DialogControlKind::Edit:
            static_cast<QLineEdit*>(bound.widget)->setText(text(component.text()));
            break;
        case DialogControlKind::Memo: {
            QString value = text(component.text());
            value.replace("\r\n", "\n");
            static_cast<QPlainTextEdit*>(bound.widget)->setPlainText(value);
            break;
        }
        case DialogControlKind::DateEdit:
            // Without a Date attribute the widget keeps the date it already shows.
            if (component.hasAttribute("Date"))
                static_cast<QDateEdit*>(bound.widget)
                    ->setDate(kDayZero.addDays(qint64(component.number("Date"))));
            break;
        case DialogControlKind::ComboBox: {
            auto* combo = static_cast<QComboBox*>(bound.widget);
            // The items are rebuilt on every refresh so that handlers can change Items.Text. The
            // index is set after clear, and the default −1 leaves nothing selected.
            combo->clear();
            combo->addItems(itemsOf(component));
            combo->setCurrentIndex(int(component.integer("ItemIndex", -1)));
            break;
        }
        case DialogControlKind::ListBox:
        case DialogControlKind::CheckListBox: {
            auto* list = static_cast<QListWidget*>(bound.widget);
            list->clear();
            list->addItems(itemsOf(component));
            list->setCurrentRow(int(component.integer("ItemIndex", -1)));
            break;
        }
        case DialogControlKind::CheckBox:
        case DialogControlKind::RadioButton:
            static_cast<QAbstractButton*>(bound.widget)->setChecked(component.boolean("Checked"));
            break;
        default:
            break;
        }
    }
    refreshing_ = false;
}

void DialogWindow::edited(Component& component) {
    // This second guard also covers calls that arrive while refresh is running.
    if (refreshing_)
        return;
    try {
        // The change handler is looked up by the component's name. When it fails, the window
        // closes through fail and no refresh follows.
        form_.change(component.name());
    } catch (const Error& failure) {
        fail(failure.what());
        return;
    }
    // The refresh shows what the handler changed on any component, not only the edited one.
    refresh();
}

void DialogWindow::start() {
    try {
        form_.open();
    } catch (const Error& failure) {
        fail(failure.what());
        return;
    }
    refresh();
}

void DialogWindow::press(const std::string& controlName) {
    // click's return value is ignored; whether the form closed is read afterwards in
    // finishIfClosed.
    try {
        (void)form_.click(controlName);
    } catch (const Error& failure) {
        fail(failure.what());
        return;
    }
    refresh();
    // Runs after refresh, so a handler that closes the form still has its last changes applied
    // before the dialog ends.
    finishIfClosed();
}

void DialogWindow::finishIfClosed() {
    if (!form_.closed())
        return;
    // The form's own result decides between accept and reject, whichever button was pressed.
    if (form_.accepted())
        QDialog::accept();
    else
        QDialog::reject();
}

// Escape and the window's close button come here. The form is closed first, and the Rejected
// result makes run return false.
void DialogWindow::reject() {
    form_.close();
    QDialog::reject();
}

void DialogWindow::fail(const std::string& message) {
    // When start fails, this runs before exec. run then sees error_ and returns false without
    // showing the dialog.
    error_ = message;
    form_.close();
    QDialog::reject();
}

bool DialogWindow::run() {
    start();
    if (error_)
        return false;
    // Both conditions are needed: exec reports Accepted only through finishIfClosed, and
    // form_.accepted() is checked again here.
    return exec() == QDialog::Accepted && form_.accepted();
}

} // namespace velkaro::report
