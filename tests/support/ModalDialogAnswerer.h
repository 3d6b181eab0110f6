#pragma once

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// What a modal dialog showed when it was answered.
struct DialogRecord
{
    QString title;
    QString label; // an input dialog's label
    QString text;  // an input dialog's initial text, a file dialog's initial file name, a message box's text
    QString informative; // a message box's informative text
    QString directory;   // a file dialog's folder
    QStringList filters; // a file dialog's name filters
    QColor color;        // a colour dialog's initial colour
    bool fileDialog = false;
};

// Answers the modal dialogs that open while it lives, in order, one answer each. A timer polls for the active
// modal widget, so each answer runs inside the dialog's own event loop, as the user's clicks would, and a
// dialog that an answer opens is answered in turn. A dialog
// beyond the answers given is rejected and counted, so a test whose code asks once too often fails instead of
// hanging. Dialogs are the widget dialogs, never the platform's.
class ModalDialogAnswerer final
{
public:
    using Answer = std::function<void(QWidget* dialog)>;

    explicit ModalDialogAnswerer(std::vector<Answer> answers_) : answers(std::move(answers_))
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start(5);
    }
    ModalDialogAnswerer(const ModalDialogAnswerer&) = delete;
    ModalDialogAnswerer& operator=(const ModalDialogAnswerer&) = delete;

    // Dialogs answered so far, and dialogs that opened after the answers ran out.
    int answered() const { return next; }
    int unexpected() const { return extra; }
    const std::vector<DialogRecord>& records() const { return seen; }

    // Types text into an input dialog and presses OK.
    static Answer enterText(const QString& text)
    {
        return [text](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            dialog->setTextValue(text);
            dialog->accept();
        };
    }
    // Picks a colour in the colour dialog and presses OK.
    static Answer chooseColor(const QColor& color)
    {
        return [color](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            dialog->setCurrentColor(color);
            dialog->accept();
        };
    }
    // Types a path into a file dialog's name field and presses its accept button.
    static Answer chooseFile(const QString& path)
    {
        return [path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog*>(dialog)->accept();
        };
    }
    // Clicks the message box's button which.
    static Answer click(QMessageBox::StandardButton which)
    {
        return [which](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(which)->click(); };
    }
    static Answer cancel()
    {
        return [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); };
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog is answered once, also when it is active again after a dialog its answer opened.
        if (!modal || std::find(handled.begin(), handled.end(), modal) != handled.end())
            return;
        handled.emplace_back(modal);
        seen.push_back(record(modal));
        if (next < int(answers.size())) {
            // Answered once the poll has returned: an answer that opens a dialog of its own (a file dialog
            // asking whether to replace a file) waits in that dialog's loop, where the poll still runs.
            QTimer::singleShot(0, modal, [answer = answers[next++], modal] { answer(modal); });
        } else {
            ++extra;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    }

    static DialogRecord record(QWidget* modal)
    {
        DialogRecord r;
        r.title = modal->windowTitle();
        if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            r.label = input->labelText();
            r.text = input->textValue();
        } else if (auto* file = qobject_cast<QFileDialog*>(modal)) {
            r.fileDialog = true;
            r.filters = file->nameFilters();
            r.directory = file->directory().absolutePath();
            if (auto* edit = file->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                r.text = edit->text();
        } else if (auto* colour = qobject_cast<QColorDialog*>(modal)) {
            r.color = colour->currentColor();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            r.text = box->text();
            r.informative = box->informativeText();
        }
        return r;
    }

    std::vector<Answer> answers;
    std::vector<DialogRecord> seen;
    int next = 0;
    int extra = 0;
    QTimer timer;
    std::vector<QPointer<QWidget>> handled;
};
