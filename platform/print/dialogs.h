#pragma once

#include "platform/print/printing.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// The printer setup and print dialogs, asked through ui::messages().runDialog with the answers
// "&Aceptar" and "&Cancelar". Each ask calls `beforeShow` (may be empty) with the dialog right
// before it is shown, so a scripted run can fill it in as a user would.
namespace print {

// Where and how a job prints.
struct Setup {
    QString printer;  // empty: the current printer
    JobOptions options;
};

// A paper offered: its name for the printing system and the text the user reads. The first,
// with an empty name, leaves the printer's own.
struct Paper {
    QString name;
    QString caption;
};
const QList<Paper>& papers();

// "Configurar impresora": printer, paper, orientation and copies.
class SetupDialog : public QDialog {
    Q_OBJECT

public:
    // Without `paperAndOrientation` only the printer and the copies are offered.
    SetupDialog(const Setup& setup, bool paperAndOrientation, QWidget* parent = nullptr);
    Setup setup() const;

    QComboBox* printer;
    QComboBox* paper;
    QRadioButton* portrait;
    QRadioButton* landscape;
    QSpinBox* copies;

private:
    Setup start_;
    bool paperAndOrientation_;
};

// "Imprimir": the printer it goes to, which pages and how many copies.
class PrintDialog : public QDialog {
    Q_OBJECT

public:
    PrintDialog(const QString& printer, int pageCount, int copies, QWidget* parent = nullptr);

    QLabel* printer;
    QRadioButton* all;
    QRadioButton* range;
    QSpinBox* from;
    QSpinBox* to;
    QSpinBox* copies;
};

// Pages from 1, both included.
struct PrintChoice {
    int from = 1;
    int to = 1;
    int copies = 1;
};

// The setup accepted; nothing when cancelled.
std::optional<Setup> askSetup(const Setup& current, bool paperAndOrientation,
                              const std::function<void(QDialog&)>& beforeShow = {});
// The pages and copies accepted (`copies` preset); nothing when cancelled, or, told to the user,
// when the first page comes after the last.
std::optional<PrintChoice> askPrint(const QString& printer, int pageCount, int copies,
                                    const std::function<void(QDialog&)>& beforeShow = {});

}  // namespace print
