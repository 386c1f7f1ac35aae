#include "platform/ui/qtmessageservice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace ui {
namespace {

QWidget* dialogParent() {
    return QApplication::activeWindow();
}

// QMessageBox turns a title-bar close into its escape button, or refuses it when it has none;
// here closing the window is an answer of its own (no button clicked).
class ChoiceBox final : public QMessageBox {
public:
    explicit ChoiceBox(QWidget* parent) : QMessageBox(parent) {}

protected:
    void closeEvent(QCloseEvent* event) override { QDialog::closeEvent(event); }
};

void okBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(dialogParent());
    box.setIcon(icon);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(withLineFeeds(text));
    QPushButton* ok = box.addButton(QStringLiteral("&Aceptar"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

std::optional<QString> nonEmpty(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    return name;
}

}  // namespace

void QtMessageService::notice(const QString& caption, const QString& text) {
    okBox(QMessageBox::Information, caption, text);
}

void QtMessageService::error(const QString& caption, const QString& text) {
    okBox(QMessageBox::Critical, caption, text);
}

int QtMessageService::choose(const QString& caption, const QString& text,
                             const QStringList& buttons, int defaultIndex, int escapeIndex) {
    ChoiceBox box(dialogParent());
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(withLineFeeds(text));
    // One role for all keeps the buttons in the caller's order on every platform style.
    std::vector<QPushButton*> pushButtons;
    for (const QString& label : buttons)
        pushButtons.push_back(box.addButton(label, QMessageBox::ActionRole));
    const auto valid = [&](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < pushButtons.size();
    };
    if (valid(defaultIndex)) box.setDefaultButton(pushButtons[defaultIndex]);
    if (valid(escapeIndex)) box.setEscapeButton(pushButtons[escapeIndex]);
    box.exec();
    for (std::size_t i = 0; i < pushButtons.size(); ++i)
        if (box.clickedButton() == pushButtons[i]) return static_cast<int>(i);
    return -1;
}

std::optional<QString> QtMessageService::requestText(const QString& caption, const QString& prompt,
                                                     const QString& initial) {
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(withLineFeeds(prompt));
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("&Aceptar"));
    dialog.setCancelButtonText(QStringLiteral("&Cancelar"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtMessageService::openFileName(const QString& caption, const QString& folder,
                                                      const QString& filter) {
    return nonEmpty(QFileDialog::getOpenFileName(dialogParent(), caption, folder, filter));
}

std::optional<QString> QtMessageService::saveFileName(const QString& caption, const QString& folder,
                                                      const QString& filter) {
    return nonEmpty(QFileDialog::getSaveFileName(dialogParent(), caption, folder, filter));
}

std::optional<QString> QtMessageService::folderName(const QString& caption, const QString& folder) {
    return nonEmpty(QFileDialog::getExistingDirectory(dialogParent(), caption, folder));
}

std::optional<QString> QtMessageService::choosePrinter(const QStringList& printers,
                                                       const QString& current) {
    QDialog dialog(dialogParent());
    dialog.setWindowTitle(QString::fromUtf16(kPrinterCaption));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QString::fromUtf16(kPrinterPrompt), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("printers"));
    list->addItems(printers);
    layout->addWidget(list);
    auto* box = new QDialogButtonBox(&dialog);
    QPushButton* ok = box->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(box);

    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    QObject::connect(list, &QListWidget::currentItemChanged, ok,
                     [ok](QListWidgetItem* item) { ok->setEnabled(item != nullptr); });
    ok->setEnabled(false);
    const QList<QListWidgetItem*> found = list->findItems(current, Qt::MatchFixedString);
    if (!found.isEmpty()) list->setCurrentItem(found.first());

    if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return std::nullopt;
    return list->currentItem()->text();
}

void QtMessageService::showDialog(QDialog& dialog, const QString&, const QString&) {
    dialog.exec();
}

int QtMessageService::runDialog(QDialog& dialog, const QString&, const QString&,
                                const QStringList& answers) {
    const int result = dialog.exec();
    return result >= 1 && result <= answers.size() ? result - 1 : -1;
}

}  // namespace ui
