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
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <vector>

namespace ui {
namespace {

bool keptOnTop(const QWidget* window) {
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// A visible window kept on top (the preview) other than `except`: the last one shown wins.
QWidget* windowOnTop(const QWidget* except) {
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && keptOnTop(w) && w->isVisible() && !w->isMinimized() &&
            w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            found = w;
    return found;
}

// The window a dialog opens over: the modal dialog in front, else the active window. A window
// kept on top would hide a dialog of any window under it, so the dialog goes over that one.
QWidget* dialogParent() {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    if (keptOnTop(parent)) return parent;
    if (QWidget* onTop = windowOnTop(nullptr)) return onTop;
    return parent;
}

// A dialog built by its caller opens over dialogParent() as the service's own do: one without
// a parent becomes that window's transient, and with a window kept on top in sight it is kept
// on top too. Once shown it takes the activation, so the keys go to it.
void placeDialog(QDialog& dialog) {
    if (!dialog.isVisible() && !keptOnTop(&dialog) && windowOnTop(&dialog))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!dialog.parentWidget()) {
        QWidget* parent = dialogParent();
        if (parent && parent != &dialog) {
            dialog.winId();
            if (dialog.windowHandle() && parent->window()->windowHandle())
                dialog.windowHandle()->setTransientParent(parent->window()->windowHandle());
        }
    }
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (!dialog.isVisible()) return;
        dialog.raise();
        dialog.activateWindow();
    });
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
    placeDialog(box);
    box.exec();
}

// The file dialogs as QFileDialog's own static functions make them, placed as every dialog.
std::optional<QString> fileDialog(const QString& caption, const QString& folder,
                                  const QString& filter, QFileDialog::AcceptMode accept,
                                  QFileDialog::FileMode mode) {
    QFileDialog dialog(dialogParent(), caption, folder, filter);
    dialog.setObjectName(QStringLiteral("DialogoFichero"));
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly, true);
    placeDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString name = dialog.selectedFiles().constFirst();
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
    placeDialog(box);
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
    placeDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtMessageService::openFileName(const QString& caption, const QString& folder,
                                                      const QString& filter) {
    return fileDialog(caption, folder, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

std::optional<QString> QtMessageService::saveFileName(const QString& caption, const QString& folder,
                                                      const QString& filter) {
    return fileDialog(caption, folder, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

std::optional<QString> QtMessageService::folderName(const QString& caption, const QString& folder) {
    return fileDialog(caption, folder, QString(), QFileDialog::AcceptOpen, QFileDialog::Directory);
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

    placeDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || !list->currentItem()) return std::nullopt;
    return list->currentItem()->text();
}

void QtMessageService::showDialog(QDialog& dialog, const QString&, const QString&) {
    placeDialog(dialog);
    dialog.exec();
}

int QtMessageService::runDialog(QDialog& dialog, const QString&, const QString&,
                                const QStringList& answers) {
    placeDialog(dialog);
    const int result = dialog.exec();
    return result >= 1 && result <= answers.size() ? result - 1 : -1;
}

}  // namespace ui
